#!/usr/bin/env python3
"""The real program on a virtual screen: a user types a frequency and an
amplitude, presses "ファイルに保存", types a name in the real save dialog and
confirms; the file must hold the expected tone. A second save under the same
name, confirmed in the dialog's question, replaces it. Closing the window ends
the program with exit code 0.

    xvfb-run -a python3 end_to_end_save.py PATH_TO_KALVO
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
from desktop_user import (BUTTON_SAVETOFILE, EDIT_AMP, WINDOW_TITLE, Window, enter_first_row,  # noqa: E402
                          find_window, key, type_text, wait_for)
from wave_expectations import expected_samples, read_wave  # noqa: E402

KALVO = sys.argv.pop(1)


class SaveAsAUser(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        self.output = tempfile.TemporaryFile()
        self.program = subprocess.Popen([KALVO], cwd=self.dir.name, env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.output.close()
        self.dir.cleanup()

    def save_as(self, window, name, confirm_replace=False):
        window.click(*BUTTON_SAVETOFILE)
        dialog = Window(find_window("Save As|保存"))
        left, top = dialog.origin()
        subprocess.run(["xdotool", "mousemove", str(left + 40), str(top + 40)], check=True)
        # The name field has the focus; the last name is offered preselected.
        key("ctrl+a")
        type_text(name)
        key("Return")
        if confirm_replace:
            time.sleep(0.5)
            key("alt+y")

    def test_type_save_replace_close(self):
        window = Window(find_window(WINDOW_TITLE))
        time.sleep(0.5)
        enter_first_row(window, "1000", "1")

        target = os.path.join(self.dir.name, "tone")
        self.save_as(window, target)
        path = target + ".wav"
        wait_for(lambda: os.path.exists(path), 10, "the saved file")
        time.sleep(0.3)
        rate, bits, channels, samples = read_wave(path)
        self.assertEqual((rate, bits, channels), (11025, 16, 1))
        self.assertEqual(samples, expected_samples(11025, 16, 0.5, 0.8, [(1000.0, 1.0, False)]))

        # Half the overall amplitude, saved over the same file after the dialog's question.
        window.click(*EDIT_AMP)
        key("ctrl+a")
        type_text("0.5")
        key("Tab")
        before = os.stat(path).st_mtime_ns
        self.save_as(window, path, confirm_replace=True)
        wait_for(lambda: os.stat(path).st_mtime_ns != before, 10, "the replaced file")
        time.sleep(0.3)
        _, _, _, samples = read_wave(path)
        self.assertEqual(samples, expected_samples(11025, 16, 0.5, 0.5, [(1000.0, 1.0, False)]))
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["tone.wav"], "no temporary file left beside it")

        window.close()
        code = self.program.wait(timeout=15)
        self.output.seek(0)
        self.assertEqual(code, 0, self.output.read().decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
