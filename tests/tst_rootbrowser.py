"""The real program run by root with the browser engine's sandbox on, as
`./scripts/vexa.sh run` does for root: the engine would end the program, so
the web pages say why they have no browser, their buttons say it again, and
the program goes on."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import realprogram  # noqa: E402
from realprogram import do_action, has_state, pyatspi  # noqa: E402

WHY = ("No hay navegador web: el programa se está ejecutando como root (administrador), y el navegador integrado "
       "no arranca como root con su protección (sandbox) activada. Para usar esta página, cierre el programa y "
       "ábralo como un usuario normal, sin sudo.")


def sandbox_on_environment():
    env = dict(os.environ)
    env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
    flags = [f for f in env.get("QTWEBENGINE_CHROMIUM_FLAGS", "").split() if f != "--no-sandbox"]
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = " ".join(flags)
    return env


class RootBrowser(realprogram.ProgramTest):
    environment = sandbox_on_environment()

    def setUp(self):
        if os.getuid() != 0:
            self.skipTest("needs root: the browser engine refuses only root")
        super().setUp()

    def notice_on(self, page):
        return self.program.named(pyatspi.ROLE_LABEL, WHY, page)

    def message_after_pressing(self, button):
        """The message box a press of button shows; closed again."""
        do_action(button, "Press")
        box = self.program.wait_for(
            lambda: self.program.find(lambda n: n.getRole() == pyatspi.ROLE_ALERT), "a message box")
        texts = [n.name for n in realprogram.descendants(box)]
        do_action(self.program.named(pyatspi.ROLE_PUSH_BUTTON, "Aceptar", box), "Press")
        self.program.wait_for(lambda: not self.program.find(lambda n: n.getRole() == pyatspi.ROLE_ALERT),
                              "the message box closed")
        return texts

    def test_web_pages_say_why_and_the_program_goes_on(self):
        program = self.program

        checker = program.show_page("Corrector ortográfico y gramatical")
        self.assertTrue(has_state(self.notice_on(checker), pyatspi.STATE_SHOWING))
        text = program.named(pyatspi.ROLE_TEXT, "Texto a corregir", checker)
        program.set_text(text, "Hola")
        self.assertIn(WHY, self.message_after_pressing(program.named(pyatspi.ROLE_PUSH_BUTTON, "Corregir", checker)))

        dictionary = program.show_page("Diccionario de la RAE")
        self.assertTrue(has_state(self.notice_on(dictionary), pyatspi.STATE_SHOWING))
        program.set_text(program.named(pyatspi.ROLE_TEXT, "Palabra:", dictionary), "casa")
        self.assertIn(WHY, self.message_after_pressing(
            program.named(pyatspi.ROLE_PUSH_BUTTON, "Consultar en Rae", dictionary)))

        # The rest goes on: the text typed on the checker's page is still
        # there, and the program ends when asked, and only then.
        program.show_page("Corrector ortográfico y gramatical")
        self.assertEqual(program.text_of(text), "Hola")
        self.assertTrue(program.alive())
        program.take_keyboard()
        program.key("ctrl+q")
        self.assertEqual(program.process.wait(realprogram.LIMIT), 0)


if __name__ == "__main__":
    realprogram.main(RootBrowser)
