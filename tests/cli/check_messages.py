#!/usr/bin/env python3
"""kalvo-render's texts in both languages: every message of the sources has
its Japanese in the catalogue (and the catalogue nothing else), the player's
Japanese sentences that the command translates are the player's own, the
settings files' messages are in the catalogue in the window's Japanese, and both
manual pages, formatted as man shows them, tell every option that --help
tells in their language.

    check_messages.py SOURCE_DIR KALVO_RENDER
"""
import gettext
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1)
RENDER = os.path.abspath(sys.argv.pop(1))
LOCPATH = os.environ.get("KALVO_TEST_LOCPATH")
CATALOGUE = os.path.join(SOURCE, "po", "ja.po")
MANUALS = {"C.UTF-8": os.path.join(SOURCE, "packaging", "kalvo-render.1"),
           "ja_JP.UTF-8": os.path.join(SOURCE, "packaging", "kalvo-render.ja.1")}


def gettext_tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def help_in(locale):
    env = dict(os.environ, LOCPATH=LOCPATH or "", LC_ALL=locale)
    result = subprocess.run([RENDER, "--help"], capture_output=True, env=env, check=True)
    return result.stdout.decode()


# groff 1.23 (Debian 13) sets a "-" of the source as a hyphen or a minus sign
# in UTF-8 output; groff 1.22 (Debian 12) as the ASCII hyphen-minus.
DASHES = {0x2010: "-", 0x2011: "-", 0x2212: "-"}


def options_of(text):
    """The options a text names: -x and --name, and the bare --."""
    text = text.translate(DASHES)
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|--(?=\s))", text))


def option_lines(help_text):
    """The options the help lists, in its order: the first words of the lines
    of its options section ("-r, --rate", "--play", "--")."""
    section = help_text.split("\n\n")[3]
    return [m.group(1) for m in re.finditer(r"^ {2,6}(-\w, --[\w-]+|--[\w-]*)", section, re.M)]


def formatted(page, locale, wide=False):
    """The page as man formats it for the locale, and the formatter's
    warnings; wide, with long lines and no hyphenation, for reading words."""
    options = ["-mja"] if locale.startswith("ja") else []
    if wide:
        options += ["-rLL=300n", "-rHY=0"]
    with open(page, "rb") as f:
        source = f.read()
    result = subprocess.run(["sh", "-c", f"preconv | groff {' '.join(options)} -man -Tutf8 -ww | col -b"],
                            input=source, capture_output=True,
                            # groff 1.23 marks bold with escape sequences, which col -b keeps;
                            # overstriking, as groff 1.22 does, is what col -b takes away.
                            env=dict(os.environ, LC_ALL="C.UTF-8", GROFF_NO_SGR="1"))
    return result.stdout.decode(), result.stderr.decode()


class Catalogue(unittest.TestCase):
    def test_every_message_has_its_japanese_and_no_other_is_kept(self):
        # The settings files' messages and the render's failures are the command's too.
        sources = sorted(os.path.join(SOURCE, folder, name) for folder, suffixes in [("cli", (".cpp",)),
                                                                                   ("settings", (".cpp", ".h")),
                                                                                   ("model", (".cpp",))]
                         for name in os.listdir(os.path.join(SOURCE, folder)) if name.endswith(suffixes))
        with tempfile.TemporaryDirectory() as scratch:
            template = os.path.join(scratch, "kalvo-render.pot")
            extracted = gettext_tool("xgettext", "--from-code=UTF-8", "-k_", "-kN_", "--language=C++",
                                     "--no-location", "-o", template, *sources)
            self.assertEqual(extracted.returncode, 0, extracted.stderr)
            # Each message of the sources is in the catalogue ...
            forward = gettext_tool("msgcmp", CATALOGUE, template)
            self.assertEqual(forward.returncode, 0, forward.stderr)
            # ... and each of the catalogue is in the sources.
            backward = gettext_tool("msgcmp", "--use-untranslated", template, CATALOGUE)
            self.assertEqual(backward.returncode, 0, backward.stderr)
        compiled = gettext_tool("msgfmt", "--check", "--statistics", "-o", os.devnull, CATALOGUE)
        self.assertEqual(compiled.returncode, 0, compiled.stderr)
        self.assertRegex(compiled.stderr.strip(), r"^\d+ translated messages\.$", "none fuzzy or untranslated")

    def test_the_players_sentences_are_the_players(self):
        with open(os.path.join(SOURCE, "cli", "main.cpp"), encoding="utf-8") as f:
            translated = set(re.findall(r'\{"([^"]*。)", N_\(', f.read()))
        said = set()
        audio = os.path.join(SOURCE, "audio")
        for name in os.listdir(audio):
            if name.endswith(".cpp"):
                with open(os.path.join(audio, name), encoding="utf-8") as f:
                    said |= set(re.findall(r'failure = \{"([^"]*)"', f.read()))
        self.assertTrue(said, "the player's sentences were found")
        self.assertEqual(translated, said)


    def test_the_settings_and_render_messages_are_the_windows_japanese(self):
        # The settings library and the render's failures are worded in the
        # window's Japanese too; under a Japanese locale kalvo-render must say
        # the same, except where the window names an internal array.
        pairs = []
        for path in [("settings", "SettingsWording.h"), ("model", "RenderFailures.cpp")]:
            with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
                found = re.findall(r'N_\("((?:[^"\\]|\\.)*)"\),\s*"((?:[^"\\]|\\.)*)"\}', f.read())
            self.assertTrue(found, path)
            pairs += found
        self.assertGreater(len(pairs), 25)
        pairs = [(english, japanese) for english, japanese in pairs if "Map" not in japanese]
        with tempfile.TemporaryDirectory() as scratch:
            compiled = os.path.join(scratch, "ja.mo")
            self.assertEqual(gettext_tool("msgfmt", "-o", compiled, CATALOGUE).returncode, 0)
            with open(compiled, "rb") as f:
                catalogue = gettext.GNUTranslations(f)
        def unescaped(text):
            return text.replace('\\"', '"')
        for english, japanese in pairs:
            self.assertEqual(catalogue.gettext(unescaped(english)), unescaped(japanese))


class Manuals(unittest.TestCase):
    def test_each_manual_tells_every_option_of_its_help(self):
        self.assertIsNotNone(LOCPATH, "run through ctest, which builds the locales")
        listed = option_lines(help_in("C.UTF-8"))
        self.assertEqual(len(listed), 22, listed)
        for locale, page in MANUALS.items():
            with self.subTest(locale=locale):
                _, warnings = formatted(page, locale)
                self.assertEqual(warnings, "", "no warning from the formatter")
                shown = help_in(locale)
                self.assertEqual(shown.isascii(), not locale.startswith("ja"), "the help in the locale's language")
                self.assertEqual(option_lines(shown), listed, "the same options in the same order")
                manual = options_of(formatted(page, locale, wide=True)[0])
                named = [o for line in listed for o in line.split(", ")]
                self.assertEqual([o for o in named if o not in manual], [], "options the manual omits")

    def test_both_manuals_tell_the_same_options(self):
        found = {locale: options_of(formatted(page, locale, wide=True)[0]) for locale, page in MANUALS.items()}
        self.assertEqual(found["C.UTF-8"], found["ja_JP.UTF-8"])


if __name__ == "__main__":
    unittest.main()
