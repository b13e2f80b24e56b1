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
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop_user import PLAY_BUTTON, RunningProgram, enter_duration, enter_first_row, wait_for  # noqa: E402

KALVO = sys.argv.pop(1)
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
                tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            received = os.path.join(audio, "received.raw")
            # From the menu the preview goes into the runtime folder; else into the current one.
            arguments = [KALVO, "--menu"] if moment == "rendering" else [KALVO]
            previews = os.path.join(runtime, "kalvo") if moment == "rendering" else work
            with RunningProgram(arguments, work, preexec_fn=default_signals, SDL_AUDIODRIVER="disk",
                                SDL_DISKAUDIOFILE=received, XDG_RUNTIME_DIR=runtime) as program:
                window = program.main_window()
                enter_first_row(window, "1000", "1")
                if moment == "rendering":
                    enter_duration(window, LONG_DURATION)
                window.click(*PLAY_BUTTON)
                if moment == "rendering":
                    wait_for(lambda: files_in(previews), 30, "the render's hidden file")
                else:
                    wait_for(lambda: os.path.exists(received) and os.path.getsize(received) > 0, 30,
                             "the tone at the audio driver")
                self.assertTrue(files_in(previews), "a preview file while it plays or renders")
                program.process.send_signal(signum)
                sent = time.monotonic()
                code = program.wait()
                took = time.monotonic() - sent
            print(f"{signal.Signals(signum).name} while {moment}: ended after {took * 1000:.0f} ms", file=sys.stderr)
            self.assertEqual(code, 128 + signum, program.log)
            self.assertEqual(files_in(work), [], "nothing left in the current directory")
            self.assertEqual(files_in(runtime), [], "no preview file, and no folder made for it")

    def test_each_signal_at_each_moment(self):
        for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for moment in ("playing", "rendering"):
                with self.subTest(signal=signal.Signals(signum).name, moment=moment):
                    self.run_until_signal(signum, moment)


if __name__ == "__main__":
    unittest.main()
