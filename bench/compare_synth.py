#!/usr/bin/env python3
"""The waveforms, the noises and the logarithmic sweep, made by kalvo-render and by
`sox -n ... synth` in the same run: each one's CPU time (user and system,
every thread of the process) and peak memory, side by side.

Each sound is 48 kHz, 16 bits, mono, 60 s (10 s at 1 Hz), written to a file on
the temporary folder; the figures are the best CPU time and the largest peak
resident size of a few runs, the programs taking turns run by run so that a
change in the machine's load falls on them alike. With OLD_BUILD, kalvo-render
of that build is measured too.

sox's waveforms are not band-limited: its sawtooth at 110 Hz folds partials
back into the band (see compare_waveforms.py), ours has every partial below
half the rate and nothing else, so ours does more work for the same sound.
sox has no band-limited noise of its own: its pink noise through its `sinc`
band-pass stands in for ours.

    python3 bench/compare_synth.py BUILD [OLD_BUILD] [--repeat N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

RATE = 48000
FREQUENCIES = (1, 27.5, 110, 1000)
SOX_NAMES = {"saw": "sawtooth", "square": "square", "triangle": "triangle"}


def measured(command):
    """(CPU seconds, peak resident MB) of command, which must succeed: the CPU
    time of a run of its own (user and system, every thread), and the peak
    from another under GNU time, which measures the program alone (a child
    forked from Python keeps Python's own memory from before the exec in its
    peak)."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {errors}")
    timed = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
    return usage.ru_utime + usage.ru_stime, int(timed.stderr.strip().splitlines()[-1]) / 1024


def sounds(folder):
    """(name, {program: command}) for every sound, the file each writes into folder."""
    out = os.path.join(folder, "out.wav")
    for kind, sox_name in SOX_NAMES.items():
        for f in FREQUENCIES:
            seconds = 10 if f == 1 else 60
            yield (f"{kind}:{f} {seconds} s",
                   lambda render, kind=kind, f=f, seconds=seconds: [render, f"{kind}:{f}", "-r", str(RATE), "-b", "16",
                                                                    "-d", str(seconds), "-o", out, "-q"],
                   ["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", out, "synth", str(seconds), sox_name, str(f)])
    for kind, sox_name in (("white", "whitenoise"), ("pink", "pinknoise"), ("brown", "brownnoise")):
        yield (f"{kind} 60 s",
               lambda render, kind=kind: [render, kind, "-r", str(RATE), "-b", "16", "-d", "60", "-o", out, "-q"],
               ["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", out, "synth", "60", sox_name])
    # Band-limited pink noise: sox filters its pink noise with a windowed-sinc band-pass.
    yield ("pink:20-20kHz 60 s",
           lambda render: [render, "pink:20-20kHz", "-r", str(RATE), "-b", "16", "-d", "60", "-o", out, "-q"],
           ["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", out, "synth", "60", "pinknoise", "sinc", "20-20k"])
    yield ("sweep:20-20kHz log 60 s",
           lambda render: [render, "sweep:20-20kHz", "--sweep", "log", "-r", str(RATE), "-b", "16", "-d", "60",
                           "-o", out, "-q"],
           ["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", out, "synth", "60", "sine", "20/20000"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("old_build", nargs="?")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    if not shutil.which("sox"):
        sys.exit("sox is not installed (tools/setup.sh --tests installs it)")
    renders = [("kalvo-render", os.path.join(args.build, "cli", "kalvo-render"))]
    if args.old_build:
        renders.append(("before", os.path.join(args.old_build, "cli", "kalvo-render")))
    names = [name for name, _ in renders] + ["sox"]
    print(f"CPU seconds (best of {args.repeat}) / peak MB; 48 kHz, 16 bits, mono")
    print(f"{'sound':<26}" + "".join(f"{name:>20}" for name in names) + f"{'ours / sox':>12}")
    with tempfile.TemporaryDirectory() as folder:
        for name, ours, sox in sounds(folder):
            commands = [ours(render) for _, render in renders] + [sox]
            best = [None] * len(commands)
            unknown = set()  # an older build that does not make this sound
            for _ in range(args.repeat):
                for k, command in enumerate(commands):
                    if k in unknown:
                        continue
                    try:
                        cpu, memory = measured(command)
                    except RuntimeError:
                        if k == 0 or k == len(commands) - 1:
                            raise
                        unknown.add(k)
                        continue
                    if best[k] is None:
                        best[k] = [cpu, memory]
                    else:
                        best[k] = [min(best[k][0], cpu), max(best[k][1], memory)]
            ratio = best[0][0] / best[-1][0] if best[-1][0] > 0 else float("inf")
            print(f"{name:<26}" + "".join(f"{'-':>20}" if k in unknown else f"{b[0]:>12.3f} /{b[1]:>5.0f}"
                                          for k, b in enumerate(best)) + f"{ratio:>12.2f}")


if __name__ == "__main__":
    main()
