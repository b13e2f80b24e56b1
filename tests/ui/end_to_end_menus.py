#!/usr/bin/env python3
"""The real program on a virtual screen, driven through the menu bar's
shortcuts: Ctrl+Z after 全消去 brings the rows back and Ctrl+S saves them;
Ctrl+O opens a settings file in the real open dialog, and a file named on the
command line opens at start; either way the window saves the very bytes that
kalvo-render --settings writes for the file.

    xvfb-run -a python3 end_to_end_menus.py PATH_TO_KALVO PATH_TO_KALVO_RENDER
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_user import (BUTTON_SAVETOFILE, CLOSE_LOG_RULE, WINDOW_TITLE, RunningProgram, enter_first_row,  # noqa: E402
                          wait_for)
from wave_expectations import expected_samples, read_wave  # noqa: E402

KALVO = sys.argv.pop(1)
KALVO_RENDER = sys.argv.pop(1)

# The dialogs' titles: the save dialog's is Qt's own, in Japanese.
OPEN_TITLE = "設定を開く"
SAVE_TITLE = "名前を付けて保存"
# Client-area points of the two 全消去 buttons (their groups' places plus theirs).
FREQUENCY_CLEAR = (282 + 38 + 30, 4 + 434 + 12)
AMPLITUDE_CLEAR = (460 + 6 + 30, 4 + 434 + 12)

SETTINGS = """# Two rows: a note tuned to 442 Hz and a row in kHz and dB.
rate = 22050
bits = 8
duration = 300.0
duration_unit = "ms"
reference_a4 = 442

[[signal]]
row = 1
note = "C#5"
amplitude = 1.0

[[signal]]
row = 3
frequency = 1.5
frequency_unit = "kHz"
amplitude = -6.0
amplitude_unit = "dB"
"""


class MenusAsAUser(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.work = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def answer_file_dialog(self, program, title, path):
        """Types path into the file dialog titled title and confirms it. By its
        title: a list that completes a typed name is a window of its own too."""
        desktop = program.desktop
        dialog = desktop.find_titled(title)
        # As a window manager focuses a new dialog: the keys go to it.
        desktop.give_focus(dialog)
        desktop.key("ctrl+a")
        desktop.type_text(path)
        desktop.key("Return")
        desktop.wait_gone(dialog)
        # The list that completed the name goes a moment later; until it has,
        # it takes the next click for itself.
        wait_for(lambda: desktop.viewable_titles() == [WINDOW_TITLE], 15, "the dialog's last window to go")

    def save_with_ctrl_s(self, program, window, path):
        program.desktop.give_focus(window)
        program.desktop.key("ctrl+s")
        self.answer_file_dialog(program, SAVE_TITLE, path)
        # The file appears by a rename, complete.
        wait_for(lambda: os.path.exists(path), 30, "the saved file")

    def save_with_button(self, program, window, path):
        desktop = program.desktop
        desktop.pointer_focus()
        window.click(*BUTTON_SAVETOFILE)
        dialog = desktop.find_titled(SAVE_TITLE)
        dialog.point_into()
        desktop.wait_for_focus(dialog)
        desktop.key("ctrl+a")
        desktop.type_text(path)
        desktop.key("Return")
        wait_for(lambda: os.path.exists(path), 30, "the saved file")

    def rendered_by_kalvo_render(self, settings):
        path = os.path.join(self.work, "kalvo-render.wav")
        subprocess.run([KALVO_RENDER, "-q", "--settings", settings, "-o", path], check=True, timeout=60)
        with open(path, "rb") as f:
            return f.read()

    def close(self, program, window):
        window.close()
        self.assertEqual(program.wait(), 0, program.log)

    def test_undo_after_clearing_all_then_save(self):
        with RunningProgram([KALVO], self.work, QT_LOGGING_RULES=CLOSE_LOG_RULE) as program:
            window = program.main_window()
            enter_first_row(window, "1000", "1")
            window.click(*FREQUENCY_CLEAR)
            window.click(*AMPLITUDE_CLEAR)
            program.desktop.give_focus(window)
            program.desktop.key("ctrl+z")
            program.desktop.key("ctrl+z")
            target = os.path.join(self.work, "restored.wav")
            self.save_with_ctrl_s(program, window, target)
            self.close(program, window)
        rate, bits, channels, samples = read_wave(target)
        self.assertEqual((rate, bits, channels), (11025, 16, 1))
        self.assertEqual(samples, expected_samples(11025, 16, 0.5, 0.8, [(1000.0, 1.0, False)]))

    def test_open_with_ctrl_o_and_at_start(self):
        settings = os.path.join(self.work, "two rows.kalvo")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(SETTINGS)
        expected = self.rendered_by_kalvo_render(settings)
        self.assertGreater(len(expected), 44)

        with RunningProgram([KALVO], self.work, QT_LOGGING_RULES=CLOSE_LOG_RULE) as program:
            window = program.main_window()
            program.desktop.give_focus(window)
            program.desktop.key("ctrl+o")
            self.answer_file_dialog(program, OPEN_TITLE, settings)
            # Saved with the button, the dialog answered where the pointer is.
            target = os.path.join(self.work, "opened.wav")
            self.save_with_button(program, window, target)
            self.close(program, window)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), expected)

        # As the desktop starts it for a file: kalvo --menu FILE.
        with RunningProgram([KALVO, "--menu", settings], self.work, QT_LOGGING_RULES=CLOSE_LOG_RULE) as program:
            window = program.main_window()
            target = os.path.join(self.work, "at start.wav")
            self.save_with_ctrl_s(program, window, target)
            self.close(program, window)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), expected)


if __name__ == "__main__":
    unittest.main()
