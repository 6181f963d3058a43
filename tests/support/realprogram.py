"""The real program, started as a user starts it and looked at from outside:
its accessibility tree through AT-SPI (Debian's python3-pyatspi, on the
private bus that with-accessibility-bus gives) and keys typed on the X server
(xdotool).

Every wait has a limit only so that a hang ends the test; none measures speed.
"""

import os
import subprocess
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

TITLE = "Tavolin Vexa: Herramientas para idiomas"
LIMIT = 120
# The pages by their names, and the tabs that show them.
PAGE_TABS = {
    "Página de inicio": "Tavolin ",
    "Traducción": "Google Translator ",
    "Corrector ortográfico y gramatical": "Stilus.daedalus.es",
    "Diccionario de la RAE": "RAE",
    "Configuración": "Configurar ",
}


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def descendants(root):
    """Every object below root, depth first, root included."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            count = node.childCount
        except GLib.Error:
            continue
        for i in reversed(range(count)):
            stack.append(node.getChildAtIndex(i))


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except GLib.Error:
        return False


def action_names(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(node, name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return
    raise AssertionError("%s %r has no action %s" % (node.getRoleName(), node.name, name))


def relation_targets(node, relation):
    targets = []
    for r in node.getRelationSet():
        if r.getRelationType() == relation:
            targets += [r.getTarget(i) for i in range(r.getNTargets())]
    return targets


class Program:
    """The program, started with env (the test's own environment if None)."""

    def __init__(self, binary, env=None):
        # As with a screen reader, the accessibility registry runs before the
        # program starts; while it starts, the X server turns new clients
        # away, and the program would end at once.
        pyatspi.Registry.getDesktop(0).childCount
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.app = None
        self.app = self.wait_for(self._application, "the program on the accessibility bus")
        # Read every property afresh: a cached state would hide what changed.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.window = self.wait_for(
            lambda: self.find(lambda n: n.getRole() == pyatspi.ROLE_FRAME and n.name == TITLE),
            "the main window")
        self.x_window = None

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                return app
        return None

    def alive(self):
        return self.process.poll() is None

    def error_output(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def wait_for(self, condition, what, limit=LIMIT):
        deadline = time.monotonic() + limit
        while True:
            pump()
            if not self.alive():
                raise AssertionError("the program ended with status %s while waiting for %s\n%s"
                                     % (self.process.returncode, what, self.error_output()))
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("no %s within %d s" % (what, limit))
            time.sleep(0.05)

    def find(self, predicate, root=None):
        for node in descendants(root or self.app):
            try:
                if predicate(node):
                    return node
            except GLib.Error:
                continue
        return None

    def find_all(self, predicate, root=None):
        found = []
        for node in descendants(root or self.app):
            try:
                if predicate(node):
                    found.append(node)
            except GLib.Error:
                continue
        return found

    def named(self, role, name, root=None):
        """The object of that role and name, waited for."""
        return self.wait_for(lambda: self.find(lambda n: n.getRole() == role and n.name == name, root),
                             "%s %r" % (Atspi.role_get_name(role), name))

    def show_page(self, page_name):
        """Shows a page as a click on its tab does; returns the page."""
        tab = PAGE_TABS[page_name]
        do_action(self.named(pyatspi.ROLE_PAGE_TAB, tab), "Press")
        page = self.named(pyatspi.ROLE_FILLER, page_name)
        self.wait_for(lambda: has_state(page, pyatspi.STATE_SHOWING), "page %r shown" % page_name)
        return page

    def set_text(self, node, text):
        node.queryEditableText().setTextContents(text)
        self.wait_for(lambda: self.text_of(node) == text, "text %r in %r" % (text, node.name))

    @staticmethod
    def text_of(node):
        t = node.queryText()
        return t.getText(0, t.characterCount)

    def focused(self):
        return self.find_all(lambda n: has_state(n, pyatspi.STATE_FOCUSED))

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True,
                              timeout=LIMIT).stdout.strip()

    def take_keyboard(self):
        """Gives the X server's keyboard focus to the main window (there is no
        window manager to do it)."""
        def window():
            found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                    "--name", "^" + TITLE + "$"], capture_output=True, text=True)
            return found.stdout.split()[0] if found.stdout.split() else None
        self.x_window = self.wait_for(window, "the main window on the X server")
        self.xdotool("windowfocus", "--sync", self.x_window)
        self.wait_for(lambda: has_state(self.window, pyatspi.STATE_ACTIVE), "the main window active")

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def close(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class ProgramTest(unittest.TestCase):
    """Starts the program named on the command line for each test."""

    binary = None
    environment = None

    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.fail("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb")
        self.program = Program(self.binary, self.environment)
        self.addCleanup(self.program.close)


def main(test_class):
    import sys
    test_class.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
