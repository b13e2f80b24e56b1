#!/usr/bin/env python3
"""Installs the build into a temporary prefix, as a packager would, and checks
the tree: the program, the menu entry, the AppStream description, the icons
at every size, the manual page and Debian's documentation files; the desktop
entry and the metainfo pass their validators.

    check_install.py BUILD_DIR
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv.pop(1)
APP_ID = "org.kalvo.Kalvo"
SIZES = [16, 32, 48, 64, 128, 256]


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = cls.tmp.name
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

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

    def test_metainfo(self):
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_icons_at_every_size(self):
        for size in SIZES:
            icon = self.path("share", "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
            self.assertEqual(png_size(icon), (size, size), icon)
        svg = self.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
        with open(svg, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("<svg", text)
        self.assertIn("<polyline", text)


if __name__ == "__main__":
    unittest.main()
