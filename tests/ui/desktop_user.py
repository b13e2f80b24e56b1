"""Acting as a user on a real X display (Xvfb): find the program's window, click
at a point of it, type, press keys, and close it as a window manager would.
Uses xdotool for input and python-xlib for the close request."""
import subprocess
import time

from Xlib import X, display, protocol

WINDOW_TITLE = "正弦波の合成－Synthesize Sine"

# Client-area points inside the controls, from the window's pixel layout.
EDIT_SIG01_FREQ = (282 + 36 + 30, 4 + 30 + 10)
EDIT_SIG01_AMP = (460 + 4 + 30, 4 + 30 + 10)
EDIT_AMP = (4 + 112 + 28, 240 + 56 + 10)
BUTTON_SAVETOFILE = (100 + 44, 380 + 12)
PLAY_BUTTON = (8 + 14, 375 + 15)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def find_window(title, timeout=15.0):
    def search():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               capture_output=True, text=True).stdout.split()
        return found[-1] if found else None
    return wait_for(search, timeout, f"window '{title}'")


class Window:
    def __init__(self, window_id):
        self.id = window_id

    def origin(self):
        values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", self.id).split())
        return int(values["X"]), int(values["Y"])

    def click(self, x, y):
        """Clicks at (x, y) of the window's client area."""
        left, top = self.origin()
        xdotool("mousemove", "--sync", left + x, top + y)
        xdotool("click", "1")
        time.sleep(0.2)

    def close(self):
        """Asks the window to close (WM_DELETE_WINDOW), as the frame's close button does."""
        d = display.Display()
        window = d.create_resource_object("window", int(self.id))
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
        d.close()


def type_text(text):
    xdotool("type", "--delay", "30", text)
    time.sleep(0.2)


def key(*names):
    xdotool("key", "--delay", "50", *names)
    time.sleep(0.2)


def enter_first_row(window, frequency, amplitude):
    """Types the first signal row's frequency and amplitude, leaving each with Tab."""
    window.click(*EDIT_SIG01_FREQ)
    type_text(frequency)
    key("Tab")
    window.click(*EDIT_SIG01_AMP)
    type_text(amplitude)
    key("Tab")
