#!/usr/bin/env python3
"""The real program on a virtual screen with SDL's disk audio driver: a user
types a frequency and an amplitude and presses play; the driver must receive
the expected tone, and closing the window removes the temporary file and ends
the program with exit code 0.

    xvfb-run -a python3 end_to_end_play.py PATH_TO_KALVO
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_user import PLAY_BUTTON, WINDOW_TITLE, Window, enter_first_row, find_window, wait_for  # noqa: E402
from wave_expectations import expected_samples  # noqa: E402

KALVO = sys.argv.pop(1)


class PlayAsAUser(unittest.TestCase):
    def test_play_then_close(self):
        with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as audio, \
                tempfile.TemporaryFile() as output:
            received = os.path.join(audio, "received.raw")
            env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=received)
            env.pop("QT_QPA_PLATFORM", None)
            program = subprocess.Popen([KALVO], cwd=work, env=env, stdout=output, stderr=subprocess.STDOUT)
            try:
                window = Window(find_window(WINDOW_TITLE))
                time.sleep(0.5)
                enter_first_row(window, "1000", "1")
                window.click(*PLAY_BUTTON)
                temp = wait_for(lambda: [n for n in os.listdir(work) if n.startswith("kalvo_temp")], 10,
                                "the temporary file")
                self.assertEqual(len(temp), 1)
                self.assertTrue(temp[0].endswith(".wav"))
                time.sleep(1.5)  # the 0.5 s tone plays in real time
                window.close()
                code = program.wait(timeout=15)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            output.seek(0)
            self.assertEqual(code, 0, output.read().decode(errors="replace"))
            self.assertEqual(os.listdir(work), [], "no temporary file survives the close")

            with open(received, "rb") as f:
                raw = f.read()
            got = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw) - 1, 2)]
            want = expected_samples(11025, 16, 0.5, 0.8, [(1000.0, 1.0, False)])
            # Silence until play; the tone starts at 0 and its second sample is not 0.
            start = next(i for i, s in enumerate(got) if s != 0) - 1
            self.assertEqual(got[start:start + len(want)], want)


if __name__ == "__main__":
    unittest.main()
