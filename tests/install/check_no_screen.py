#!/usr/bin/env python3
"""Starts the window program where it has no screen to open: nothing names
one, or the X display named has no server. It says in its own line that it
needs a graphical session and exits with 1, instead of Qt's advice to
reinstall it.

    check_no_screen.py KALVO
"""
import os
import subprocess
import sys
import unittest

KALVO = sys.argv.pop(1)
LINE = "kalvo: グラフィカルセッション (X11 または Wayland) が必要です。その中の端末から起動してください。\n"
# XDG_SESSION_TYPE too: in a Wayland session Qt would try its default socket.
SCREEN_VARIABLES = ["DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"]


def free_display():
    """An X display number no server listens on, by socket file or abstract socket."""
    with open("/proc/net/unix", encoding="utf-8") as f:
        listening = f.read()
    for number in range(7100, 7200):
        socket = f"/tmp/.X11-unix/X{number}"
        if not os.path.exists(socket) and "@" + socket not in listening:
            return number
    raise AssertionError("no free display number")


class WithoutScreen(unittest.TestCase):
    def start(self, **variables):
        env = {name: value for name, value in os.environ.items() if name not in SCREEN_VARIABLES}
        env.update(variables)
        return subprocess.run([KALVO], env=env, capture_output=True, text=True, timeout=120)

    def test_cases(self):
        cases = [
            ("nothing names a screen", {}, True),
            ("only an X display without a server", {"DISPLAY": f":{free_display()}"}, False),
        ]
        for what, variables, alone in cases:
            with self.subTest(what):
                result = self.start(**variables)
                self.assertEqual(result.returncode, 1, result.stderr)
                if alone:
                    self.assertEqual(result.stderr, LINE)
                else:
                    # Qt's own warnings say which display failed; the last line what to do.
                    self.assertTrue(result.stderr.endswith(LINE), result.stderr)
                self.assertNotIn("Reinstalling", result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
