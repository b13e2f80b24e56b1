#!/usr/bin/env python3
"""The real program on a virtual screen, ended from outside as logout, kill,
timeout or a closed terminal end it: SIGTERM, SIGHUP and SIGINT, each once a
tone is playing and once in the middle of a long render. Each time the
program must end as a close ends it (the render canceled, the preview file
deleted, the folder made for it by --menu removed) with the shell's status for
a signal, 128 + its number.

    xvfb-run -a python3 end_to_end_signals.py PATH_TO_KALVO
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_user import PLAY_BUTTON, WINDOW_TITLE, Desktop, enter_first_row, wait_for  # noqa: E402

KALVO = sys.argv.pop(1)
EDIT_LDISP = (4 + 112 + 30, 240 + 103 + 10)
# Long enough (2.2 GB at 11025 Hz) that the render is still running when the
# signal comes: its hidden file appears before the first of its two passes.
LONG_DURATION = "100000"


def default_signals():
    """A program started from a background job inherits SIGINT ignored, and
    keeps it so (as it should); the program under test starts as from a
    terminal's foreground."""
    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(signum, signal.SIG_DFL)


def files_in(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class EndedBySignals(unittest.TestCase):
    def run_until_signal(self, signum, moment):
        with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as audio, \
                tempfile.TemporaryDirectory() as runtime, tempfile.TemporaryFile() as output:
            os.chmod(runtime, 0o700)
            env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(audio, "received.raw"),
                       XDG_RUNTIME_DIR=runtime)
            env.pop("QT_QPA_PLATFORM", None)
            # From the menu the preview goes into the runtime folder; else into the current one.
            arguments = [KALVO, "--menu"] if moment == "rendering" else [KALVO]
            previews = os.path.join(runtime, "kalvo") if moment == "rendering" else work
            program = subprocess.Popen(arguments, cwd=work, env=env, stdout=output, stderr=subprocess.STDOUT,
                                       preexec_fn=default_signals)
            desktop = Desktop()
            try:
                window = desktop.find_titled(WINDOW_TITLE)
                enter_first_row(window, "1000", "1")
                if moment == "rendering":
                    window.click(*EDIT_LDISP)
                    desktop.key("ctrl+a")
                    desktop.type_text(LONG_DURATION)
                    desktop.key("Tab")
                window.click(*PLAY_BUTTON)
                if moment == "rendering":
                    wait_for(lambda: files_in(previews), 30, "the render's hidden file")
                else:
                    received = os.path.join(audio, "received.raw")
                    wait_for(lambda: os.path.exists(received) and os.path.getsize(received) > 0, 30,
                             "the tone at the audio driver")
                self.assertTrue(files_in(previews), "a preview file while it plays or renders")
                program.send_signal(signum)
                sent = time.monotonic()
                code = program.wait(timeout=30)
                took = time.monotonic() - sent
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
                desktop.close()
            output.seek(0)
            log = output.read().decode(errors="replace")
            print(f"{signal.Signals(signum).name} while {moment}: ended after {took * 1000:.0f} ms", file=sys.stderr)
            self.assertEqual(code, 128 + signum, log)
            self.assertEqual(files_in(work), [], "nothing left in the current directory")
            self.assertEqual(files_in(runtime), [], "no preview file, and no folder made for it")

    def test_each_signal_at_each_moment(self):
        for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for moment in ("playing", "rendering"):
                with self.subTest(signal=signal.Signals(signum).name, moment=moment):
                    self.run_until_signal(signum, moment)


if __name__ == "__main__":
    unittest.main()
