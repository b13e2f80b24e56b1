#!/usr/bin/env python3
"""Installs the build into ~/.local of a scratch home, as the README tells a
user to, and checks the tree: the program, the menu entry, the AppStream
description, the settings files' type (its databases built as a desktop
builds them) with its icon, the icons at every size, the manual pages,
Debian's documentation files and kalvo-render's bash completion; the desktop entry
and the metainfo pass their validators, and bash-completion finds the
completion where it looks.

    check_install.py BUILD_DIR
"""
import gzip
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = sys.argv.pop(1)
APP_ID = "org.kalvo.Kalvo"
SETTINGS_TYPE = "application/x-kalvo-settings"
SIZES = [16, 32, 48, 64, 128, 256]
# Names reserved for examples and tests (RFC 2606): an address there points nowhere.
RESERVED_DOMAINS = ("example.org", "example.com", "example.net", "example", "invalid", "test", "localhost")


def addresses_nowhere(text):
    hosts = re.findall(r"\b(?:https?|ftp)://([^/\s\"'<>:]+)", text)
    return [host for host in hosts
            if any(host == domain or host.endswith("." + domain) for domain in RESERVED_DOMAINS)]


def cached(name):
    """A setting of the build, as CMake's cache holds it."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    return ""


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def setUpModule():
    global scratch, home, prefix
    scratch = tempfile.TemporaryDirectory()
    home = os.path.join(scratch.name, "home")
    prefix = os.path.join(home, ".local")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)


def tearDownModule():
    scratch.cleanup()


class InstalledTree(unittest.TestCase):
    def path(self, *parts):
        return os.path.join(prefix, *parts)

    def test_program_and_documents(self):
        for program in ["kalvo", "kalvo-render"]:
            self.assertTrue(os.access(self.path("bin", program), os.X_OK), program)
        for doc in ["copyright", "changelog.Debian.gz"]:
            self.assertTrue(os.path.isfile(self.path("share", "doc", "kalvo", doc)), doc)
        for program in ["kalvo", "kalvo-render"]:
            manual = self.path("share", "man", "man1", program + ".1.gz")
            self.assertTrue(os.path.isfile(manual), manual)
            # As man shows it: no warning from the formatter.
            with gzip.open(manual, "rb") as f:
                source = f.read()
            text = subprocess.run("preconv | groff -man -Tutf8 -ww", shell=True, input=source,
                                  capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
            self.assertEqual(text.returncode, 0)
            self.assertEqual(text.stderr, b"", program)
            self.assertIn(program.upper().encode(), text.stdout)

    def test_programs_carry_no_comparison_code(self):
        # SLEEF's sines and the straightforward renderer are what the tests hold
        # the renderer against; the shipped programs neither contain nor load them.
        for program in ["kalvo", "kalvo-render"]:
            with open(self.path("bin", program), "rb") as f:
                contents = f.read().lower()
            for name in [b"sleef", b"direct_sines", b"renderreference"]:
                self.assertNotIn(name, contents, program)

    def test_desktop_entry(self):
        desktop = self.path("share", "applications", APP_ID + ".desktop")
        result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "no warnings either")
        with open(desktop, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        self.assertEqual(entry["Name"], "正弦波の合成")
        self.assertEqual(entry["Name[en]"], "Synthesize Sine")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Exec"].split()[0], "kalvo")
        self.assertTrue(os.path.exists(self.path("bin", entry["Exec"].split()[0])))
        self.assertIn("Audio", entry["Categories"].split(";"))
        # A settings file opened from a file manager comes as one file argument.
        self.assertEqual(entry["Exec"], "kalvo --menu %f")
        self.assertIn(SETTINGS_TYPE, entry["MimeType"].split(";"))

    def test_settings_file_type(self):
        package = self.path("share", "mime", "packages", APP_ID + ".xml")
        result = subprocess.run(["xmllint", "--noout", package], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        with tempfile.TemporaryDirectory() as scratch:
            # The databases a desktop builds from the installed files, built
            # here from copies: the type with its glob and parents, and the
            # menu entry that opens it.
            mime = os.path.join(scratch, "mime")
            os.makedirs(os.path.join(mime, "packages"))
            shutil.copy(package, os.path.join(mime, "packages"))
            result = subprocess.run(["update-mime-database", "-V", mime], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertNotIn("warning", result.stderr.lower(), result.stderr)
            with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
                self.assertIn(f"50:{SETTINGS_TYPE}:*.kalvo", f.read().splitlines())
            with open(os.path.join(mime, "subclasses"), encoding="utf-8") as f:
                parents = {line.split()[1] for line in f if line.split()[0] == SETTINGS_TYPE}
            self.assertEqual(parents, {"application/toml", "text/plain"})
            applications = os.path.join(scratch, "applications")
            shutil.copytree(self.path("share", "applications"), applications)
            result = subprocess.run(["update-desktop-database", applications], capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            with open(os.path.join(applications, "mimeinfo.cache"), encoding="utf-8") as f:
                self.assertIn(f"{SETTINGS_TYPE}={APP_ID}.desktop;", f.read().splitlines())
        # The type's icon is the program's, by the name the icon theme derives from the type.
        icon = SETTINGS_TYPE.replace("/", "-")
        for size in SIZES:
            self.assertEqual(png_size(self.path("share", "icons", "hicolor", f"{size}x{size}", "mimetypes",
                                                icon + ".png")), (size, size))
        with open(self.path("share", "icons", "hicolor", "scalable", "mimetypes", icon + ".svg"), "rb") as mime_svg, \
             open(self.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"), "rb") as app_svg:
            self.assertEqual(mime_svg.read(), app_svg.read())

    def test_metainfo(self):
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        # As a user runs it: the validator fetches every address it names.
        result = subprocess.run(["appstreamcli", "validate", metainfo], capture_output=True, text=True)
        report = result.stdout + result.stderr
        blocking = re.findall(r"^[EW]: [^:]+:[^:]*: (\S+)", result.stdout, re.M)
        # AppStream 1.0 (Debian 13) asks for a homepage, which the project does
        # not have yet (0.16, Debian 12, does not ask): the one warning allowed
        # while none is configured.
        excused = not cached("KALVO_HOMEPAGE") and "url-homepage-missing" in blocking
        if excused:
            blocking.remove("url-homepage-missing")
            print("No homepage configured; this AppStream warns: url-homepage-missing")
        self.assertEqual(blocking, [], report)
        if not excused:
            self.assertEqual(result.returncode, 0, report)

    def test_no_address_points_nowhere(self):
        for folder, _, names in os.walk(prefix):
            for name in names:
                path = os.path.join(folder, name)
                with (gzip.open if name.endswith(".gz") else open)(path, "rb") as f:
                    text = f.read().decode("utf-8", "replace")
                self.assertEqual(addresses_nowhere(text), [], path)

    def test_icons_at_every_size(self):
        for size in SIZES:
            icon = self.path("share", "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
            self.assertEqual(png_size(icon), (size, size), icon)
        svg = self.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
        with open(svg, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("<svg", text)
        self.assertIn("<polyline", text)


# Completes the last word of a command line as bash does: bash-completion's
# own loader finds the completion under the scratch home's ~/.local, and the
# function it registers fills COMPREPLY from COMP_WORDS and COMP_CWORD.
COMPLETE = r"""
source /usr/share/bash-completion/bash_completion
if declare -F _comp_load >/dev/null; then _comp_load kalvo-render; else __load_completion kalvo-render; fi || exit 3
spec=$(complete -p kalvo-render) || exit 4
function=${spec#*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$function" kalvo-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""

NOTES = [f"{accidental}{octave}" for accidental in ["", "#", "b"] for octave in range(9)]

# The words as bash splits them (= and : break words by default, and right
# after a break the word is the break itself), what it must offer, and the
# arguments, {} the reply, that show kalvo-render takes every reply.
COMPLETIONS = [
    ("an option", ["--ra"], ["--rate"], None),
    ("a rate", ["-r", "44"], ["44100"], ["-r", "{}", "440"]),
    ("every rate of the window", ["--rate", "="],
     ["11025", "16000", "22050", "32000", "44100", "48000", "8000"], ["--rate={}", "440"]),
    ("a rate after =", ["--rate", "=", "2"], ["22050"], ["--rate={}", "440"]),
    ("a rate where = breaks no word", ["--rate=8"], ["--rate=8000"], ["{}", "440"]),
    ("the depths", ["-b", ""], ["16", "24", "32", "8", "f32"], ["-b", "{}", "440"]),
    ("the channels", ["-c", ""], [str(n) for n in range(1, 9)], ["-c", "{}", "440"]),
    ("a duration's units", ["-d", "0.02"], ["0.02h", "0.02min", "0.02ms", "0.02s"], ["-d", "{}", "440"]),
    ("a unit begun in another case", ["-d", "0.5M"], ["0.5min", "0.5ms"], ["-d", "{}", "440"]),
    ("the sweep laws", ["--sweep", ""], ["lin", "log"], ["--sweep", "{}", "sweep:20-2000"]),
    ("the phase rules", ["--phases", ""], ["low-crest", "newman", "schroeder", "zero"], ["--phases", "{}", "440", "550"]),
    ("the kinds of tone", ["s"], ["saw:", "square:", "sweep:"], None),
    ("a noise", ["br"], ["brown"], ["{}"]),
    ("a noise's level", ["pink", ":", "-2"], ["-2dB"], ["pink:{}"]),
    ("a waveform's frequency", ["saw", ":", "1k"], ["1kHz"], ["saw:{}"]),
    ("a waveform's level", ["saw", ":", "110", ":", "-6"], ["-6dB"], ["saw:110:{}"]),
    ("placements", ["-c", "2", "440", "@", ""], ["L", "R"], ["-c", "2", "440@{}"]),
    ("a positive amplitude", ["-a", "80"], ["80%"], ["-a", "{}", "440"]),
    ("a zero amplitude", ["-a", "0"], ["0%", "0dB"], ["-a", "{}", "440"]),
    ("a negative amplitude", ["--amplitude", "-2"], ["-2dB"], ["-a", "{}", "440"]),
    ("a frequency's units", ["0.44"], ["0.44Hz", "0.44kHz"], ["{}"]),
    ("a unit begun", ["1k"], ["1kHz"], ["{}"]),
    ("sharp notes", ["C#"], sorted(f"C#{octave}" for octave in range(9)), ["{}"]),
    ("flat notes", ["A4", "Bb"], sorted(f"Bb{octave}" for octave in range(9)), ["A4", "{}"]),
    ("a letter as typed", ["g"], sorted("g" + note for note in NOTES), ["{}"]),
    ("a whole note", ["A4"], ["A4"], ["{}"]),
    ("no such note", ["H"], [], None),
    ("a level in decibels", ["440", ":", "-6"], ["-6dB"], ["440:{}"]),
    ("a level in percent", ["440", ":", "5"], ["5%"], ["440:{}"]),
    ("a level where : breaks no word", ["A4:5"], ["A4:5%"], ["{}"]),
    ("nothing typed after the colon", ["440", ":"], [], None),
    ("harmonics", ["110", "--harmonics", "1"], [str(n) for n in range(10, 20)], ["110", "--harmonics", "{}"]),
    ("a fade's milliseconds", ["--fade", "2"], [], None),
    ("files", ["-o", "to"], ["tone one.wav", "tone.wav"], None),
    ("settings files and folders", ["--settings", "ch"], ["chord.kalvo", "chords"], None),
    ("settings files after =", ["--settings", "=", "ch"], ["chord.kalvo", "chords"], None),
]


class BashCompletion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = os.path.join(prefix, "bin", "kalvo-render")
        # Files for -o to offer, one with a space in its name.
        cls.folder = os.path.join(scratch.name, "work")
        os.mkdir(cls.folder)
        for name in ["tone.wav", "tone one.wav", "other.wav", "chord.kalvo", "chord.txt"]:
            open(os.path.join(cls.folder, name), "wb").close()
        os.mkdir(os.path.join(cls.folder, "chords"))

    def complete(self, words):
        # A home as a user's, with nothing set that points bash-completion elsewhere.
        env = {"PATH": os.environ["PATH"], "HOME": home, "LC_ALL": "C.UTF-8"}
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", COMPLETE, "bash", "kalvo-render", *words],
                                capture_output=True, text=True, env=env, cwd=self.folder, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(line for line in result.stdout.split("\n") if line)

    def accepts(self, arguments):
        result = subprocess.run([self.program, "-r", "48000", "-d", "0.01", "-o", "-", *arguments],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
        return result.returncode == 0, result.stderr

    def test_installed_where_bash_completion_looks(self):
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "bash-completion", "completions",
                                                    "kalvo-render")))

    def test_completions(self):
        for what, words, expected, accepted_as in COMPLETIONS:
            with self.subTest(what, words=words):
                replies = self.complete(words)
                self.assertEqual(replies, sorted(expected))
                for reply in replies if accepted_as else []:
                    ok, errors = self.accepts([part.replace("{}", reply) for part in accepted_as])
                    self.assertTrue(ok, f"kalvo-render refuses {reply}: {errors}")

    def test_options_are_those_of_the_help(self):
        help_text = subprocess.run([self.program, "--help"], capture_output=True, text=True, check=True).stdout
        options = re.findall(r"^\s+(?:(-\w), )?\s*(--[\w-]+)", help_text, re.M)
        documented = sorted(name for pair in options for name in pair if name)
        self.assertGreater(len(documented), 10, help_text)
        self.assertEqual(self.complete(["440", "-"]), documented)

    def type_into_bash(self, keys, expected, deadline=30):
        """What an interactive bash shows once keys are typed, as soon as it
        shows expected or when the deadline passes."""
        env = {"PATH": os.environ["PATH"], "HOME": home, "TERM": "dumb", "INPUTRC": "/dev/null",
               "LC_ALL": "C.UTF-8"}
        child, terminal = pty.fork()
        if child == 0:
            os.chdir(self.folder)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        shown = b""

        def read_until(text):
            nonlocal shown
            end = time.monotonic() + deadline
            while text not in shown and time.monotonic() < end:
                if select.select([terminal], [], [], 0.1)[0]:
                    try:
                        shown += os.read(terminal, 4096)
                    except OSError:
                        break
            return text in shown

        try:
            os.write(terminal, b"source /usr/share/bash-completion/bash_completion; PS1='$ '; echo READY\n")
            self.assertTrue(read_until(b"READY\r\n$ "), shown)
            shown = b""
            os.write(terminal, keys.encode())
            read_until(expected.encode())
            return shown.decode("utf-8", "replace")
        finally:
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            os.close(terminal)

    def test_typed_in_an_interactive_bash(self):
        # Readline itself: where = and : break words, what a reply replaces;
        # bash-completion loads the completion the first time it is asked.
        for typed, expected in [
            ("kalvo-render --rate=44\t", "kalvo-render --rate=44100 "),
            ("kalvo-render 440:-6\t", "kalvo-render 440:-6dB "),
            ("kalvo-render -d 500ms\t", "kalvo-render -d 500ms "),
            ("kalvo-render -d 2mi\t", "kalvo-render -d 2min "),
            ("kalvo-render C#\t\t", "C#8"),  # nine notes: a second tab lists them
        ]:
            with self.subTest(typed):
                self.assertIn(expected, self.type_into_bash(typed, expected))

    def test_every_note_is_one_kalvo_render_takes(self):
        # Whatever a letter completes to is taken (B's list holds the noise brown too).
        notes = [note for letter in "ABCDEFG" for note in self.complete([letter])]
        self.assertEqual(len(notes), 7 * 27 + 1)
        for start in range(0, len(notes), 20):
            ok, errors = self.accepts(notes[start:start + 20])
            self.assertTrue(ok, f"{notes[start:start + 20]}: {errors}")


if __name__ == "__main__":
    unittest.main()
