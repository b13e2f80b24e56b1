#!/usr/bin/env python3
"""The real program on a virtual screen: a user types a frequency and an
amplitude, presses "ファイルに保存", types a name in the real save dialog and
confirms; the file must hold the expected tone. A second save under the same
name, confirmed in the question about the existing file, replaces it. Closing
the window ends the program with exit code 0.

    xvfb-run -a python3 end_to_end_save.py PATH_TO_KALVO
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_user import (BUTTON_SAVETOFILE, EDIT_AMP, SAVE_QUESTION_TITLE, WINDOW_TITLE, Desktop,  # noqa: E402
                          CLOSE_LOG_RULE, CLOSE_LOGGED, enter_first_row, wait_for)
from wave_expectations import expected_samples, read_wave  # noqa: E402

KALVO = sys.argv.pop(1)
SAVE_DIALOG_TITLE = "名前を付けて保存"  # Qt's own, in Japanese


class SaveAsAUser(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        env = dict(os.environ, QT_LOGGING_RULES=CLOSE_LOG_RULE)
        env.pop("QT_QPA_PLATFORM", None)
        self.output = tempfile.TemporaryFile()
        self.program = subprocess.Popen([KALVO], cwd=self.dir.name, env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.desktop = Desktop()

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.desktop.close()
        self.output.close()
        self.dir.cleanup()

    def save_as(self, window, name, confirm_replace=False):
        window.click(*BUTTON_SAVETOFILE)
        dialog = self.desktop.find_titled(SAVE_DIALOG_TITLE)
        dialog.point_into()
        self.desktop.wait_for_focus(dialog)
        # The name field has the focus; the last name is offered preselected.
        self.desktop.key("ctrl+a")
        self.desktop.type_text(name)
        self.desktop.key("Return")
        if confirm_replace:
            question = self.desktop.find_titled(SAVE_QUESTION_TITLE)
            question.point_into()
            self.desktop.wait_for_focus(question)
            self.desktop.key("alt+y")
            self.desktop.wait_gone(question)
        # The dialog, and the list that completed the typed name a moment
        # after it: until they have gone they take the next click.
        wait_for(lambda: self.desktop.viewable_titles() == [WINDOW_TITLE], 15, "the dialog's windows to go")

    def test_type_save_replace_close(self):
        window = self.desktop.find_titled(WINDOW_TITLE)
        enter_first_row(window, "1000", "1")

        target = os.path.join(self.dir.name, "tone")
        self.save_as(window, target)
        path = target + ".wav"
        # The file appears by a rename, complete.
        wait_for(lambda: os.path.exists(path), 15, "the saved file")
        rate, bits, channels, samples = read_wave(path)
        self.assertEqual((rate, bits, channels), (11025, 16, 1))
        self.assertEqual(samples, expected_samples(11025, 16, 0.5, 0.8, [(1000.0, 1.0, False)]))

        # Half the overall amplitude, saved over the same file after the question.
        window.click(*EDIT_AMP)
        self.desktop.key("ctrl+a")
        self.desktop.type_text("0.5")
        self.desktop.key("Tab")
        before = os.stat(path).st_ino
        self.save_as(window, path, confirm_replace=True)
        wait_for(lambda: os.stat(path).st_ino != before, 15, "the replaced file")
        _, _, _, samples = read_wave(path)
        self.assertEqual(samples, expected_samples(11025, 16, 0.5, 0.5, [(1000.0, 1.0, False)]))
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["tone.wav"], "no temporary file left beside it")

        window.close()
        code = self.program.wait(timeout=30)
        self.output.seek(0)
        log = self.output.read().decode(errors="replace")
        self.assertEqual(code, 0, log)
        self.assertEqual(log.count(CLOSE_LOGGED), 1, log)


if __name__ == "__main__":
    unittest.main()
