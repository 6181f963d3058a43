"""What the real program writes to the terminal it runs in: nothing of the
browser engine's or the pages' own messages, unless QT_LOGGING_RULES asks for
them."""

import http.server
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import realprogram  # noqa: E402
from realprogram import do_action, pyatspi  # noqa: E402

# A page that writes to its console at every level, then raises an alert: the
# alert travels behind the console messages, so once it shows they have all
# reached the program.
PAGE = (b"<!DOCTYPE html><meta charset=utf-8><title>casa</title><p>casa</p>"
        b"<script>console.log('registro-de-pagina'); console.warn('aviso-de-pagina');</script>"
        b"<script>funcionQueNoExiste();</script>"
        b"<script>alert('listo');</script>")
PAGE_LINES = ["registro-de-pagina", "aviso-de-pagina", "funcionQueNoExiste is not defined"]
ENGINE_SETUP = "qt.webenginecontext:"


class Dictionary(http.server.ThreadingHTTPServer):
    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(handler):
                handler.send_response(200)
                handler.send_header("Content-Type", "text/html; charset=utf-8")
                handler.send_header("Content-Length", str(len(PAGE)))
                handler.end_headers()
                handler.wfile.write(PAGE)

            def log_message(handler, *arguments):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.daemon_threads = True
        threading.Thread(target=self.serve_forever, daemon=True).start()


class Terminal(unittest.TestCase):
    binary = None

    def terminal_after_a_page(self, rules):
        """Everything the program wrote to stderr by the time a dictionary
        page that writes to its console has been shown."""
        server = Dictionary()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        env = dict(os.environ)
        env.pop("QT_LOGGING_RULES", None)
        if rules:
            env["QT_LOGGING_RULES"] = rules
        program = realprogram.Program(self.binary, env)
        self.addCleanup(program.close)
        settings = program.show_page("Configuración")
        program.set_text(program.named(pyatspi.ROLE_TEXT, "URL base de consulta del Buscon de RAE", settings),
                         "http://127.0.0.1:%d/buscar?LEMA=" % server.server_address[1])
        page = program.show_page("Diccionario de la RAE")
        program.set_text(program.named(pyatspi.ROLE_TEXT, "Palabra:", page), "casa")
        do_action(program.named(pyatspi.ROLE_PUSH_BUTTON, "Consultar en Rae", page), "Press")
        program.wait_for(lambda: program.find(lambda n: n.getRole() == pyatspi.ROLE_ALERT), "the page's alert")
        terminal = program.error_output()
        program.close()
        return terminal

    def test_quiet_by_default(self):
        terminal = self.terminal_after_a_page(None)
        for line in PAGE_LINES + [ENGINE_SETUP, "Init Parameters", "AA_ShareOpenGLContexts"]:
            self.assertNotIn(line, terminal)

    def test_page_console_when_asked(self):
        terminal = self.terminal_after_a_page("vexa.web.page=true")
        for line in PAGE_LINES:
            self.assertRegex(terminal, r"vexa\.web\.page: http://127\.0\.0\.1:\d+/buscar\?LEMA=casa:1: .*" + line)
        self.assertNotIn(ENGINE_SETUP, terminal)

    def test_engine_log_level_follows_the_rules(self):
        # Qt's report of the engine's set-up lists the switches it got.
        for rules, level in (("qt.webenginecontext.info=true", "3"),
                             ("qt.webenginecontext.info=true;vexa.web.engine.warning=true", "1"),
                             ("qt.webenginecontext.info=true;vexa.web.engine=true", "0")):
            with self.subTest(rules):
                terminal = self.terminal_after_a_page(rules)
                self.assertRegex(terminal, r"\*\s+log-level %s\s*\n" % level)
                for line in PAGE_LINES:
                    self.assertNotIn(line, terminal)


if __name__ == "__main__":
    realprogram.main(Terminal)
