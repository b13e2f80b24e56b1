#!/usr/bin/env python3
"""Screenshots of the program as a user sees it, for docs/: starts the built
program on the current X display (run it under xvfb-run), optionally fills
the first row, and writes PNG images of the windows asked for.

    xvfb-run -a -s "-screen 0 1280x800x24" python3 tools/screenshot.py $PWD/build/ui/kalvo docs/ [--zoom] [--dialogs] [--details] [--tone-view] [--presets] [--dark]

--tone-view: a harmonic series whose levels fall by 6 dB an octave, seen in the
small view as waveform and spectrum, and in the large view.
--presets: each menu of the menu bar open (menu-file.png, …), and the window
after each harmonic preset of the 合成 menu (preset-sawtooth.png, …).
--dark: the window once more, under a dark desktop palette (screenshot-dark.png):
GTK's dark Adwaita theme as Qt's GTK 3 platform theme hands it over, which needs
Debian's qt6-gtk-platformtheme.
"""
import contextlib
import glob
import os
import struct
import time
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ui"))
from desktop_user import (BUTTON_SAVETOFILE, EDIT_SIG01_AMP, EDIT_SIG01_FREQ, SAVE_QUESTION_TITLE, WINDOW_TITLE,  # noqa: E402
                          Desktop, enter_first_row, wait_for)
from Xlib import X  # noqa: E402


def write_png(path, width, height, bgrx, scale=1):
    rows = []
    for y in range(height):
        line = bgrx[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray()
        for x in range(width):
            b, g, r = line[4 * x], line[4 * x + 1], line[4 * x + 2]
            rgb += bytes((r, g, b)) * scale
        rows.extend([b"\0" + bytes(rgb)] * scale)
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width * scale, height * scale, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def grab(desktop, window, path, area=None, scale=1):
    """The window's client area (or area = (x, y, w, h) inside it) as a PNG."""
    desktop.display.sync()
    time.sleep(0.5)  # for the program to draw what it was just sent
    geometry = window.window.get_geometry()
    # An area is in the layout's client area, below the menu bar.
    x, y, w, h = (area[0], area[1] + window.client_top(), area[2], area[3]) if area else \
        (0, 0, geometry.width, geometry.height)
    image = window.window.get_image(x, y, w, h, X.ZPixmap, 0xffffffff)
    write_png(path, w, h, image.data, scale)


def tone_view(desktop, window, out):
    """Rows 1-8: 110 Hz and its harmonics at 1/k, through the harmonics command."""
    window.click(*EDIT_SIG01_FREQ)
    desktop.key("ctrl+a")
    desktop.type_text("110")
    desktop.key("Tab")
    window.click(282 + 38 + 30, 4 + 462 + 12)  # 高調波: rows 2-20 get the multiples
    for k in range(2, 9):
        window.click(EDIT_SIG01_AMP[0], EDIT_SIG01_AMP[1] + 20 * (k - 1))
        desktop.type_text(f"{1 / k:.4f}")
        desktop.key("Tab")
    window.click(300, 500)  # leave the rows
    view = (4, 412, 233, 112)
    grab(desktop, window, os.path.join(out, "tone-view-wave.png"))
    window.click(4 + 116, 412 + 56)  # a click shows the spectrum
    grab(desktop, window, os.path.join(out, "tone-view-lines.png"))
    grab(desktop, window, os.path.join(out, "tone-view-zoomed.png"), view, 2)
    window.click(4 + 116, 412 + 56)
    window.double_click(4 + 116, 412 + 56)
    large = desktop.find_titled("音の形 - 正弦波の合成")
    large.point_into()
    grab(desktop, large, os.path.join(out, "tone-view-large.png"))
    large.close()


# What a GNOME desktop with the dark style gives a Qt program.
DARK_DESKTOP = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}


PRESET_SETTINGS = """rate = 44100
[[signal]]
row = 1
frequency = 220.0
amplitude = 1.0
"""


def grab_screen(desktop, window, path, width, height):
    """The screen from the window's top left corner (the frame's menus included)."""
    desktop.display.sync()
    time.sleep(0.5)  # for the program to draw what it was just sent
    left, top = window.origin()
    top -= window.client_top()
    image = desktop.root.get_image(left, top, width, height, X.ZPixmap, 0xffffffff)
    write_png(path, width, height, image.data)


