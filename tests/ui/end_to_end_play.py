#!/usr/bin/env python3
"""The real program on a virtual screen with SDL's disk audio driver: a user
types a frequency and an amplitude and presses play; the driver must receive
the expected tone, and closing the window removes the temporary file and ends
the program with exit code 0. What the user types and clicks while a preview
is being rendered waits for the render and then happens in its order.

    xvfb-run -a python3 end_to_end_play.py PATH_TO_KALVO
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_user import (CLOSE_LOG_RULE, CLOSE_LOGGED, PLAY_BUTTON, RunningProgram,  # noqa: E402
                          enter_duration, enter_first_row, wait_for)
from wave_expectations import expected_samples  # noqa: E402

KALVO = sys.argv.pop(1)


def received_samples(path):
    """16-bit samples the audio driver has written so far."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        raw = f.read()
    return [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw) - 1, 2)]


def tone_start(samples):
    """Silence until play; the tone starts at 0 and its second sample is not 0."""
    return next((i - 1 for i, s in enumerate(samples) if s != 0), None)


class PlayAsAUser(unittest.TestCase):
    def test_play_then_close(self):
        want = expected_samples(11025, 16, 0.5, 0.8, [(1000.0, 1.0, False)])
        with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as audio:
            received = os.path.join(audio, "received.raw")
            with RunningProgram([KALVO], work, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=received,
                                QT_LOGGING_RULES=CLOSE_LOG_RULE) as program:
                window = program.main_window()
                enter_first_row(window, "1000", "1")
                window.click(*PLAY_BUTTON)
                temp = wait_for(lambda: [n for n in os.listdir(work) if n.startswith("kalvo_temp")], 15,
                                "the temporary file")
                self.assertEqual(len(temp), 1)
                self.assertTrue(temp[0].endswith(".wav"))

                def whole_tone_received():
                    samples = received_samples(received)
                    start = tone_start(samples)
                    return start is not None and len(samples) >= start + len(want)
                # The 0.5 s tone plays in real time.
                try:
                    wait_for(whole_tone_received, 30, "the whole tone at the audio driver")
                except AssertionError as timeout:
                    samples = received_samples(received)
                    raise AssertionError(f"{timeout}: {len(samples)} samples received, "
                                         f"the tone starting at {tone_start(samples)}") from None
                window.close()
                code = program.wait()
            self.assertEqual(code, 0, program.log)
            self.assertEqual(program.log.count(CLOSE_LOGGED), 1, program.log)
            self.assertEqual(os.listdir(work), [], "no temporary file survives the close")

            samples = received_samples(received)
            start = tone_start(samples)
            self.assertEqual(samples[start:start + len(want)], want)

    def test_input_during_a_render_waits_for_it(self):
        # 20 000 s at 11025 Hz: 441 MB, rendered for a while after its hidden file appears.
        short_bytes = 44 + 11025 * 2
        with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as audio:
            with RunningProgram([KALVO], work, SDL_AUDIODRIVER="disk",
                                SDL_DISKAUDIOFILE=os.path.join(audio, "received.raw"),
                                QT_LOGGING_RULES=CLOSE_LOG_RULE) as program:
                window = program.main_window()
                enter_first_row(window, "1000", "1")
                enter_duration(window, "20000")
                window.click(*PLAY_BUTTON)
                wait_for(lambda: os.listdir(work), 30, "the render's hidden file")
                # Meanwhile: a new duration, taken by leaving its edit, and play again.
                enter_duration(window, "1")
                window.click(*PLAY_BUTTON)

                # Done once the window has taken the render's result: the file
                # is complete a moment before, and a close in between would
                # cancel the render's end.
                wait_for(lambda: "preview rendered: 1.000 s" in program.output_so_far(), 120,
                         "the one-second preview")
                names = [n for n in os.listdir(work) if n.startswith("kalvo_temp")]
                self.assertEqual(len(names), 1, names)
                self.assertEqual(os.path.getsize(os.path.join(work, names[0])), short_bytes)
                window.close()
                code = program.wait()
            self.assertEqual(code, 0, program.log)
            # The long preview was finished before the input went on, and
            # nothing else was rendered in between.
            rendered = [line.split(": ")[-1] for line in program.log.splitlines() if "preview rendered" in line]
            self.assertEqual(rendered, ["20000.000 s", "1.000 s"], program.log)
            self.assertEqual(os.listdir(work), [])


if __name__ == "__main__":
    unittest.main()
