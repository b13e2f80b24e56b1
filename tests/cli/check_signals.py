#!/usr/bin/env python3
"""kalvo-render's signals beyond the window, read back by sox and Python and
held against sums worked out here: a sawtooth with nothing but its harmonics
above the quantization floor, sweeps against their closed-form phase, placed
tones at the pan law's levels, and the same sound at every depth.

    check_signals.py KALVO_RENDER
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

RENDER = sys.argv.pop(1)
RATE = 48000


def samples(path, bits="16", channels=1):
    """Every channel's values as fractions of full scale (the largest integer, or 1 for floats),
    read by sox as raw 64-bit floats: Python's wave takes neither floats nor extensible headers."""
    raw = subprocess.run(["sox", path, "-t", "f64", "-"], capture_output=True, check=True).stdout
    values = struct.unpack(f"<{len(raw) // 8}d", raw)
    # sox reads an integer q of b bits as q / 2^(b-1); full scale is 2^(b-1) - 1.
    scale = 1.0 if bits == "f32" else 2.0 ** (int(bits) - 1) / (2.0 ** (int(bits) - 1) - 1)
    return [list(v * scale for v in values[c::channels]) for c in range(channels)]


def goertzel(values, k):
    coefficient = 2.0 * math.cos(2.0 * math.pi * k / len(values))
    s1 = s2 = 0.0
    for x in values:
        s1, s2 = x + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


