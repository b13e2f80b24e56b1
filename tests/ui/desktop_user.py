"""Acting as a user on a real X display (Xvfb): find the program's windows,
click at a point of one, type, press keys, and close it as a window manager
would. Every input goes through one connection with the XTEST extension, and
every action ends with a round trip to the server (sync), so a request is
known to have reached the server before the next step; nothing waits for a
fixed time, everything waits for what it can observe, with a deadline."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

WINDOW_TITLE = "正弦波の合成－Synthesize Sine"
SAVE_QUESTION_TITLE = "名前を付けて保存の確認"
# The program logs each close request it receives when this rule is set, so a
# test tells a request that never arrived from a program that did not exit.
CLOSE_LOG_RULE = "kalvo.window.debug=true"
CLOSE_LOGGED = "kalvo.window: close requested"

# The height of the main window's client area, which the layout's points are in.
CLIENT_HEIGHT = 529
# Client-area points inside the controls, from the window's pixel layout.
EDIT_SIG01_FREQ = (282 + 36 + 30, 4 + 30 + 10)
EDIT_SIG01_AMP = (460 + 4 + 30, 4 + 30 + 10)
EDIT_AMP = (4 + 112 + 28, 240 + 56 + 10)
BUTTON_SAVETOFILE = (100 + 44, 380 + 12)
PLAY_BUTTON = (8 + 14, 375 + 15)
EDIT_LDISP = (4 + 112 + 30, 240 + 103 + 10)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


class Desktop:
    """One connection to the X server for everything the user does."""

    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.net_wm_name = self.display.intern_atom("_NET_WM_NAME")
        self.utf8 = self.display.intern_atom("UTF8_STRING")
        self.wm_protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.wm_delete = self.display.intern_atom("WM_DELETE_WINDOW")

    def close(self):
        self.display.close()

    def _title(self, window):
        try:
            prop = window.get_full_property(self.net_wm_name, self.utf8)
            if prop is not None:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
            return window.get_wm_name() or ""
        except Exception:  # the window went away while we looked
            return ""

    def _viewable_titled(self, predicate):
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
            except Exception:
                continue
            if predicate(self._title(window)):
                found.append(window)
        return found

    def viewable_titles(self):
        return [self._title(window) for window in self._viewable_titled(lambda title: True)]

    def find_window(self, predicate, timeout=15.0, what="a window"):
        """The newest viewable top-level window whose title satisfies predicate."""
        return Window(self, wait_for(lambda: (self._viewable_titled(predicate) or [None])[-1], timeout, what))

    def find_titled(self, title, timeout=15.0):
        return self.find_window(lambda t: t == title, timeout, f"window '{title}'")

    def wait_gone(self, window, timeout=15.0):
        wait_for(lambda: window.window not in self._viewable_titled(lambda t: True), timeout,
                 f"window {window.window.id:#x} to close")

    def _sync(self):
        self.display.sync()

    def move_to(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self._sync()

    def click_at(self, x, y):
        self.move_to(x, y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self._sync()

    def _keycode(self, keysym):
        """The keycode of keysym and whether Shift is needed for it."""
        for keycode, index in self.display.keysym_to_keycodes(keysym):
            if index in (0, 1):
                return keycode, index == 1
        raise AssertionError(f"no key for keysym {keysym:#x}")

    def _press(self, keysym, modifiers=()):
        keycode, shifted = self._keycode(keysym)
        held = [self._keycode(XK.string_to_keysym(m))[0] for m in modifiers]
        if shifted:
            held.append(self._keycode(XK.XK_Shift_L)[0])
        for code in held:
            xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyPress, keycode)
        xtest.fake_input(self.display, X.KeyRelease, keycode)
        for code in reversed(held):
            xtest.fake_input(self.display, X.KeyRelease, code)

    def key(self, combination):
        """Presses a key, with modifiers: "Tab", "Return", "ctrl+a", "alt+y"."""
        *modifiers, name = combination.split("+")
        names = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}
        self._press(XK.string_to_keysym(name), [names[m] for m in modifiers])
        self._sync()

    def type_text(self, text):
        for char in text:
            # Printable Latin-1 characters are their own keysyms.
            self._press(ord(char))
        self._sync()

    def wait_for_focus(self, window, timeout=15.0):
        """Until keys go to window: it has the input focus (Qt gives it to a
        window it activates)."""
        def focused():
            focus = self.display.get_input_focus().focus
            if focus == X.PointerRoot:  # keys go to the window under the pointer
                return self.root.query_pointer().child == window.window
            if isinstance(focus, int):
                return False
            while focus is not None and focus.id != self.root.id:
                if focus.id == window.window.id:
                    return True
                focus = focus.query_tree().parent
            return False
        wait_for(focused, timeout, f"the focus in window {window.window.id:#x}")

    def give_focus(self, window):
        """Gives window the input focus, as a window manager does on a click:
        the program makes it its active window, whose shortcuts then work
        (keys that merely follow the pointer reach an inactive window). The
        focus event reaches the program before any key sent after it."""
        window.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self._sync()

    def pointer_focus(self):
        """Keys go to the window under the pointer again, as before give_focus."""
        self.display.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        self._sync()

    def request_close(self, window):
        """Asks the window to close (WM_DELETE_WINDOW), as the frame's close button does."""
        event = protocol.event.ClientMessage(window=window.window, client_type=self.wm_protocols,
                                             data=(32, [self.wm_delete, X.CurrentTime, 0, 0, 0]))
        window.window.send_event(event, event_mask=X.NoEventMask)
        self._sync()


