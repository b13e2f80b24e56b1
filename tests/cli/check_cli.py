#!/usr/bin/env python3
"""kalvo-render from the outside, as a script uses it: exit codes and messages
for bad input, values typed in full width, a failed write that keeps the old
file, the fade's envelope, --info against the file read back here, standard
output into a pipe, and --play on SDL's disk driver; its conduct in closed
pipes, full and closed standard output, on a terminal and under signals.

    check_cli.py KALVO_RENDER
"""
import errno
import math
import os
import pty
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import wave

RENDER = os.path.abspath(sys.argv.pop(1))
NOBODY = 65534
# Where ctest built the Japanese, American English and German locales.
LOCPATH = os.environ.get("KALVO_TEST_LOCPATH")


def wait_until(condition, what, seconds=60):
    """Polls condition until it holds; fails after the deadline."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        time.sleep(0.01)


def catches(pid, sig):
    """Whether the process has installed a handler for sig (its SigCgt mask)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (sig - 1) & 1 == 1
    except FileNotFoundError:
        pass
    return False


class Started(subprocess.Popen):
    """A process that is killed if a check fails before it ended, so that a
    program that hangs fails the test instead of holding it."""
    def __exit__(self, *exc):
        if self.poll() is None:
            self.kill()
        return super().__exit__(*exc)


