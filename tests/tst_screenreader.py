"""What a screen reader gets from the real program when the accessibility bus
is on from the start (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as while a screen
reader runs): the program's own interfaces, not Qt's defaults."""

import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import realprogram  # noqa: E402
from realprogram import action_names, do_action, has_state, pump, pyatspi, relation_targets  # noqa: E402

ENTRIES = ["es: Español", "en: Inglés", "fr: Francés", "de: Alemán", "pt: Portugués", "it: Italiano",
           "ca: Catalán", "gl: Gallego", "ga: Irlandés", "sv: Sueco", "no: Noruego", "da: Danés", "is: Islandés",
           "nl: Holandés"]


class HeldTranslator(http.server.ThreadingHTTPServer):
    """A stand-in web translator on loopback that answers only when
    released, so that the program is seen while it waits."""

    def __init__(self):
        self.release = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(handler):
                handler.rfile.read(int(handler.headers.get("Content-Length", 0)))
                self.release.wait(realprogram.LIMIT)
                body = b'<div id=result_box dir="ltr">Hello</div>'
                handler.send_response(200)
                handler.send_header("Content-Type", "text/html; charset=utf-8")
                handler.send_header("Content-Length", str(len(body)))
                handler.end_headers()
                handler.wfile.write(body)

            def log_message(handler, *arguments):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.daemon_threads = True
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d/translate_t" % self.server_address[1]