class Window:
    def __init__(self, desktop, window):
        self.desktop = desktop
        self.window = window
        self._client_top = None

    def client_top(self):
        """Where the layout's client area starts: below the main window's menu bar."""
        if self._client_top is None:
            main = self.desktop._title(self.window) == WINDOW_TITLE
            self._client_top = self.window.get_geometry().height - CLIENT_HEIGHT if main else 0
        return self._client_top

    def origin(self):
        position = self.window.translate_coords(self.desktop.root, 0, 0)
        return -position.x, -position.y + self.client_top()

    def click(self, x, y):
        """Clicks at (x, y) of the window's client area."""
        left, top = self.origin()
        self.desktop.click_at(left + x, top + y)

    def double_click(self, x, y):
        """Two clicks at (x, y) of the client area, well within a double-click's time."""
        left, top = self.origin()
        self.desktop.move_to(left + x, top + y)
        for _ in range(2):
            xtest.fake_input(self.desktop.display, X.ButtonPress, 1)
            xtest.fake_input(self.desktop.display, X.ButtonRelease, 1)
        self.desktop._sync()

    def point_into(self):
        left, top = self.origin()
        self.desktop.move_to(left + 20, top + 20)

    def close(self):
        self.desktop.request_close(self)


def enter_first_row(window, frequency, amplitude):
    """Types the first signal row's frequency and amplitude, leaving each with Tab."""
    desktop = window.desktop
    window.click(*EDIT_SIG01_FREQ)
    desktop.type_text(frequency)
    desktop.key("Tab")
    window.click(*EDIT_SIG01_AMP)
    desktop.type_text(amplitude)
    desktop.key("Tab")


def enter_duration(window, text):
    """Replaces the duration with text and leaves its edit with Tab, which takes it."""
    window.click(*EDIT_LDISP)
    window.desktop.key("ctrl+a")
    window.desktop.type_text(text)
    window.desktop.key("Tab")


class RunningProgram:
    """The program started on the display with extra environment variables, and
    one Desktop to act on it. Leaving the block ends it (killed if it is still
    there) and keeps what it wrote on its output and error streams in log."""

    def __init__(self, arguments, cwd, preexec_fn=None, **environment):
        self.arguments = arguments
        self.cwd = cwd
        self.preexec_fn = preexec_fn
        self.env = dict(os.environ, **environment)
        self.env.pop("QT_QPA_PLATFORM", None)  # the real screen, not the tests' offscreen one
        self.log = ""

    def __enter__(self):
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(self.arguments, cwd=self.cwd, env=self.env, stdout=self.output,
                                        stderr=subprocess.STDOUT, preexec_fn=self.preexec_fn)
        try:
            self.desktop = Desktop()
        except BaseException:
            # No program outlives its test, whatever went wrong.
            self.process.kill()
            self.process.wait()
            raise
        return self

    def output_so_far(self):
        """What the program has written on its output and error streams until now."""
        size = os.fstat(self.output.fileno()).st_size
        return os.pread(self.output.fileno(), size, 0).decode(errors="replace")

    def main_window(self):
        return self.desktop.find_titled(WINDOW_TITLE)

    def wait(self, timeout=30):
        """The exit status, once the program has ended."""
        return self.process.wait(timeout=timeout)

    def __exit__(self, exc_type, exc, traceback):
        # A test that failed inside the block shows what was on the screen
        # and what the program said: a message box or a warning is the cause
        # more often than not.
        titles = []
        if exc_type is not None:
            try:
                titles = self.desktop.viewable_titles()
            except Exception as error:  # the display itself went away
                titles = [f"(not known: {error})"]
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.desktop.close()
        self.output.seek(0)
        self.log = self.output.read().decode(errors="replace")
        self.output.close()
        if exc_type is not None:
            sys.stderr.write(f"windows on the screen: {titles}\nthe program's output:\n{self.log}\n")
        return False