def open_menu(desktop, key):
    """Opens a menu of the menu bar by its access key and waits for its popup."""
    before = set(w.id for w in desktop.root.query_tree().children)
    desktop.key(f"alt+{key}")
    wait_for(lambda: [w for w in desktop.root.query_tree().children
                      if w.id not in before and w.get_attributes().map_state == X.IsViewable], 15, "the menu")


def menus_and_presets(kalvo, out):
    """Each menu open, and row 1 at 220 Hz (44100 Hz) after each harmonic preset of the 合成 menu."""
    with tempfile.TemporaryDirectory() as folder:
        settings = os.path.join(folder, "row1.kalvo")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(PRESET_SETTINGS)
        # Each menu in a program of its own: without a window manager nobody
        # gives the focus back once a popup has gone, so a second access key
        # would go nowhere.
        for key, name in (("f", "file"), ("e", "edit"), ("p", "play"), ("c", "synthesis"), ("h", "help")):
            with running(kalvo, arguments=[settings]) as (desktop, window, work):
                desktop.give_focus(window)
                open_menu(desktop, key)
                grab_screen(desktop, window, os.path.join(out, f"menu-{name}.png"), 420, 240)
                desktop.key("Escape")
        for key, name in (("s", "sawtooth"), ("q", "square"), ("t", "triangle")):
            with running(kalvo, arguments=[settings]) as (desktop, window, work):
                desktop.give_focus(window)
                open_menu(desktop, "c")
                desktop.key(key)
                grab(desktop, window, os.path.join(out, f"preset-{name}.png"))


@contextlib.contextmanager
def running(kalvo, desktop_settings=None, arguments=()):
    """The program started in a scratch folder, its window found: (desktop, window, folder)."""
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.update(desktop_settings or {})
    with tempfile.TemporaryDirectory() as work:
        program = subprocess.Popen([kalvo, *arguments], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desktop = Desktop()
        try:
            window = desktop.find_titled(WINDOW_TITLE)
            yield desktop, window, work
            window.close()
            program.wait(timeout=30)
        finally:
            if program.poll() is None:
                program.kill()
            desktop.close()


def main():
    kalvo, out = sys.argv[1], sys.argv[2]
    if "--dark" in sys.argv and not glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so"):
        sys.exit("--dark needs Qt's GTK 3 platform theme: apt-get install qt6-gtk-platformtheme")
    with running(kalvo) as (desktop, window, work):
        enter_first_row(window, "440", "1")
        window.click(300, 500)  # leave the row
        grab(desktop, window, os.path.join(out, "screenshot.png"))
        if "--zoom" in sys.argv:
            # Periods in the output settings.
            grab(desktop, window, os.path.join(out, "fields-zoomed.png"), (4, 240, 233, 129), 4)
        if "--details" in sys.argv:
            # Radio circles; mute boxes and bars; one thumb.
            grab(desktop, window, os.path.join(out, "radios-zoomed.png"), (4, 4, 177, 190), 3)
            grab(desktop, window, os.path.join(out, "rows-zoomed.png"), (600, 30, 178, 70), 4)
            grab(desktop, window, os.path.join(out, "bar-zoomed.png"), (84, 316, 150, 28), 6)
        if "--tone-view" in sys.argv:
            tone_view(desktop, window, out)
        if "--dialogs" in sys.argv:
            open(os.path.join(work, "tone.wav"), "wb").close()
            window.click(*BUTTON_SAVETOFILE)
            dialog = desktop.find_window(lambda t: t not in ("", WINDOW_TITLE, SAVE_QUESTION_TITLE),
                                         what="the save dialog")
            dialog.point_into()
            desktop.wait_for_focus(dialog)
            grab(desktop, dialog, os.path.join(out, "save-dialog.png"))
            desktop.type_text(os.path.join(work, "tone"))
            desktop.key("Return")
            question = desktop.find_titled(SAVE_QUESTION_TITLE)
            grab(desktop, question, os.path.join(out, "save-question.png"))
            desktop.key("Escape")  # no: the dialog comes back
            dialog = desktop.find_window(lambda t: t not in ("", WINDOW_TITLE, SAVE_QUESTION_TITLE),
                                         what="the save dialog again")
            desktop.wait_for_focus(dialog)
            desktop.key("Escape")
            desktop.wait_gone(dialog)
    if "--presets" in sys.argv:
        menus_and_presets(kalvo, out)
    if "--dark" in sys.argv:
        with running(kalvo, DARK_DESKTOP) as (desktop, window, work):
            enter_first_row(window, "440", "1")
            window.click(300, 500)
            grab(desktop, window, os.path.join(out, "screenshot-dark.png"))


if __name__ == "__main__":
    main()
