#!/usr/bin/env python3
"""Makes the Debian package as the README tells (cpack -G DEB), into a
scratch folder, and checks it: unpacked into a scratch root it holds the
programs, the menu entry, the metainfo, the settings files' type, the icons
(the program's and its files'), the manual pages, the bash completion and
Debian's documents under /usr; its dependencies are
installed here, where the program was built and tested; the packed
kalvo-render runs; lintian, pedantic, finds nothing but the initial upload's
missing bug report (the tags are listed).

    check_package.py BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)
APP_ID = "org.kalvo.Kalvo"

EXPECTED_FILES = [
    "usr/bin/kalvo",
    "usr/bin/kalvo-render",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/mime/packages/{APP_ID}.xml",
    "usr/share/icons/hicolor/scalable/mimetypes/application-x-kalvo-settings.svg",
    *[f"usr/share/icons/hicolor/{size}x{size}/mimetypes/application-x-kalvo-settings.png"
      for size in [16, 32, 48, 64, 128, 256]],
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    *[f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in [16, 32, 48, 64, 128, 256]],
    "usr/share/man/man1/kalvo.1.gz",
    "usr/share/man/man1/kalvo-render.1.gz",
    "usr/share/bash-completion/completions/kalvo-render",
    "usr/share/doc/kalvo/copyright",
    "usr/share/doc/kalvo/changelog.Debian.gz",
]


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **options)


def installed_version(package):
    result = run("dpkg-query", "-W", "-f=${Status} ${Version}", package)
    status = result.stdout.split()
    return status[3] if result.returncode == 0 and status[:3] == ["install", "ok", "installed"] else None


def satisfied(alternative):
    """Whether one 'name (op version)' of a Depends field is installed here."""
    match = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]+)(?::any)?\s*(?:\((<<|<=|=|>=|>>)\s*(\S+)\))?\s*", alternative)
    assert match, alternative
    name, relation, version = match.groups()
    have = installed_version(name)
    if have is None:
        return False
    relation_names = {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}
    return relation is None or run("dpkg", "--compare-versions", have, relation_names[relation], version).returncode == 0


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = os.path.join(cls.tmp.name, "out")
        made = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"one package expected in {out}: {debs}")
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_name_as_the_readme_gives_it(self):
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.field("Package"), "kalvo")
        self.assertEqual(os.path.basename(self.deb), f"kalvo_{self.field('Version')}_{architecture}.deb")
        self.assertEqual(self.field("Architecture"), architecture)

    def test_files(self):
        for path in EXPECTED_FILES:
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        for program in ["kalvo", "kalvo-render"]:
            self.assertTrue(os.access(os.path.join(self.root, "usr", "bin", program), os.X_OK), program)
        # Everything under /usr, as a Debian package installs it.
        top = sorted(os.listdir(self.root))
        self.assertEqual(top, ["usr"])

    def test_dependencies_are_what_this_machine_has(self):
        depends = self.field("Depends")
        names = re.findall(r"(?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+)", depends)
        # The libraries dpkg-shlibdeps found, and what is loaded by name.
        for needed in ["libc6", "libqt6widgets6", "libsdl2-2.0-0", "qt6-qpa-plugins", "qt6-translations-l10n"]:
            self.assertIn(needed, names, depends)
        for group in depends.split(","):
            self.assertTrue(any(satisfied(alternative) for alternative in group.split("|")),
                            f"not installed here: {group.strip()}")

    def test_packed_program_runs(self):
        program = os.path.join(self.root, "usr", "bin", "kalvo-render")
        version = run(program, "--version")
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertIn(self.field("Version").split("-")[0], version.stdout)
        tone = subprocess.run([program, "A4", "-d", "0.1", "-o", "-"], capture_output=True, timeout=60)
        self.assertEqual(tone.returncode, 0, tone.stderr)
        self.assertEqual(tone.stdout[:4], b"RIFF")
        self.assertEqual(len(tone.stdout), 44 + 1102 * 2, "0.1 s at 11025 Hz, 16 bits")

    def test_lintian_finds_nothing_but_the_first_upload(self):
        # Every tag down to the pedantic and informational ones (the hardening
        # of the programs among them); an initial upload closes no bug report,
        # which only a real upload to Debian would. Lintian warns when run as
        # root, which CI is; the tags are what counts.
        result = run("lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", self.deb)
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPXCNO]: ", line)]
        print("lintian:", *(tags or ["no tags"]), sep="\n  ")
        others = [line for line in tags if " initial-upload-closes-no-bugs " not in line]
        if any(" appstream-metadata-validation-failed " in line for line in others):
            # Newer appstreamcli (Debian 13's) warns of a metainfo without a
            # web page; this project has none to name (KALVO_HOMEPAGE), and
            # invents none. Anything else its validation finds still fails.
            problems = self.appstream_problems()
            if problems == ["url-homepage-missing"] and not self.field("Homepage"):
                others = [line for line in others if " appstream-metadata-validation-failed " not in line]
            else:
                self.fail(f"appstreamcli finds: {problems}")
        self.assertEqual(others, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def appstream_problems(self):
        """The errors and warnings appstreamcli finds in the unpacked package (what fails its validation)."""
        result = run("appstreamcli", "validate-tree", "--no-color", self.root)
        return sorted(set(re.findall(r"^\s*[EW]: [^:]+:[^:]*: ([a-z0-9-]+)", result.stdout, re.MULTILINE)))


if __name__ == "__main__":
    unittest.main()
