#!/usr/bin/env python3
"""Reads files written by the renderer back with readers we did not write:
Python's wave module and sox/soxi. The expected samples are computed here from
the sound's definition (sum of r*sin(2*pi*f*n/fs), normalized to full scale,
scaled by the amplitude, truncated toward zero). The renderer computes its
sines by a recurrence that is exact to about 1e-11, not by this formula's
rounded phase, so where the exact value lies that close to a step the two may
land one step apart; nowhere more."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from wave_expectations import expected_samples, read_wave  # noqa: E402

RENDER = sys.argv.pop(1)
class Readers(unittest.TestCase):
    CASES = [
        # fs, bits, duration, amp, [(f, r, muted)]
        (8000, 8, 0.25, 1.0, [(1000.0, 1.0, False)]),
        (11025, 16, 0.5, 0.8, [(440.0, 1.0, False), (880.0, 0.5, False), (1320.0, 0.25, True)]),
        (44100, 16, 0.1, 0.5, [(220.0 * k, 1.0 / k, False) for k in range(1, 21)]),
        (22050, 8, 0.0301, 0.3, [(523.251, 1.0, False), (659.255, 0.7, False)]),  # odd N
    ]

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def assertWithinOneStep(self, got, expected, step=1):
        self.assertEqual(len(got), len(expected))
        worst = max((abs(a - b) for a, b in zip(got, expected)), default=0)
        self.assertLessEqual(worst, step, f"largest difference {worst}, allowed {step}")

    def render(self, fs, bits, duration, amp, signals):
        path = os.path.join(self.dir.name, "t.wav")
        args = [RENDER, path, str(fs), str(bits), repr(duration), repr(amp)]
        args += [f"{f!r}:{r!r}" + (":m" if m else "") for f, r, m in signals]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        return path

    def test_python_wave_module(self):
        for fs, bits, duration, amp, signals in self.CASES:
            with self.subTest(fs=fs, bits=bits):
                path = self.render(fs, bits, duration, amp, signals)
                rate, width, channels, got = read_wave(path)
                self.assertEqual((rate, width, channels), (fs, bits, 1))
                self.assertWithinOneStep(got, expected_samples(fs, bits, duration, amp, signals))

    def test_sox(self):
        for fs, bits, duration, amp, signals in self.CASES:
            with self.subTest(fs=fs, bits=bits):
                path = self.render(fs, bits, duration, amp, signals)
                expected = expected_samples(fs, bits, duration, amp, signals)
                info = {k: subprocess.run(["soxi", k, path], check=True, capture_output=True, text=True).stdout.strip()
                        for k in ("-r", "-c", "-b", "-s", "-e")}
                self.assertEqual(info["-r"], str(fs))
                self.assertEqual(info["-c"], "1")
                self.assertEqual(info["-b"], str(bits))
                self.assertEqual(info["-s"], str(len(expected)))
                self.assertIn("Integer PCM", info["-e"])
                # sox decodes to 16-bit signed raw; 8-bit unsigned u becomes (u - 128) * 256.
                raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-"],
                                     check=True, capture_output=True).stdout
                got = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw), 2)]
                if bits == 8:
                    expected = [(u - 128) * 256 for u in expected]
                self.assertWithinOneStep(got, expected, 256 if bits == 8 else 1)


if __name__ == "__main__":
    unittest.main()
