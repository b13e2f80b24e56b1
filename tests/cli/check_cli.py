#!/usr/bin/env python3
"""kalvo-render from the outside, as a script uses it: exit codes and messages
for bad input, a failed write that keeps the old file, the fade's envelope,
--info against the file read back here, standard output into a pipe, and
--play on SDL's disk driver.

    check_cli.py KALVO_RENDER
"""
import math
import os
import pty
import resource
import signal
import subprocess
import sys
import tempfile
import unittest
import wave

RENDER = sys.argv.pop(1)


def samples_of(path_or_bytes):
    """(rate, bits, samples) read with Python's wave module."""
    import io
    source = io.BytesIO(path_or_bytes) if isinstance(path_or_bytes, bytes) else path_or_bytes
    with wave.open(source, "rb") as w:
        frames = w.readframes(w.getnframes())
        rate, width = w.getframerate(), w.getsampwidth()
    if width == 1:
        return rate, 8, list(frames)
    return rate, 16, [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames), 2)]


class Command(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, TMPDIR=self.dir.name, LC_ALL="C.UTF-8")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_render(self, *args, **kw):
        return subprocess.run([RENDER, *args], capture_output=True, env=kw.pop("env", self.env), timeout=120, **kw)

    def test_bad_arguments_exit_2_naming_the_argument_and_write_nothing(self):
        out = self.path("bad.wav")
        cases = [
            # (arguments, the text the message must name)
            (["440xHz"], "440xHz"),                    # unknown unit
            (["440:0.5x"], "440:0.5x"),                # unknown level unit
            (["H4"], "H4"),                            # no such note
            (["C9"], "C9"),                            # octave beyond the panel's
            (["C#"], "C#"),                            # no octave
            (["5512.5", "-r", "11025"], "5512.5"),     # at half the rate
            (["30000", "-r", "48000"], "30000"),       # above it
            (["0"], "0"),                              # no frequency
            (["-440"], "-440"),                        # negative
            (["inf"], "inf"),                          # not finite
            (["nan"], "nan"),
            (["1e999"], "1e999"),
            (["440:-0.5"], "440:-0.5"),                # negative level
            (["440:2"], "440:2"),                      # above full scale
            (["440:150%"], "440:150%"),
            (["440:+3dB"], "440:+3dB"),
            (["440", "-r", "0"], "0"),
            (["440", "-r", "44.1"], "44.1"),
            (["440", "-b", "24"], "24"),
            (["440", "-d", "-1"], "-1"),
            (["440", "-d", "0"], "0"),
            (["440", "-d", "2min"], "2min"),
            (["440", "-a", "1.5"], "1.5"),
            (["440", "-a", "nan"], "nan"),
            (["440", "--fade", "-5"], "-5"),
            (["440", "--harmonics", "21"], "21"),
            (["440", "--bogus"], "--bogus"),
            (["440", "-d"], "-d"),                     # a missing value
            (["440", "-d", "100000", "-r", "48000"], "100000"),  # beyond what a WAVE file holds
            ([str(100 * k) for k in range(1, 22)], "2100"),      # a 21st tone
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = self.run_render("-o", out, *args)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                message = result.stderr.decode()
                self.assertEqual(message.count("\n"), 1, "one line")
                self.assertTrue(message.startswith("kalvo-render: "))
                self.assertIn(named, message)
                self.assertFalse(os.path.exists(out))
                self.assertEqual(os.listdir(self.dir.name), [], "no temporary file either")

    def test_a_failed_write_exits_1_and_keeps_the_old_file(self):
        out = self.path("old.wav")
        with open(out, "wb") as f:
            f.write(b"the old file")

        def full_disk():  # writes beyond 64 KiB fail, as on a full disk
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
        result = self.run_render("440", "-r", "48000", "-d", "2", "-o", out, preexec_fn=full_disk)
        self.assertEqual(result.returncode, 1)
        self.assertIn("old.wav", result.stderr.decode())
        self.assertIn("データの出力に失敗しました", result.stderr.decode())
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"the old file")
        self.assertEqual(os.listdir(self.dir.name), ["old.wav"])

        missing = self.run_render("440", "-o", self.path("no/such/folder.wav"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("出力ファイルを開けませんでした", missing.stderr.decode())

    def test_the_fade_is_a_raised_cosine_from_and_to_silence(self):
        for bits, zero, full in ((16, 0, 32767), (8, 128, 127)):
            with self.subTest(bits=bits):
                out = self.path(f"fade{bits}.wav")
                # 1000 Hz at 8000 Hz peaks at every eighth sample starting at 2,
                # where the unfaded sample is exactly full scale x Amp.
                result = self.run_render("1000", "-r", "8000", "-b", str(bits), "-d", "1", "-a", "1",
                                         "--fade", "100", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                _, _, x = samples_of(out)
                n, fade = len(x), 800
                self.assertEqual((x[0], x[-1]), (zero, zero))
                for k in list(range(2, fade, 8)) + list(range(n - 1 - 2, n - 1 - fade, -8)):
                    from_end = min(k, n - 1 - k)
                    gain = 0.5 * (1 - math.cos(math.pi * from_end / fade))
                    want = gain * full * math.sin(2 * math.pi * 1000 * k / 8000)
                    self.assertLessEqual(abs((x[k] - zero) - want), 1.0, f"sample {k}")
                # Between the fades the tone is untouched.
                self.assertEqual(x[fade + 2] - zero, full)
                self.assertEqual(x[n // 2 + 2] - zero, full)

    def test_info_agrees_with_the_file_read_back(self):
        out = self.path("info.wav")
        result = self.run_render("A4", "C#5:-6dB", "E5:50%", "-r", "44100", "-b", "16", "-d", "1.5", "-a", "0.7",
                                 "--info", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        lines = dict(line.split(": ", 1) for line in result.stdout.decode().splitlines())
        rate, bits, x = samples_of(out)
        peak = max(abs(v) for v in x) / 32768
        rms = math.sqrt(sum(v * v for v in x) / len(x)) / 32768
        self.assertEqual(lines["サンプリング周波数"], f"{rate} Hz")
        self.assertEqual(lines["量子化ビット数"], f"{bits} bit")
        self.assertEqual(lines["サンプル数"], str(len(x)))
        self.assertEqual(lines["継続時間"], "1.500 s")
        self.assertAlmostEqual(float(lines["ピーク"].split()[0]), 20 * math.log10(peak), delta=0.0006)
        self.assertAlmostEqual(float(lines["RMS"].split()[0]), 20 * math.log10(rms), delta=0.0006)
        self.assertAlmostEqual(float(lines["クレストファクタ"].split()[0]), peak / rms, delta=0.0006)
        self.assertEqual(lines["信号 1"], "440.000 Hz, 0.000 dB")
        self.assertEqual(lines["信号 2"], "554.365 Hz, -6.000 dB")
        self.assertEqual(lines["信号 3"], "659.255 Hz, -6.021 dB")

    def test_standard_output_carries_the_same_file(self):
        out = self.path("file.wav")
        args = ["220:1", "330:-3dB", "-r", "22050", "-b", "8", "-d", "0.7"]
        self.assertEqual(self.run_render(*args, "-o", out).returncode, 0)
        piped = self.run_render(*args, "-o", "-")
        self.assertEqual(piped.returncode, 0)
        with open(out, "rb") as f:
            self.assertEqual(piped.stdout, f.read())
        self.assertEqual(samples_of(piped.stdout), samples_of(out))
        # Read by sox from a pipe too.
        sox = subprocess.run(f"'{RENDER}' {' '.join(args)} -o - | sox -t wav - -t raw -e signed -b 16 -",
                             shell=True, capture_output=True, env=self.env)
        self.assertEqual(sox.returncode, 0, sox.stderr.decode())
        decoded = [int.from_bytes(sox.stdout[i:i + 2], "little", signed=True) for i in range(0, len(sox.stdout), 2)]
        self.assertEqual(decoded, [(u - 128) * 256 for u in samples_of(out)[2]])
        self.assertEqual(os.listdir(self.dir.name), ["file.wav"], "the temporary file is gone")

    def test_play_hands_the_device_every_sample(self):
        out = self.path("played.wav")
        received = self.path("received.raw")
        env = dict(self.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=received, SDL_DISKAUDIODELAY="0")
        result = self.run_render("440", "660:0.5", "-r", "11025", "-d", "0.5", "--play", "-o", out, env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(out, "rb") as f:
            data = f.read()[44:]
        with open(received, "rb") as f:
            heard = f.read()
        # A paused device is handed silence (SDL's disk driver writes it too): the sound
        # follows some zeros, whole, and only silence follows it.
        start = heard.find(data)
        self.assertGreaterEqual(start, 0, "every sample reached the device, in order")
        self.assertEqual(start % 2, 0)
        self.assertTrue(all(b == 0 for b in heard[:start]), "silence before the start")
        self.assertTrue(all(b == 0 for b in heard[start + len(data):]), "silence after the end")
        # Played alone, the temporary file goes afterwards.
        alone = self.run_render("440", "-d", "0.2", "--play", env=env)
        self.assertEqual(alone.returncode, 0, alone.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["played.wav", "received.raw"])

    def test_a_progress_bar_on_a_terminal_only(self):
        args = [RENDER, "440", "-r", "48000", "-d", "2", "-o", self.path("bar.wav")]
        env = dict(self.env, KALVO_RENDER_PROGRESS_AFTER_MS="0")  # no render here lasts the usual second
        piped = subprocess.run(args, capture_output=True, env=env)
        self.assertEqual((piped.returncode, piped.stderr), (0, b""), "nothing in a pipe")
        quiet = subprocess.run(args + ["--quiet", "--info"], capture_output=True, env=env)
        self.assertEqual((quiet.returncode, quiet.stdout, quiet.stderr), (0, b"", b""), "--quiet prints nothing")

        master, slave = pty.openpty()
        with subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave,
                              env=env) as process:
            os.close(slave)
            shown = b""
            while True:  # until the program has closed its end of the terminal
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            self.assertEqual(process.wait(timeout=60), 0)
        os.close(master)
        text = shown.decode()
        self.assertIn("書き出し中 [", text)
        self.assertIn("100%", text)
        self.assertTrue(text.endswith("\n"), "the line is finished")

    def test_help_and_version(self):
        help_text = self.run_render("--help")
        self.assertEqual(help_text.returncode, 0)
        self.assertIn("使い方: kalvo-render", help_text.stdout.decode())
        version = self.run_render("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^kalvo-render \d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
