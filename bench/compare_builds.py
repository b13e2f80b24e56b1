#!/usr/bin/env python3
"""kalvo-render of two builds side by side, in one run: each sound rendered by
both, in turns, the best of a few whole-process times each, and their ratio.
The sounds take both of the engine's ways to a file: twenty sines as the
window renders them (mono, 16 bits), and mixes (stereo placement, 24 bits with
dither, a waveform, a sweep). Run it on a quiet machine.

    python3 bench/compare_builds.py NEW_BUILD OLD_BUILD [--repeat N]
"""
import argparse
import os
import subprocess
import tempfile
import time

SOUNDS = [
    ("20 sines, 10 min, 48 kHz, 16 bits", [f"{220 * k}" for k in range(1, 21)] + ["-r", "48000", "-d", "600"]),
    ("stereo mix, 4 sines, 5 min, 24 bits, dither",
     ["440@L", "550@R", "660@0.3", "880", "-c", "2", "-b", "24", "--dither", "-r", "48000", "-d", "300"]),
    ("saw:110, 60 s", ["saw:110", "-r", "48000", "-d", "60"]),
    ("sweep 20 Hz-20 kHz log, 60 s", ["sweep:20-20kHz", "--sweep", "log", "-r", "48000", "-d", "60"]),
]


def seconds_of(render, args, out):
    if os.path.exists(out):
        os.remove(out)
    start = time.perf_counter()
    subprocess.run([render, *args, "-q", "-o", out], check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("new")
    parser.add_argument("old")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    builds = [os.path.join(b, "cli", "kalvo-render") for b in (args.new, args.old)]
    print(f"{'sound':<45} {'new s':>7} {'old s':>7} {'new/old':>8}")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "sound.wav")
        for name, sound in SOUNDS:
            best = [float("inf"), float("inf")]
            files = [None, None]
            for _ in range(args.repeat):
                for k, render in enumerate(builds):
                    best[k] = min(best[k], seconds_of(render, sound, out))
                    with open(out, "rb") as f:
                        files[k] = hash(f.read())
            same = "" if files[0] == files[1] else "  (different bytes!)"
            print(f"{name:<45} {best[0]:7.3f} {best[1]:7.3f} {best[0] / best[1]:8.3f}{same}", flush=True)


if __name__ == "__main__":
    main()