class ScreenReader(realprogram.ProgramTest):

    def test_language_lists_say_what_they_are_for(self):
        program = self.program
        page = program.show_page("Traducción")
        for name, caption, chosen in (("Idioma de origen", "Origen:", "es: Español"),
                                      ("Idioma de destino", "Destino:", "en: Inglés")):
            with self.subTest(name):
                box = program.named(pyatspi.ROLE_COMBO_BOX, name, page)
                # Named for what it is for, and labelled by its caption.
                self.assertEqual([t.name for t in relation_targets(box, pyatspi.RELATION_LABELLED_BY)], [caption])
                label = program.named(pyatspi.ROLE_LABEL, caption, page)
                self.assertEqual([t.name for t in relation_targets(label, pyatspi.RELATION_LABEL_FOR)], [name])
                self.assertEqual(action_names(box), ["ShowMenu", "SetFocus"])
                # The entries, the chosen one selected; a closed list shows none.
                entries = [box.getChildAtIndex(0).getChildAtIndex(i)
                           for i in range(box.getChildAtIndex(0).childCount)]
                self.assertEqual([e.name for e in entries], ENTRIES)
                self.assertEqual([e.name for e in entries if has_state(e, pyatspi.STATE_SELECTED)], [chosen])
                self.assertEqual([e.name for e in entries
                                  if has_state(e, pyatspi.STATE_SHOWING) or has_state(e, pyatspi.STATE_FOCUSED)], [])
        # SetFocus puts the keyboard on the list.
        program.take_keyboard()
        target = program.named(pyatspi.ROLE_COMBO_BOX, "Idioma de destino", page)
        do_action(target, "SetFocus")
        program.wait_for(lambda: has_state(target, pyatspi.STATE_FOCUSED), "the target list focused")

    def test_open_list_says_so(self):
        program = self.program
        heard = []

        def listen(event):
            try:
                if event.source.getRole() == pyatspi.ROLE_COMBO_BOX:
                    heard.append((event.detail1, event.source.name))
            except Exception:  # an object gone by now tells nothing
                pass
        pyatspi.Registry.registerEventListener(listen, "object:state-changed:expanded")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listen, "object:state-changed:expanded")

        program.take_keyboard()
        lists = [("Traducción", "Idioma de origen"), ("Traducción", "Idioma de destino"),
                 ("Configuración", "Motor de traducción"), ("Configuración", "Diccionario")]
        for page_name, name in lists:
            with self.subTest(name):
                page = program.show_page(page_name)
                box = program.named(pyatspi.ROLE_COMBO_BOX, name, page)
                self.assertTrue(has_state(box, pyatspi.STATE_EXPANDABLE))
                self.assertTrue(has_state(box, pyatspi.STATE_COLLAPSED))
                self.assertFalse(has_state(box, pyatspi.STATE_EXPANDED))
                do_action(box, "SetFocus")
                program.wait_for(lambda: has_state(box, pyatspi.STATE_FOCUSED), "%r focused" % name)
                del heard[:]
                # Opened from the keyboard, as a person opens it; Escape closes it.
                program.key("alt+Down")
                program.wait_for(lambda: (1, name) in heard, "%r announced open; heard %s" % (name, heard))
                self.assertTrue(has_state(box, pyatspi.STATE_EXPANDED))
                self.assertFalse(has_state(box, pyatspi.STATE_COLLAPSED))
                program.key("Escape")
                program.wait_for(lambda: (0, name) in heard, "%r announced closed; heard %s" % (name, heard))
                self.assertFalse(has_state(box, pyatspi.STATE_EXPANDED))
                self.assertTrue(has_state(box, pyatspi.STATE_COLLAPSED))
                self.assertEqual(heard, [(1, name), (0, name)])

    def test_tab_leaves_one_focused_object(self):
        program = self.program
        page = program.show_page("Traducción")
        program.take_keyboard()
        do_action(program.named(pyatspi.ROLE_COMBO_BOX, "Idioma de origen", page), "SetFocus")
        order = ["Idioma de origen", "Traducir al escribir", "Texto de origen", "Idioma de destino",
                 "Traducir el texto traducido al idioma de origen", "Traducir el texto de origen al idioma de destino",
                 "Borrar contenido del destino", "Texto traducido"]
        for step, expected in enumerate(order):
            if step:
                program.key("Tab")
            program.wait_for(lambda: any(n.name == expected for n in program.focused()), "%r focused" % expected)
            focused = ["%s %r" % (n.getRoleName(), n.name) for n in program.focused()]
            self.assertEqual(len(focused), 1, "after %d Tab presses: %s" % (step, focused))

    def test_keyboard_alone_reaches_menus_and_buttons(self):
        program = self.program
        page = program.show_page("Traducción")
        program.take_keyboard()
        source = program.named(pyatspi.ROLE_TEXT, "Texto de origen", page)
        program.set_text(source, "")
        do_action(source, "SetFocus")
        program.wait_for(lambda: has_state(source, pyatspi.STATE_FOCUSED), "the source box focused")

        def popup(menu):
            item = program.named(pyatspi.ROLE_MENU_ITEM, menu, program.window)
            return item.getChildAtIndex(0)
        for keys, menu in ((["F10"], "Acciones"), (["alt+a"], "Acciones"), (["alt+e"], "Edición")):
            program.key(*keys)
            program.wait_for(lambda: has_state(popup(menu), pyatspi.STATE_SHOWING), "menu %s open by %s" % (menu, keys))
            program.key("Escape")
            program.wait_for(lambda: not has_state(popup(menu), pyatspi.STATE_SHOWING), "menu %s closed" % menu)
        self.assertEqual(program.text_of(source), "")

        # Enter presses the focused button: with nothing to translate, it says so.
        button = program.named(pyatspi.ROLE_PUSH_BUTTON, "Traducir el texto de origen al idioma de destino", page)
        do_action(button, "SetFocus")
        program.wait_for(lambda: has_state(button, pyatspi.STATE_FOCUSED), "the button focused")
        program.key("Return")
        box = program.wait_for(lambda: program.find(lambda n: n.getRole() == pyatspi.ROLE_ALERT), "a message box")
        self.assertIn("Nada que traducir!!", [n.name for n in realprogram.descendants(box)])
        program.key("Return")
        program.wait_for(lambda: not program.find(lambda n: n.getRole() == pyatspi.ROLE_ALERT), "the box closed")

    def test_status_is_announced(self):
        program = self.program
        translator = HeldTranslator()
        self.addCleanup(translator.server_close)
        self.addCleanup(translator.shutdown)
        self.addCleanup(translator.release.set)

        heard = []

        def listen(event):
            try:
                if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                    heard.append((event.type, event.detail1, event.source.name))
            except Exception:  # an object gone by now tells nothing
                pass
        pyatspi.Registry.registerEventListener(listen, "object:state-changed:showing",
                                               "object:property-change:accessible-name")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listen, "object:state-changed:showing",
                        "object:property-change:accessible-name")

        settings = program.show_page("Configuración")
        program.set_text(program.named(pyatspi.ROLE_TEXT, "URL base de consulta de Google Translator", settings),
                         translator.url())
        engine = program.named(pyatspi.ROLE_COMBO_BOX, "Motor de traducción", settings)
        web_only = program.named(pyatspi.ROLE_LIST_ITEM, "Sólo el servicio web (Google Translator)", engine)
        # A short entry; what it does is its description.
        self.assertIn("Google Translator", web_only.description)
        do_action(web_only, "Press")
        program.wait_for(lambda: has_state(web_only, pyatspi.STATE_SELECTED), "the web translator chosen")

        page = program.show_page("Traducción")
        status = program.named(pyatspi.ROLE_NOTIFICATION, "Estado de la traducción", page)
        self.assertFalse(has_state(status, pyatspi.STATE_SHOWING))
        program.set_text(program.named(pyatspi.ROLE_TEXT, "Texto de origen", page), "Hola")
        do_action(program.named(pyatspi.ROLE_PUSH_BUTTON, "Traducir el texto de origen al idioma de destino", page),
                  "Press")

        # While the request waits, the status appears, and says so.
        program.wait_for(lambda: ("object:state-changed:showing", 1, "Traduciendo...") in heard,
                         "the status announced; heard %s" % heard)
        self.assertTrue(has_state(status, pyatspi.STATE_SHOWING))
        translator.release.set()
        result = program.named(pyatspi.ROLE_TEXT, "Texto traducido", page)
        program.wait_for(lambda: program.text_of(result) == "Hello", "the translation")
        program.wait_for(lambda: any(h[:2] == ("object:state-changed:showing", 0) for h in heard),
                         "the status gone; heard %s" % heard)
        pump()


if __name__ == "__main__":
    realprogram.main(ScreenReader)
