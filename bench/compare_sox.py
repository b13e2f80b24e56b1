#!/usr/bin/env python3
"""Renders the benchmark sound (60 s, 48000 Hz, 16 bits, 220 Hz and its
harmonics to 4400 Hz, ratio 1, overall amplitude 0.8) with our program's
renderer and with `sox -n ... synth` in the same run, and prints the ratio of
the times; then bench/render_compare's figures (the renderer against a
compute-only floor, and how many samples differ from the reference renderer);
then the peak memory of a 1 s and a 600 s render, and of playing a 1 s and a
600 s sound (through SDL's disk driver into /dev/null, as fast as it goes).

    python3 bench/compare_sox.py BUILD_DIR [--repeat N]
"""
import argparse
import os
import subprocess
import tempfile
import time

FREQS = [220 * k for k in range(1, 21)]
AMP = 0.8


def run(args, output):
    """Wall time of one child process that writes output (removed first, so
    that both programs create a new file)."""
    if os.path.exists(output):
        os.remove(output)
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_memory_kib(args, env=None):
    # GNU time measures the program alone; a child forked from Python would
    # report Python's own memory from before the exec.
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, check=True, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def ours(render, path, seconds):
    return [render, path, "48000", "16", str(seconds), str(AMP)] + [f"{f}:1" for f in FREQS]


def sox(path, seconds):
    # 20 channels of one sine each, mixed to mono, then normalized to Amp 0.8 (-1.938 dB).
    synth = [w for f in FREQS for w in ("sine", str(f))]
    return ["sox", "-r", "48000", "-c", "20", "-n", "-b", "16", "-c", "1", path,
            "synth", str(seconds)] + synth + ["remix", "-", "norm", "-1.938"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    render = os.path.join(args.build, "tests", "engine", "render_wave")
    with tempfile.TemporaryDirectory() as tmp:
        a, b = os.path.join(tmp, "ours.wav"), os.path.join(tmp, "sox.wav")
        ours_times, sox_times = [], []
        for _ in range(args.repeat):  # interleaved, so both see the same machine
            ours_times.append(run(ours(render, a, 60), a))
            sox_times.append(run(sox(b, 60), b))
        best_ours, best_sox = min(ours_times), min(sox_times)
        print(f"60 s render: ours {best_ours:.3f} s, sox synth {best_sox:.3f} s (best of {args.repeat})")
        print(f"speed ratio sox/ours: {best_sox / best_ours:.2f}")
        compare = os.path.join(args.build, "bench", "render_compare")
        print(subprocess.run([compare, "60", str(args.repeat)], check=True, capture_output=True, text=True).stdout,
              end="")
        rss_short = peak_memory_kib(ours(render, a, 1))
        rss_long = peak_memory_kib(ours(render, a, 600))
        print(f"peak memory: 1 s render {rss_short} KiB, 600 s render {rss_long} KiB, "
              f"difference {rss_long - rss_short} KiB")
        play = os.path.join(args.build, "bench", "play_file")
        if os.path.exists(play):
            env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null", SDL_DISKAUDIODELAY="0")
            peaks = {}
            for seconds in (1, 600):
                subprocess.run(ours(render, a, seconds), check=True, stdout=subprocess.DEVNULL)
                peaks[seconds] = peak_memory_kib([play, a], env)
            print(f"peak memory: playing 1 s {peaks[1]} KiB, playing 600 s {peaks[600]} KiB, "
                  f"difference {peaks[600] - peaks[1]} KiB")


if __name__ == "__main__":
    main()