class Signals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def render(self, *args):
        path = os.path.join(self.dir.name, f"{len(os.listdir(self.dir.name))}.wav")
        done = subprocess.run([RENDER, "-r", str(RATE), "-q", "-o", path, *args], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return path

    def test_a_sawtooth_has_its_harmonics_and_nothing_else(self):
        # One second holds 110 whole periods: each harmonic is one bin of its DFT.
        (saw,) = samples(self.render("saw:110", "-d", "1", "-a", "0.8"))
        n = len(saw)
        total = sum(x * x for x in saw)
        powers = [2.0 * goertzel(saw, 110 * h) / n for h in range(1, (RATE // 2 - 1) // 110 + 1)]
        for h in (2, 3, 10, 100, 218):
            self.assertAlmostEqual(powers[h - 1] / powers[0], 1.0 / h ** 2, delta=1e-3 / h ** 2, msg=f"harmonic {h}")
        off = 10.0 * math.log10(max(total - sum(powers), 1e-30) / powers[0])
        self.assertLess(off, -85.0, "nothing but the harmonics above the floor of 16-bit samples")

    def test_noises_fall_by_their_slope_band_by_band(self):
        # A minute at 48 kHz read back by Python, its power in each third of an
        # octave from 50 Hz to 20 kHz against the ideal: flat for white noise,
        # -3.01 dB an octave for pink, -6.02 for brown (a third of an octave
        # holds power in proportion to its width, 1.0 dB more a third). The
        # same seeds always give the same bytes, so this is no chance.
        import numpy
        centres = [1000.0 * 2.0 ** (k / 3.0) for k in range(-13, 14)]
        for colour, slope in (("white", 0.0), ("pink", -10 * math.log10(2)), ("brown", -20 * math.log10(2))):
            for seed in ("0", "1", "2"):
                with self.subTest(colour=colour, seed=seed):
                    path = self.render(colour, "-d", "60", "--seed", seed)
                    with wave.open(path, "rb") as w:
                        x = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(numpy.float64)
                    power = numpy.abs(numpy.fft.rfft(x)) ** 2
                    f = numpy.fft.rfftfreq(len(x), 1.0 / RATE)
                    bands = [10 * math.log10(power[(f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))].sum())
                             for c in centres]
                    off = [b - (slope + 10 * math.log10(2)) * math.log2(c / 1000.0) for b, c in zip(bands, centres)]
                    mean = sum(off) / len(off)
                    worst = max(abs(o - mean) for o in off)
                    self.assertLess(worst, 0.5, f"{colour}, seed {seed}: the bands' departures {off}")

    def test_a_band_limited_noise_keeps_its_slope_inside_and_is_60_dB_down_an_octave_outside(self):
        # 32-bit floats and a Blackman-Harris window (sidelobes 92 dB down), so
        # that neither the depth's floor nor the analysis' leakage hides the
        # filters' own depth. A third of an octave centred an octave beyond
        # either edge against the thirds of the band from half an octave inside.
        import numpy
        for colour, slope in (("white", 0.0), ("pink", -10 * math.log10(2)), ("brown", -20 * math.log10(2))):
            for low, high, band in ((200.0, 2000.0, "200-2kHz"), (20.0, None, "20-20kHz")):
                with self.subTest(colour=colour, band=band):
                    (x,) = samples(self.render(f"{colour}:{band}:0.5", "-d", "60", "-b", "f32"), "f32")
                    x = numpy.array(x)
                    t = numpy.arange(len(x)) * 2 * math.pi / len(x)
                    window = 0.35875 - 0.48829 * numpy.cos(t) + 0.14128 * numpy.cos(2 * t) - 0.01168 * numpy.cos(3 * t)
                    power = numpy.abs(numpy.fft.rfft(x * window)) ** 2
                    f = numpy.fft.rfftfreq(len(x), 1.0 / RATE)

                    def third(c):
                        return 10 * math.log10(power[(f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))].sum())
                    top = high if high else 20000.0
                    # From 50 Hz, as above: a lower third holds too few bins of a minute for 0.5 dB.
                    start = max(low * 2 ** 0.5, 50.0)
                    inside = [start * 2 ** (k / 3) for k in range(int(3 * math.log2(top / start)) - 1)]
                    off = [third(c) - (slope + 10 * math.log10(2)) * math.log2(c / low) for c in inside]
                    mean = sum(off) / len(off)
                    self.assertLess(max(abs(o - mean) for o in off), 0.5, f"inside the band: {off}")
                    for edge, beyond in ((low, low / 2), (high, high and 2 * high)):
                        if not edge:
                            continue
                        at_edge = third(edge * 2 ** (0.5 if beyond < edge else -0.5))
                        self.assertLess(third(beyond), at_edge - 60.0, f"an octave beyond {edge} Hz")
        # The band, the level and the place together; a band upside down or too low is refused.
        left, right = samples(self.render("white:1kHz-4kHz:-6dB@L", "-c", "2", "-d", "0.5"), channels=2)
        self.assertGreater(max(abs(v) for v in left), 0.5)
        self.assertEqual(max(abs(v) for v in right), 0.0)
        for wrong, message in (("pink:2kHz-1kHz", "lower frequency to a higher"),
                               ("pink:1-2kHz", "starts too low for the sampling rate: 'pink:1-2kHz' (2.06 Hz or above)"),
                               ("pink:20-30kHz", "at or above half the sampling rate")):
            done = subprocess.run([RENDER, "-r", str(RATE), "-q", "-o", os.path.join(self.dir.name, "x.wav"), wrong],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn(message, done.stderr)
            self.assertFalse(os.path.exists(os.path.join(self.dir.name, "x.wav")))

    def test_a_noise_is_the_same_for_the_same_seed_and_its_own_on_each_channel(self):
        # Ten seconds: pink noise's slow swings leave a shorter stretch's RMS off by tenths of a dB.
        first = self.render("pink:-20dB", "-d", "10", "--absolute")
        again = self.render("pink:-20dB", "-d", "10", "--absolute")
        other = self.render("pink:-20dB", "-d", "10", "--absolute", "--seed", "7")
        with open(first, "rb") as a, open(again, "rb") as b, open(other, "rb") as c:
            one, two, three = a.read(), b.read(), c.read()
        self.assertEqual(one, two, "the same command, the same bytes")
        self.assertNotEqual(one, three, "another seed, another sequence")
        (x,) = samples(first)
        rms = math.sqrt(sum(v * v for v in x) / len(x))
        self.assertAlmostEqual(20 * math.log10(rms), -20.0, delta=0.2, msg="under --absolute its level is its RMS")
        # Two channels: a sequence each, uncorrelated; placed on one, the other is silent.
        left, right = samples(self.render("white", "-c", "2", "-d", "1"), channels=2)
        correlation = sum(a * b for a, b in zip(left, right)) / math.sqrt(sum(a * a for a in left) * sum(b * b for b in right))
        self.assertLess(abs(correlation), 0.02)
        left, right = samples(self.render("brown@L", "-c", "2", "-d", "0.5"), channels=2)
        self.assertGreater(max(abs(v) for v in left), 0.5)
        self.assertEqual(max(abs(v) for v in right), 0.0)

    def test_sweeps_follow_their_closed_form_phase(self):
        seconds, f1, f2 = 2.0, 100.0, 3000.0
        for law in ("lin", "log"):
            with self.subTest(law=law):
                (sweep,) = samples(self.render(f"sweep:{f1:g}-{f2:g}", "--sweep", law, "-d", str(seconds), "-a", "1"))
                T = seconds

                def phase(t):
                    if law == "lin":
                        return 2 * math.pi * (f1 * t + (f2 - f1) * t * t / (2 * T))
                    k = math.log(f2 / f1)
                    return 2 * math.pi * f1 * T / k * math.expm1(k * t / T)
                exact = [math.sin(phase(i / RATE)) for i in range(len(sweep))]
                scale = 32767.0 / 32768.0 / max(abs(v) for v in exact)
                worst = max(abs(s - scale * e) for s, e in zip(sweep, exact))
                self.assertLess(worst, 1.5 / 32768.0, "within a step of the exact sweep")

    def test_placed_tones_take_the_pan_law(self):
        for place, pan in (("@L", -1.0), ("@R", 1.0), ("@-0.5", -0.5), ("@0", 0.0), ("@0.25", 0.25)):
            with self.subTest(place=place):
                left, right = samples(self.render(f"440{place}", "-c", "2", "-b", "24", "-d", "0.5", "-a", "1"), "24", 2)
                angle = (pan + 1.0) * math.pi / 4.0
                peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
                self.assertAlmostEqual(max(abs(v) for v in left) / peak, math.cos(angle) / max(math.cos(angle), math.sin(angle)), delta=1e-5)
                self.assertAlmostEqual(max(abs(v) for v in right) / peak, math.sin(angle) / max(math.cos(angle), math.sin(angle)), delta=1e-5)

    def test_every_depth_holds_the_same_sound(self):
        tones = ["440", "1234.5:0.7", "square:220:0.3"]
        reference = None
        for bits, step in (("8", 1 / 127), ("16", 1 / 32767), ("24", 1 / 8388607), ("32", 1 / 2147483647),
                           ("f32", 1e-7)):
            with self.subTest(bits=bits):
                path = self.render(*tones, "-b", bits, "-d", "0.25", "-a", "0.8")
                values = samples(path, bits)[0]
                if reference is None:
                    reference = samples(self.render(*tones, "-b", "f32", "-d", "0.25", "-a", "0.8"), "f32")[0]
                self.assertEqual(len(values), len(reference))
                # Truncation toward zero: each value at most a step nearer zero than the float's.
                worst = max(abs(v - r) for v, r in zip(values, reference))
                self.assertLessEqual(worst, step * 1.0001 + 1e-7)
                self.assertAlmostEqual(max(abs(v) for v in values), 0.8, delta=step + 1e-6)

    def test_dither_moves_each_value_by_at_most_a_step_and_no_more_on_average(self):
        plain = samples(self.render("triangle:110", "-b", "8", "-d", "1", "-a", "0.5"), "8")[0]
        dithered = samples(self.render("triangle:110", "-b", "8", "-d", "1", "-a", "0.5", "--dither"), "8")[0]
        differences = [round((d - p) * 127) for d, p in zip(dithered, plain)]
        self.assertTrue(all(-1 <= d <= 1 for d in differences))
        self.assertGreater(sum(1 for d in differences if d != 0), len(differences) // 4, "dither changes values")
        # Triangular noise of one step is centred: about as many steps up as down.
        self.assertLess(abs(sum(differences)) / len(differences), 0.02)


if __name__ == "__main__":
    unittest.main()