def as_nobody_if_root():
    """Where file permissions must hold: root passes them all."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


_copies = []


def render_nobody_can_run():
    """The program, where nobody can start it: a build tree under a private
    folder (root's home, say) is closed to nobody, so root's runs as nobody use
    a copy in a folder open to all. The program needs nothing else of the tree
    (its catalogue is only looked for beside it, and these runs speak English)."""
    if os.geteuid() != 0:
        return RENDER
    if not _copies:
        folder = tempfile.TemporaryDirectory()
        os.chmod(folder.name, 0o755)
        copy = os.path.join(folder.name, "kalvo-render")
        shutil.copy2(RENDER, copy)
        os.chmod(copy, 0o755)
        _copies.append((folder, copy))
    return _copies[0][1]


def one_line(test, stderr):
    """The message as text, after checking it is one line of ours."""
    message = stderr.decode()
    test.assertEqual(message.count("\n"), 1, f"one line: {message!r}")
    test.assertTrue(message.startswith("kalvo-render: "), message)
    test.assertNotIn("SynSine", message, "no internal name")
    return message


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
        os.chmod(self.dir.name, 0o755)  # a test run as nobody reaches its files
        self.env = dict(os.environ, TMPDIR=self.dir.name, LC_ALL="C.UTF-8")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_render(self, *args, **kw):
        program = render_nobody_can_run() if kw.get("preexec_fn") is as_nobody_if_root else RENDER
        return subprocess.run([program, *args], capture_output=True, env=kw.pop("env", self.env), timeout=120, **kw)

    def left(self):
        """What is left in the private temporary folder."""
        return sorted(os.listdir(self.dir.name))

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
            (["440", "-b", "12"], "12"),
            (["440", "-d", "-1"], "-1"),
            (["440", "-d", "0"], "0"),
            (["440", "-d", "2wk"], "2wk"),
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

    def test_the_new_signals_options_are_refused_when_malformed_or_out_of_place(self):
        out = self.path("bad.wav")
        cases = [
            # (arguments, what the message must hold)
            (["-b", "f16", "440"], "'f16'"),
            (["-b", "64", "440"], "'64'"),
            (["-c", "0", "440"], "'0' (1 to 8)"),
            (["-c", "9", "440"], "'9' (1 to 8)"),
            (["--channels=2.5", "440"], "'2.5'"),
            (["saw", "440"], "invalid note: 'saw'"),                     # a kind without its colon
            (["sine:440"], "invalid note: 'sine:440'"),                  # no such kind
            (["saw:0"], "frequency of 0 or below: 'saw:0'"),
            (["-r", "8000", "square:4000"], "'square:4000' (below 4000 Hz)"),
            (["triangle:440:2"], "invalid level: 'triangle:440:2'"),
            (["sweep:440"], "a sweep needs two frequencies: 'sweep:440'"),
            (["sweep:440-"], "invalid frequency: 'sweep:440-'"),
            (["sweep:20-H4"], "invalid note: 'sweep:20-H4'"),
            (["-r", "48000", "sweep:20-24kHz"], "'sweep:20-24kHz' (below 24000 Hz)"),
            (["sweep:1e-4-1e-3"], "frequency of 0 or below: 'sweep:1e-4-1e-3'"),   # 1e-4 Hz, then 1e-3
            (["-r", "100", "sweep:1e-3-1e2"], "'sweep:1e-3-1e2' (below 50 Hz)"),   # 1e-3 Hz, then 100
            (["440@L"], "a placed tone needs two channels or more (-c 2): '440@L'"),
            (["-c", "2", "440@C"], "invalid placement: '440@C'"),
            (["-c", "2", "440@1.5"], "invalid placement: '440@1.5'"),
            (["-c", "2", "440@L@R"], "invalid placement: '440@L@R'"),
            (["-c", "2", "440@L:0.5"], "invalid placement: '440@L:0.5'"),   # the level comes before
            (["--sweep", "exp", "sweep:20-200"], "invalid sweep: 'exp' (lin or log)"),
            (["--sweep", "log", "440"], "--sweep needs a sweep among the tones"),
            (["-b", "f32", "--dither", "440"], "--dither is for integer samples"),
            (["--dither=1", "440"], "this option takes no value: '--dither=1'"),
            (["-d", "1:60", "440"], "invalid duration: '1:60'"),
            (["-d", "1:5", "440"], "invalid duration: '1:5'"),                # seconds take two digits
            (["-d", "1:60:00", "440"], "invalid duration: '1:60:00'"),
            (["-d", "-1:00", "440"], "invalid duration: '-1:00'"),
            (["-d", "1:00:00:00", "440"], "invalid duration: '1:00:00:00'"),
            (["-d", "0:00.0", "440"], "invalid duration: '0:00.0'"),
            (["-d", "0min", "440"], "invalid duration: '0min'"),
            (["-d", "1e400h", "440"], "invalid duration: '1e400h'"),
            (["--samples", "0", "440"], "invalid number of samples: '0'"),
            (["--samples", "1.5", "440"], "invalid number of samples: '1.5'"),
            (["--samples", "48000s", "440"], "invalid number of samples: '48000s'"),
            (["--samples", "100", "-d", "1", "440"], "-d and --samples both give the length"),
            (["--samples", "9999999999999999999", "-c", "8", "-b", "32", "440"],   # past 64-bit sizes
             "too large for a WAVE file: '9999999999999999999'"),
            (["--samples", "10000000000000000000", "440"], "invalid number of samples"),
            # RF64 holds more, but not the mix's count of samples (it used to abort).
            (["--samples", "4294967297", "-b", "8", "saw:440"],
             "too large for a WAVE file: '4294967297' (at most 4294967296 samples a channel)"),
            (["-d", "150h", "-r", "8000", "-c", "2", "440@L"], "too large for a WAVE file: '150h'"),
            (["saw:110", "--harmonics", "3"], "--harmonics takes the harmonics of a sine"),
            (["--play", "-b", "24", "440"], "--play plays 8 or 16 bits on one or two channels"),
            (["--play", "-c", "3", "440"], "--play plays 8 or 16 bits on one or two channels"),
            (["--info", "-c", "2", "440"], "--info measures 8 or 16 bits on one channel"),
            (["--info", "-b", "f32", "440"], "--info measures 8 or 16 bits on one channel"),
            ([str(100 * k) for k in range(1, 22)] + ["saw:50"], "at most 20 tones; the 21st: '2100'"),
            (["110", "--harmonics", "20", "sweep:20-40", "220"], "at most 20 harmonics and tones together: '220'"),
            # 192 million partials: refused before any of them is made.
            (["saw:0.001", "-r", "384000", "-d", "1"],
             "a waveform this low needs more than 64 MB of memory at 384000 Hz"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = self.run_render("-o", out, *args)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(named, one_line(self, result.stderr))
                self.assertEqual(self.left(), [], "nothing written")

    def test_waveforms_and_sweeps_are_not_counted_among_the_twenty_tones(self):
        # Twenty sines with as many waveforms and sweeps: the mix takes them all.
        sines = [str(100 * k) for k in range(1, 21)]
        others = ["saw:55", "square:A1", "triangle:A2:-6dB", "sweep:20-2kHz"] * 5
        result = self.run_render("-o", self.path("x.wav"), "-r", "8000", "-d", "0.1", "-q", *sines, *others)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with wave.open(self.path("x.wav"), "rb") as w:
            self.assertEqual((w.getframerate(), w.getnframes()), (8000, 800))

    def test_a_failed_write_is_one_line_with_the_path_and_the_reason(self):
        old = self.path("old.wav")
        with open(old, "wb") as f:
            f.write(b"the old file")
        locked = self.path("locked")
        os.mkdir(locked)
        os.chmod(locked, 0o555)

        def full_disk():  # writes beyond 64 KiB fail, as on a full disk
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
        long = ["-r", "48000", "-d", "2"]
        cases = [
            # (output, more arguments, preexec, the path named, the system's reason)
            (self.path("no/such/folder.wav"), [], None, "no/such/folder.wav", errno.ENOENT),
            (self.dir.name, [], None, self.dir.name, errno.EISDIR),
            (os.path.join(locked, "x.wav"), [], as_nobody_if_root, "locked/x.wav", errno.EACCES),
            ("/dev/full", [], None, "/dev/full", errno.ENOSPC),
            (old, long, full_disk, "old.wav", errno.EFBIG),
            (old, long + ["-q"], full_disk, "old.wav", errno.EFBIG),   # --quiet keeps errors
            # Standard output's sound goes through a temporary file first: its failure
            # names that file, and nothing reaches standard output.
            ("-", long, full_disk, os.path.join(self.dir.name, "kalvo-render-"), errno.EFBIG),
        ]
        for output, more, preexec, named, reason in cases:
            with self.subTest(output=output, more=more):
                result = self.run_render("440", *more, "-o", output, preexec_fn=preexec)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                message = one_line(self, result.stderr)
                self.assertIn(named, message)
                self.assertTrue(message.rstrip("\n").endswith(": " + os.strerror(reason)), message)
                self.assertEqual(result.stdout, b"")
                with open(old, "rb") as f:
                    self.assertEqual(f.read(), b"the old file", "the old file is kept")
                self.assertEqual(self.left(), ["locked", "old.wav"], "nothing else is left")

    def test_a_closed_pipe_ends_the_program_quietly_leaving_nothing(self):
        out = self.path("info.wav")
        cases = [
            # (arguments, bytes read before the reader goes; None: gone from the start)
            (["440", "-d", "5", "-o", "-"], 10),                 # kalvo-render ... -o - | head -c 10
            (["440", "-d", "5", "-o", "/dev/stdout"], 10),       # the pipe by its name
            (["440", "-o", "-"], None),
            (["440", "-o", out, "--info"], None),
            (["--help"], None),
            (["--version"], None),
        ]
        for args, read in cases:
            with self.subTest(args=args, read=read):
                reader, writer = os.pipe()
                if read is None:
                    os.close(reader)
                with Started([RENDER, *args], stdout=writer, stderr=subprocess.PIPE,
                                      env=self.env) as process:
                    os.close(writer)
                    if read is not None:
                        got = b""
                        while len(got) < read:
                            chunk = os.read(reader, read - len(got))
                            if not chunk:
                                break
                            got += chunk
                        self.assertEqual(got[:4], b"RIFF", "the sound came")
                        os.close(reader)
                    stderr = process.stderr.read()
                    self.assertEqual(process.wait(timeout=60), -signal.SIGPIPE, stderr)
                self.assertEqual(stderr, b"", "quietly")
                self.assertEqual(self.left(), ["info.wav"] if "--info" in args else [])
                if os.path.exists(out):
                    os.remove(out)

    def test_signals_end_the_program_after_its_cleanup(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for waiting in ("for the pipe to take the sound", "for a reader of the FIFO"):
                with self.subTest(signal=sig.name, waiting=waiting):
                    output = "-" if waiting.startswith("for the pipe") else fifo
                    # Standard output is a pipe nobody reads: the sound goes to a temporary
                    # file, then fills the pipe and waits.
                    with Started([RENDER, "440", "-r", "48000", "-d", "5", "-o", output],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env) as process:
                        wait_until(lambda: catches(process.pid, sig), "the handler is in place")
                        if output == "-":
                            wait_until(lambda: any(n.startswith("kalvo-render-") for n in self.left()),
                                       "the temporary file exists")
                        process.send_signal(sig)
                        self.assertEqual(process.wait(timeout=60), -sig, process.stderr.read())
                        self.assertEqual(process.stderr.read(), b"")
                    self.assertEqual(self.left(), ["fifo"], "the temporary file is gone")
        # While it plans: a sawtooth of 60 000 partials (0.4 Hz at 48 kHz, too low
        # for a table) and an hour of it. The plans are bounded, and the render's
        # first report ends it: 0.1 s from the signal as built for users, some
        # seconds under the sanitizers, which plan far slower (so the deadline).
        out = self.path("planned.wav")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name, waiting="while it plans"):
                with Started([RENDER, "saw:0.4", "-r", "48000", "-d", "1h", "-o", out],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env) as process:
                    wait_until(lambda: catches(process.pid, sig), "the handler is in place")
                    process.send_signal(sig)
                    self.assertEqual(process.wait(timeout=60), -sig, process.stderr.read())
                self.assertEqual(self.left(), ["fifo"], "no file, and no temporary one")

    def test_standard_output_that_is_closed_or_full_is_an_error(self):
        out = self.path("x.wav")
        for args in (["--help"], ["--version"], ["440", "--info", "-o", out], ["440", "-o", "-"]):
            for stdout, reason in (("closed", errno.EBADF), ("/dev/full", errno.ENOSPC)):
                with self.subTest(args=args, stdout=stdout):
                    if stdout == "closed":
                        result = subprocess.run([RENDER, *args], stderr=subprocess.PIPE, env=self.env,
                                                preexec_fn=lambda: os.close(1), timeout=60)
                    else:
                        with open(stdout, "wb") as full:
                            result = subprocess.run([RENDER, *args], stdout=full, stderr=subprocess.PIPE,
                                                    env=self.env, timeout=60)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    message = one_line(self, result.stderr)
                    self.assertTrue(message.rstrip("\n").endswith(": " + os.strerror(reason)), message)
                    self.assertEqual(self.left(), ["x.wav"] if "--info" in args else [])
                    if os.path.exists(out):
                        os.remove(out)
        # Nothing asked of standard output: nothing to fail.
        result = subprocess.run([RENDER, "440", "-o", out], stderr=subprocess.PIPE, env=self.env,
                                preexec_fn=lambda: os.close(1), timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(samples_of(out)[:2], (11025, 16))

    def test_info_for_every_output(self):
        out = self.path("info.wav")
        args = ["220", "330:0.5", "-r", "8000", "-b", "8", "-d", "0.25", "--info"]
        cases = [
            # (output, where the figures go)
            (out, "stdout"),
            ("/dev/null", "stdout"),
            ("-", "stderr"),            # standard output carries the sound
            ("/dev/stdout", "stderr"),  # the same, by name
        ]
        expected = None
        for output, figures in cases:
            with self.subTest(output=output):
                result = self.run_render(*args, "-o", output)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                text = (result.stdout if figures == "stdout" else result.stderr).decode()
                lines = dict(line.split(": ", 1) for line in text.splitlines())
                self.assertEqual(lines["Samples"], "2000")
                if expected is None:
                    expected = lines
                self.assertEqual(lines, expected, "the same figures whatever the output")
                if figures == "stderr":
                    self.assertEqual(samples_of(result.stdout), samples_of(out))
        self.assertEqual(self.left(), ["info.wav"])

    def test_no_wave_onto_a_terminal(self):
        master, slave = pty.openpty()
        try:
            for output in ("-", os.ttyname(slave)):
                with self.subTest(output=output):
                    result = subprocess.run([RENDER, "440", "-o", output], stdout=slave, stderr=subprocess.PIPE,
                                            env=self.env, timeout=60)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn("is a terminal", one_line(self, result.stderr))
                    os.set_blocking(master, False)
                    try:
                        shown = os.read(master, 4096)
                    except BlockingIOError:
                        shown = b""
                    self.assertEqual(shown, b"", "nothing reached the terminal")
                    self.assertEqual(self.left(), [])
        finally:
            os.close(master)
            os.close(slave)

    def test_only_wave_names_are_written(self):
        cases = [
            # (name, written)
            ("x.wav", True), ("x.WAV", True), ("x.wave", True), ("x.Wave", True),
            ("noextension", True), (".hidden", True), ("folder.d/noextension", True), ("/dev/null", True),
            ("x.mp3", False), ("x.flac", False), ("x.wav.mp3", False), ("x.", False), ("x.wavx", False),
            (".hidden.ogg", False),
        ]
        os.mkdir(self.path("folder.d"))
        for name, written in cases:
            with self.subTest(name=name):
                path = name if name.startswith("/") else self.path(name)
                result = self.run_render("440", "-d", "0.1", "-o", path)
                if written:
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    if path != "/dev/null":
                        self.assertEqual(samples_of(path)[:2], (11025, 16))
                        os.remove(path)
                else:
                    self.assertEqual(result.returncode, 2)
                    message = one_line(self, result.stderr)
                    self.assertIn(name, message)
                    self.assertIn(".wav", message, "names the formats written")
                    self.assertFalse(os.path.exists(path))
        self.assertEqual(self.left(), ["folder.d"])

    def test_arguments_are_shown_escaped_on_one_line(self):
        cases = [
            # (arguments, what the line shows)
            (["44\n0"], "'44\\n0'"),
            (["440\t"], "'440\\t'"),
            (["\x1b[31m440"], "'\\x1b[31m440'"),
            (["440:\r1"], "'440:\\r1'"),
            (["4\u009b40"], "'4\\xc2\\x9b40'"),           # a C1 control, as UTF-8
            (["44\udcff0"], "'44\\xff0'"),                   # a byte that is not UTF-8
            (["ラ4"], "'ラ4'"),                                 # UTF-8 is shown as it is
            (["４\udcff４０"], "'４\\xff４０'"),                # full width around a byte that is not UTF-8
            (["\udcef\udcbc４０"], "'\\xef\\xbc４０'"),          # a full-width form cut short
            (["440", "-o", "a\nb.mp3"], "'a\\nb.mp3'"),
            (["440", "--bo\ngus"], "'--bo\\ngus'"),
            (["440", "--fade\n"], "--fade\\n"),
        ]
        for args, shown in cases:
            with self.subTest(args=args):
                result = subprocess.run([RENDER, *(a.encode("utf-8", "surrogateescape") for a in args)],
                                        capture_output=True, env=self.env, cwd=self.dir.name, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertIn(shown, one_line(self, result.stderr))

    def test_full_width_values_read_as_their_ascii_forms(self):
        # As a Japanese input method types them: the same file as in ASCII ...
        same_file = [
            (["-r", "１１０２５", "-b", "８", "-d", "０．５", "４４０", "０．８８ｋＨｚ：５０％",
              "１３２０．２５Ｈｚ：－６ｄＢ"],
             ["-r", "11025", "-b", "8", "-d", "0.5", "440", "0.88kHz:50%", "1320.25Hz:-6dB"]),
            (["--rate=２２０５０", "-d", "３００ｍｓ", "-a", "−３ｄＢ", "--fade", "２０", "--just", "Ｃ＃５",
              "Ｂｂ３：０．３", "--harmonics", "４"],
             ["--rate=22050", "-d", "300ms", "-a", "-3dB", "--fade", "20", "--just", "C#5", "Bb3:0.3",
              "--harmonics", "4"]),
        ]
        for wide, ascii in same_file:
            with self.subTest(args=wide):
                files = []
                for name, args in (("wide.wav", wide), ("ascii.wav", ascii)):
                    result = self.run_render("-o", self.path(name), *args)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    with open(self.path(name), "rb") as f:
                        files.append(f.read())
                self.assertGreater(len(files[0]), 44)
                self.assertEqual(files[0], files[1], "byte for byte")
        # ... and what is no number in ASCII is none in full width: the same
        # message, quoting what was typed.
        refused = [
            # (full width, ASCII, the arguments around it)
            ("４４０ｋ", "440k", []),
            ("４４０　", "440 ", []),
            ("４４０：１５０％", "440:150%", []),
            ("Ｈ４", "H4", []),
            ("４４．１", "44.1", ["440", "-r"]),
            ("２ｗｋ", "2wk", ["440", "-d"]),
            ("−５", "-5", ["440", "--fade"]),
        ]
        for wide, ascii, before in refused:
            with self.subTest(value=wide):
                results = [self.run_render("-o", self.path("x.wav"), *before, value) for value in (wide, ascii)]
                for result in results:
                    self.assertEqual(result.returncode, 2, result.stderr.decode())
                messages = [one_line(self, result.stderr) for result in results]
                self.assertIn(f"'{wide}'", messages[0])
                self.assertEqual(messages[0], messages[1].replace(f"'{ascii}'", f"'{wide}'"))
                self.assertEqual(self.left(), ["ascii.wav", "wide.wav"], "nothing more written")

    def test_a_double_dash_ends_the_options(self):
        out = self.path("x.wav")
        for args, status, named in ((["--", "-440"], 2, "'-440'"),   # a tone, refused as a tone
                                    (["--", "--help"], 2, "'--help'"),
                                    (["-o", out, "--", "440"], 0, None)):
            with self.subTest(args=args):
                result = self.run_render(*args) if "-o" in args else self.run_render("-o", out, *args)
                self.assertEqual(result.returncode, status, result.stderr.decode())
                if named:
                    message = one_line(self, result.stderr)
                    self.assertIn(named, message)
                    self.assertIn("frequency", message, "a frequency, not an option")
                    self.assertNotIn("option", message)
        self.assertEqual(samples_of(out)[:2], (11025, 16))

    def test_frequency_hints_fit_the_frequency(self):
        cases = [
            # (tone, rate, hint)
            ("0", "11025", "0.001 Hz"),
            ("-0", "11025", "0.001 Hz"),
            ("-440", "11025", "0.001 Hz"),
            ("1e-320", "11025", "0.001 Hz"),       # rounds to 0 at the window's precision
            ("0.0004", "11025", "0.001 Hz"),
            ("0.0000001kHz", "11025", "0.001 Hz"),
            ("5512.5", "11025", "5512.5 Hz"),
            ("30000", "48000", "24000 Hz"),
        ]
        for tone, rate, hint in cases:
            with self.subTest(tone=tone):
                result = self.run_render("-r", rate, "-o", self.path("x.wav"), "--", tone)
                self.assertEqual(result.returncode, 2)
                message = one_line(self, result.stderr)
                self.assertIn(hint, message)
                self.assertIn(f"'{tone}'", message)

    def test_no_sound_device_is_one_line_of_ours(self):
        # ALSA without the device it is asked for, whatever the machine has (an empty
        # configuration defines no device at all): alsa-lib would print its own lines first.
        env = dict(self.env, SDL_AUDIODRIVER="alsa", AUDIODEV="kalvo_no_such_device", ALSA_CONFIG_PATH=os.devnull)
        result = self.run_render("440", "-d", "0.1", "--play", env=env)
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("ALSA lib", one_line(self, result.stderr))
        self.assertEqual(self.left(), [])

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
        self.assertEqual(lines["Sampling rate"], f"{rate} Hz")
        self.assertEqual(lines["Bits"], f"{bits} bit")
        self.assertEqual(lines["Samples"], str(len(x)))
        self.assertEqual(lines["Duration"], "1.500 s")
        self.assertAlmostEqual(float(lines["Peak"].split()[0]), 20 * math.log10(peak), delta=0.0006)
        self.assertAlmostEqual(float(lines["RMS"].split()[0]), 20 * math.log10(rms), delta=0.0006)
        self.assertAlmostEqual(float(lines["Crest factor"].split()[0]), peak / rms, delta=0.0006)
        self.assertEqual(lines["Tone 1"], "440.000 Hz, 0.000 dB")
        self.assertEqual(lines["Tone 2"], "554.365 Hz, -6.000 dB")
        self.assertEqual(lines["Tone 3"], "659.255 Hz, -6.021 dB")

    def test_levels_are_relative_and_the_sum_normalized(self):
        # One level alone says nothing: the sum is scaled to full scale either way.
        for args in (["110", "--harmonics", "12"], ["440"]):
            with self.subTest(args=args):
                plain, quieter = self.path("plain.wav"), self.path("quieter.wav")
                first = args[0]
                self.assertEqual(self.run_render(*args, "-o", plain).returncode, 0)
                self.assertEqual(self.run_render(first + ":-6dB", *args[1:], "-o", quieter).returncode, 0)
                with open(plain, "rb") as a, open(quieter, "rb") as b:
                    self.assertEqual(a.read(), b.read())
        # Between tones it does: the octave at a quarter of the fundamental's level.
        out = self.path("pair.wav")
        result = self.run_render("1000", "2000:-12.041dB", "-r", "8000", "-a", "1", "--info", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn("Levels: relative", result.stdout.decode())
        _, _, x = samples_of(out)
        peak = max(abs(v) for v in x)
        self.assertEqual(peak, 32767, "normalized to full scale")

    def test_absolute_levels_are_each_tones_own_peak(self):
        out = self.path("absolute.wav")
        # 2000 Hz at 8000 Hz is 0, 1, 0, -1, ...: each peak sample is the level
        # times full scale (32767), truncated.
        ratio_6db = 10 ** (-6 / 20)
        cases = [
            # (arguments, the peak sample, the first tone's level in dBFS)
            (["2000"], 32767, 0.0),                            # -a is 1 here unless given
            (["2000:0.5"], 16383, 20 * math.log10(0.5)),
            (["2000:-6dB"], int(ratio_6db * 32767), -6.0),
            (["-a", "0.5", "2000:0.5"], 8191, 20 * math.log10(0.25)),   # -a scales everything
            (["-a", "-6dB", "2000:-6dB"], int(ratio_6db * ratio_6db * 32767), -12.0),
            (["2000:25%", "2000:25%"], 16383, 20 * math.log10(0.25)),    # the sum, not each tone
            (["2000:0.5", "2000:0.5"], 32767, 20 * math.log10(0.5)),     # exactly full scale is allowed
        ]
        for args, peak, level in cases:
            with self.subTest(args=args):
                result = self.run_render("--absolute", *args, "-r", "8000", "-d", "0.01", "--info", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                _, _, x = samples_of(out)
                self.assertEqual(max(x), peak)
                self.assertEqual(min(x), -peak)
                lines = dict(line.split(": ", 1) for line in result.stdout.decode().splitlines())
                self.assertTrue(lines["Levels"].startswith("absolute"), lines)
                self.assertEqual(lines["Tone 1"], f"2000.000 Hz, {level:.3f} dBFS")

    def test_a_start_phase_in_degrees_shifts_the_tone(self):
        out = self.path("phase.wav")
        # 2000 Hz at 8000 Hz: four samples a cycle, 0, 1, 0, -1 at phase 0; a
        # quarter of a cycle on at 90 degrees, three quarters at -90.
        peak = 32767
        cases = [
            (["2000~0"], [0, peak, 0, -peak]),
            (["2000~90"], [peak, 0, -peak, 0]),
            (["2000:0.5~-90deg"], [-(peak // 2), 0, peak // 2, 0]),
            (["2000~450"], [peak, 0, -peak, 0]),   # a turn and a quarter
        ]
        # Through the window's engine (a duration) and through the mix (a count of samples).
        for length in (["-d", "0.001"], ["--samples", "8"]):
            for args, first in cases:
                with self.subTest(args=args, length=length):
                    result = self.run_render("--absolute", *args, "-r", "8000", *length, "-o", out)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    _, _, x = samples_of(out)
                    self.assertEqual(x[:4], first)
                    self.assertEqual(x[4:8], first)

    def test_phase_rules_lower_the_crest_factor_that_info_shows(self):
        out = self.path("multitone.wav")
        tones = [str(100 * k) for k in range(1, 21)]
        crests = {}
        for rule in ("zero", "schroeder", "newman", "low-crest"):
            result = self.run_render(*tones, "--phases", rule, "-r", "48000", "-d", "1", "--info", "-o", out)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            lines = dict(line.split(": ", 1) for line in result.stdout.decode().splitlines())
            crests[rule] = float(lines["Crest factor"].split()[0])
            # The figure is the file's, read back here.
            _, _, x = samples_of(out)
            rms = math.sqrt(sum(v * v for v in x) / len(x))
            self.assertAlmostEqual(crests[rule], max(abs(v) for v in x) / rms, places=2)
        self.assertAlmostEqual(crests["zero"], 4.69, places=2)
        self.assertLessEqual(crests["schroeder"], 2.0)
        self.assertLessEqual(crests["newman"], 2.0)
        self.assertLessEqual(crests["low-crest"], 1.6)
        # Under zero, the window's bytes: the same file as without the option.
        self.assertEqual(self.run_render(*tones, "--phases", "zero", "-r", "48000", "-d", "1", "-o", "-").stdout,
                         self.run_render(*tones, "-r", "48000", "-d", "1", "-o", "-").stdout)

    def test_absolute_refuses_a_sum_beyond_full_scale_with_its_peak(self):
        def peak_of(rate, seconds, tones):
            """The sum's largest magnitude, computed here sample by sample."""
            n = int(rate * seconds)
            return max(abs(sum(r * math.sin(2 * math.pi * f * k / rate) for f, r in tones)) for k in range(n))
        ratio_6db = 10 ** (-6 / 20)
        cases = [
            # (arguments, rate, duration, tones as rendered)
            (["2000:0.6", "2000:0.6"], 8000, 0.01, [(2000, 0.6), (2000, 0.6)]),
            (["-a", "0.9", "2000:0.6", "2000:0.6"], 8000, 0.01, [(2000, 0.54), (2000, 0.54)]),
            (["110:-6dB", "--harmonics", "12"], 11025, 0.5, [(110 * k, ratio_6db) for k in range(1, 13)]),
        ]
        out = self.path("never.wav")
        for args, rate, seconds, tones in cases:
            with self.subTest(args=args):
                result = self.run_render("--absolute", *args, "-r", str(rate), "-d", str(seconds), "-o", out)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                message = one_line(self, result.stderr)
                expected = 20 * math.log10(peak_of(rate, seconds, tones))
                shown = float(message.split("+", 1)[1].split(" dBFS")[0])
                self.assertAlmostEqual(shown, expected, delta=0.0006)
                self.assertEqual(self.left(), [], "nothing written")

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

    def test_no_progress_bar_in_a_pipe_or_when_quiet(self):
        # What the bar draws on a terminal is ProgressBarTest's.
        args = [RENDER, "440", "-r", "48000", "-d", "2", "-o", self.path("bar.wav")]
        piped = subprocess.run(args, capture_output=True, env=self.env)
        self.assertEqual((piped.returncode, piped.stderr), (0, b""), "nothing in a pipe")
        quiet = subprocess.run(args + ["--quiet", "--info"], capture_output=True, env=self.env)
        self.assertEqual((quiet.returncode, quiet.stdout, quiet.stderr), (0, b"", b""), "--quiet prints nothing")

    def test_messages_speak_the_locales_language(self):
        self.assertIsNotNone(LOCPATH, "run through ctest, which builds the locales")
        missing = self.path("no/such.wav")
        english = {
            "help": "Usage: kalvo-render [OPTION]... TONE...",
            "usage": "kalvo-render: frequency of 0 or below: '0' (0.001 Hz or more)\n",
            "write": f"kalvo-render: cannot write '{missing}': the file cannot be opened: ",
            "info": "Duration: 0.500 s",
        }
        japanese = {
            "help": "使い方: kalvo-render [オプション] 信号... ",
            "usage": "kalvo-render: 周波数が 0 以下です: '0'（0.001 Hz 以上）\n",
            "write": f"kalvo-render: '{missing}' に書き出せませんでした: 出力ファイルを開けませんでした: ",
            "info": "継続時間: 0.500 s",
        }
        cases = [
            # (locale variables, the texts)
            ({"LANG": "C"}, english),
            ({"LANG": "POSIX"}, english),
            ({"LANG": "C.UTF-8"}, english),
            ({"LANG": "en_US.UTF-8"}, english),
            ({"LANG": "de_DE.UTF-8"}, english),                  # a language without a catalogue
            ({"LANG": "ja_JP.UTF-8"}, japanese),
            ({"LANG": "C", "LC_ALL": "ja_JP.UTF-8"}, japanese),
            ({"LANG": "ja_JP.UTF-8", "LC_ALL": "C"}, english),   # LC_ALL decides
            ({"LANG": "ja_JP.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, english),
        ]
        base = {k: v for k, v in self.env.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
        for variables, texts in cases:
            with self.subTest(**variables):
                env = dict(base, LOCPATH=LOCPATH, **variables)
                help_text = self.run_render("--help", env=env)
                self.assertEqual(help_text.returncode, 0)
                self.assertEqual(help_text.stdout.decode().splitlines()[0], texts["help"])
                usage = self.run_render("-o", self.path("x.wav"), "--", "0", env=env)
                self.assertEqual((usage.returncode, usage.stderr.decode()), (2, texts["usage"]))
                write = self.run_render("440", "-o", missing, env=env)
                self.assertEqual(write.returncode, 1)
                self.assertTrue(write.stderr.decode().startswith(texts["write"]), write.stderr.decode())
                # Numbers keep their point in every locale, German included.
                info = self.run_render("440.5", "-d", "0.5", "--info", "-o", "/dev/null", env=env)
                self.assertEqual(info.returncode, 0, info.stderr.decode())
                self.assertIn(texts["info"], info.stdout.decode().splitlines())
                # The system's reason comes in the C library's words for the locale
                # (German has them); English locales get the English ones.
                german = any(value.startswith("de_DE") for value in variables.values())
                if texts is english and not german:
                    self.assertTrue(write.stderr.decode().endswith(": No such file or directory\n"))
                    for output in (help_text.stdout, usage.stderr, write.stderr, info.stdout):
                        self.assertTrue(output.isascii(), "no mojibake under an ASCII locale")

    def settings_file(self, name, text):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path

    def same_bytes(self, settings_args, command_args):
        """Renders both ways; the files, which must be equal, as bytes."""
        by_file, by_command = self.path("by_file.wav"), self.path("by_command.wav")
        result = self.run_render(*settings_args, "-o", by_file)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        result = self.run_render(*command_args, "-o", by_command)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(by_file, "rb") as a, open(by_command, "rb") as b:
            file_bytes = a.read()
            self.assertEqual(file_bytes, b.read())
        return file_bytes

    def test_a_settings_file_renders_as_its_command_line(self):
        row = "[[signal]]\nrow = {}\n"
        cases = [
            # (what, the file, the same sound as a command line, its rate, bits and samples)
            ("8 bits, kHz, percent and decibels, a muted row",
             'rate = 16000\nbits = 8\namplitude = 80\namplitude_unit = "%"\nduration = 250\nduration_unit = "ms"\n'
             + row.format(1) + 'frequency = 0.44\nfrequency_unit = "kHz"\namplitude = 50\namplitude_unit = "%"\n'
             + row.format(2) + 'frequency = 1320.25\namplitude = -6\namplitude_unit = "dB"\n'
             + row.format(3) + "frequency = 2000\namplitude = 1\nmute = true\n",
             ["-r", "16000", "-b", "8", "-a", "80%", "-d", "250ms", "0.44kHz:50%", "1320.25:-6dB"], (16000, 8, 4000)),
            ("notes tuned to A4 = 442 Hz, in both temperaments, one in kHz",
             "reference_a4 = 442\nduration = 0.3\n"
             + row.format(1) + 'note = "A4"\namplitude = 1\n'
             + row.format(2) + 'note = "A3"\ntemperament = "just"\nfrequency_unit = "kHz"\namplitude = 0.5\n',
             ["-d", "0.3", "442", "0.221kHz:0.5"], (11025, 16, 3307)),
            ("empty rows and a muted row between sounding ones",
             'amplitude = -3\namplitude_unit = "dB"\n'
             + row.format(1) + "frequency = 300\namplitude = 0.8\n"
             + row.format(4) + "frequency = 700\n"              # no amplitude: silent
             + row.format(5) + "frequency = 900\namplitude = 1\nmute = true\n"
             + row.format(7) + "amplitude = 1\n"                # no frequency: silent
             + row.format(9) + "frequency = 1100.0004\namplitude = 0.1234567\n",
             ["-a", "-3dB", "300:0.8", "1100:0.1234567"], (11025, 16, 5512)),
            ("every row empty: silence, as the window saves it",
             "rate = 8000\n" + row.format(3) + "mute = true\n",
             ["-r", "8000", "-a", "0", "1000"], (8000, 16, 4000)),
        ]
        for what, text, command, (rate, bits, samples) in cases:
            with self.subTest(what):
                path = self.settings_file("case.kalvo", text)
                sound = self.same_bytes(["--settings", path], command)
                # Read by others: Python's wave module and sox.
                self.assertEqual(samples_of(sound)[:2], (rate, bits))
                x = samples_of(sound)[2]
                self.assertEqual(len(x), samples)
                decoded = subprocess.run(["sox", "-t", "wav", self.path("by_file.wav"), "-t", "raw", "-e", "signed",
                                          "-b", "16", "-"], capture_output=True)
                self.assertEqual(decoded.returncode, 0, decoded.stderr.decode())
                samples = [int.from_bytes(decoded.stdout[i:i + 2], "little", signed=True)
                           for i in range(0, len(decoded.stdout), 2)]
                self.assertEqual(samples, [(v - 128) * 256 for v in x] if bits == 8 else x)
                if what.startswith("every row empty"):
                    self.assertEqual(set(x), {0})

    def test_options_override_the_settings_file(self):
        path = self.settings_file("base.kalvo",
                                  "rate = 22050\nbits = 16\namplitude = 0.5\nduration = 0.2\nreference_a4 = 415\n"
                                  "[[signal]]\nrow = 1\nfrequency = 500\namplitude = 1\n"
                                  "[[signal]]\nrow = 2\nfrequency = 10000\namplitude = 0.5\n")
        base = ["-r", "22050", "-a", "0.5", "-d", "0.2"]
        cases = [
            # (options beside the file, the same command line)
            ([], base + ["500", "10000:0.5"]),
            (["-r", "44100"], ["-r", "44100", "-a", "0.5", "-d", "0.2", "500", "10000:0.5"]),
            (["-b", "8"], base + ["-b", "8", "500", "10000:0.5"]),
            (["-d", "100ms"], ["-r", "22050", "-a", "0.5", "-d", "0.1", "500", "10000:0.5"]),
            (["-a", "-6dB"], ["-r", "22050", "-a", "-6dB", "-d", "0.2", "500", "10000:0.5"]),
            (["1000:0.25", "2000"], base + ["1000:0.25", "2000"]),     # tones replace the rows
            (["A4", "A5:0.5"], base + ["415", "830:0.5"]),             # notes at the file's A4
            (["300", "--harmonics", "3"], base + ["300", "600", "900"]),
            (["--absolute"], base + ["--absolute", "-a", "0.5", "500", "10000:0.5"]),  # the file's amplitude stays
        ]
        for options, command in cases:
            with self.subTest(options=options):
                self.same_bytes(["--settings", path, *options], command)

    def test_info_numbers_a_settings_files_tones_by_row(self):
        path = self.settings_file("rows.kalvo",
                                  "[[signal]]\nrow = 2\nfrequency = 440\namplitude = 1\n"
                                  "[[signal]]\nrow = 3\nfrequency = 660\namplitude = 1\nmute = true\n"
                                  "[[signal]]\nrow = 7\nfrequency = 880\namplitude = 0.5\n")
        result = self.run_render("--settings", path, "--info", "-o", os.devnull)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        tones = [line for line in result.stdout.decode().splitlines() if line.startswith("Tone")]
        self.assertEqual(tones, ["Tone 2: 440.000 Hz, 0.000 dB", "Tone 7: 880.000 Hz, -6.021 dB"])

    def test_a_malformed_settings_file_is_refused_with_the_windows_line(self):
        self.assertIsNotNone(LOCPATH, "run through ctest, which builds the locales")
        out = self.path("never.wav")
        cases = [
            # (the file's bytes, the message in English, and in the window's Japanese)
            ("rate = 8000\nbits = 16\nvolume = 1\n", "line 3: unknown key 'volume'", "3 行目: 不明なキー 'volume' です"),
            ("[[signal]]\nrow = 21\n", "line 2: 'row' must be from 1 to 20", "2 行目: 'row' は 1 から 20 までです"),
            ("[[signal]]\nrow = 1\nnote = \"H4\"\n", "line 3: invalid note 'H4' (for example A4, C#5, Bb3)",
             "3 行目: 音名 'H4' が不正です（例: A4、C#5、Bb3）"),
            ('amplitude_unit = "dB"\namplitude = 2\n', "line 2: 'amplitude' must be 0 or below",
             "2 行目: 'amplitude' は 0 以下です"),
            ("[[signal]]\nrow = 1\nnote = \"A4\"\nfrequency = 440\n",
             "line 4: a signal takes 'frequency' or 'note', not both",
             "4 行目: 一つの信号に 'frequency' と 'note' の両方は書けません"),
            ("", "no settings in the file", "設定が何も書かれていません"),
            (b"RIFF\x24\x00\x00\x00WAVEfmt ", "not a text file (binary, or not UTF-8)",
             "テキストファイルではありません（バイナリか UTF-8 以外）"),
            (b"# " + b"x" * (10 * 1024 * 1024) + b"\n", "the file is larger than 1 MB", "ファイルが 1 MB を超えています"),
        ]
        base = {k: v for k, v in self.env.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
        for text, english, japanese in cases:
            with self.subTest(english):
                path = self.settings_file("bad.kalvo", text)
                for locale, expected in (("C.UTF-8", f"settings file '{path}': {english}"),
                                         ("ja_JP.UTF-8", f"設定ファイル '{path}': {japanese}")):
                    result = self.run_render("--settings", path, "-o", out,
                                             env=dict(base, LOCPATH=LOCPATH, LC_ALL=locale))
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr.decode(), f"kalvo-render: {expected}\n")
                    self.assertFalse(os.path.exists(out))
        missing = self.run_render("--settings", self.path("missing.kalvo"), "-o", out)
        self.assertEqual(missing.returncode, 2)
        self.assertEqual(one_line(self, missing.stderr),
                         f"kalvo-render: settings file '{self.path('missing.kalvo')}': "
                         "the file cannot be read (No such file or directory)\n")

    def test_settings_the_window_cannot_save_are_refused(self):
        # A row at half the rate, even muted, as the window refuses to save such a set.
        path = self.settings_file("high.kalvo", "rate = 8000\n[[signal]]\nrow = 1\nfrequency = 440\namplitude = 1\n"
                                                "[[signal]]\nrow = 4\nfrequency = 4\nfrequency_unit = \"kHz\"\n"
                                                "amplitude = 1\nmute = true\n")
        result = self.run_render("--settings", path, "-o", self.path("x.wav"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(one_line(self, result.stderr),
                         f"kalvo-render: settings file '{path}': signal 4: "
                         "frequency at or above half the sampling rate (below 4000 Hz)\n")
        self.assertEqual(self.left(), ["high.kalvo"])
        self.same_bytes(["--settings", path, "-r", "8001"], ["-r", "8001", "440"])
        # A rate the window does not list: no sound of the window's (2^31 Hz
        # would write 4 GB for a second), unless -r says which rate to take.
        path = self.settings_file("rate.kalvo", "rate = 2147483647\n")
        result = self.run_render("--settings", path, "-o", self.path("x.wav"), "440")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(one_line(self, result.stderr),
                         f"kalvo-render: settings file '{path}': a sampling rate of 2147483647 Hz, which the window "
                         "does not offer (give -r to render at another rate)\n")
        self.assertFalse(os.path.exists(self.path("x.wav")))
        self.same_bytes(["--settings", path, "-r", "22050", "440"], ["-r", "22050", "440"])
        # A sound longer than a WAVE file holds, named as the file gives it.
        path = self.settings_file("long.kalvo", "rate = 48000\nduration = 100000\n")
        result = self.run_render("--settings", path, "-o", self.path("x.wav"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(one_line(self, result.stderr),
                         "kalvo-render: a duration or sampling rate too large for a WAVE file: '100000s'\n")

    def test_help_and_version(self):
        help_text = self.run_render("--help")
        self.assertEqual(help_text.returncode, 0)
        self.assertIn("Usage: kalvo-render", help_text.stdout.decode())
        version = self.run_render("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^kalvo-render \d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
