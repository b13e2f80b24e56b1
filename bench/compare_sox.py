#!/usr/bin/env python3
"""Renders the benchmark sound (60 s, 48000 Hz, 16 bits, 220 Hz and its
harmonics to 4400 Hz, ratio 1, overall amplitude 0.8) as a whole process three
ways in the same run: our renderer, our renderer with the direct SLEEF sines
instead of the recurrence, and `sox -n ... synth`; prints the times and their
ratios, and the time of kalvo-render (the command line) for the same sound
against sox's. Then bench/render_compare's figures (samples differing from the
reference renderer for the benchmark and the hard cases, at 16 and 8 bits, and
whether 1, 2 and 3 threads give the same bytes); then the peak memory of a 1 s
and a 600 s render, and of playing a 1 s and a 600 s sound (through SDL's disk
driver into /dev/null, as fast as it goes).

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


def ours(render, path, seconds, kernel=None):
    options = [f"--kernel={kernel}"] if kernel else []
    return [render] + options + [path, "48000", "16", str(seconds), str(AMP)] + [f"{f}:1" for f in FREQS]


def command(program, path, seconds):
    """kalvo-render for the same sound."""
    return [program] + [str(f) for f in FREQS] + ["-r", "48000", "-b", "16", "-d", str(seconds), "-a", str(AMP),
                                                 "-q", "-o", path]


def widest_sleef(render, path):
    """The direct-sine kernel of the widest instruction set this processor runs."""
    for name in ("SLEEF AVX-512", "SLEEF AVX2", "SLEEF SSE2", "SLEEF scalar"):
        if subprocess.run(ours(render, path, 0.01, name), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return name
    raise SystemExit("no SLEEF kernel runs")


def sox(path, seconds):
    # 20 channels of one sine each, mixed to mono, then normalized to Amp 0.8 (-1.938 dB).
    synth = [w for f in FREQS for w in ("sine", str(f))]
    return ["sox", "-r", "48000", "-c", "20", "-n", "-b", "16", "-c", "1", path,
            "synth", str(seconds)] + synth + ["remix", "-", "norm", "-1.938"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    render = os.path.join(args.build, "tests", "engine", "render_wave")
    with tempfile.TemporaryDirectory() as tmp:
        a, b = os.path.join(tmp, "ours.wav"), os.path.join(tmp, "sox.wav")
        sleef = widest_sleef(render, a)
        program = os.path.join(args.build, "cli", "kalvo-render")
        times = {"ours": [], "sleef": [], "sox": [], "kalvo-render": []}
        for _ in range(args.repeat):  # interleaved, so all see the same machine
            times["ours"].append(run(ours(render, a, 60), a))
            times["sleef"].append(run(ours(render, a, 60, sleef), a))
            times["sox"].append(run(sox(b, 60), b))
            if os.path.exists(program):
                times["kalvo-render"].append(run(command(program, a, 60), a))
        best = {name: min(values) for name, values in times.items() if values}
        print(f"60 s render, whole process, best of {args.repeat}: ours {best['ours'] * 1000:.1f} ms, "
              f"ours with {sleef} {best['sleef'] * 1000:.1f} ms, sox synth {best['sox'] * 1000:.1f} ms")
        print(f"sox / ours: {best['sox'] / best['ours']:.1f} (goal at least 100); "
              f"{sleef} / ours: {best['sleef'] / best['ours']:.1f} (goal at least 10)")
        if "kalvo-render" in best:
            print(f"kalvo-render, the same sound from its command line: {best['kalvo-render'] * 1000:.1f} ms; "
                  f"sox / kalvo-render: {best['sox'] / best['kalvo-render']:.1f}")
        compare = os.path.join(args.build, "bench", "render_compare")
        print(subprocess.run([compare], check=True, capture_output=True, text=True).stdout, end="")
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
