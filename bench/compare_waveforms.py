#!/usr/bin/env python3
"""A 110 Hz sawtooth for 60 s at 48 kHz, 16 bits, made in the same run by
`kalvo-render saw:110` and by `sox -n ... synth 60 saw 110`: each program's
whole-process time (the best of a few runs) and their ratio, and each file's
energy away from the sawtooth's harmonics, in dB below the fundamental.

A sawtooth's partials lie at multiples of 110 Hz. A formula computed sample by
sample folds every partial above 24 kHz back into the band, at frequencies
that are no multiple of 110 Hz; a sum of sines below half the rate has none,
and leaves only the floor of 16-bit quantization. One second holds exactly 110
periods, so each harmonic is one bin of that second's DFT (found by Goertzel's
recurrence): the energy off the harmonics is the total less theirs.

    python3 bench/compare_waveforms.py BUILD_DIR [--repeat N]
"""
import argparse
import math
import os
import struct
import subprocess
import tempfile
import time
import wave

RATE = 48000
FUNDAMENTAL = 110
SECONDS = 60


def best_time(args, output, repeat):
    times = []
    for _ in range(repeat):
        if os.path.exists(output):
            os.remove(output)
        start = time.perf_counter()
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)


def one_second(path, at):
    with wave.open(path, "rb") as w:
        assert (w.getframerate(), w.getsampwidth(), w.getnchannels()) == (RATE, 2, 1), path
        w.setpos(at * RATE)
        data = w.readframes(RATE)
    return struct.unpack(f"<{RATE}h", data)


def harmonic_power(samples, k):
    """|X_k|^2 of the N-point DFT at bin k, by Goertzel's recurrence."""
    coefficient = 2.0 * math.cos(2.0 * math.pi * k / len(samples))
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def off_harmonic_db(samples):
    """Energy off the multiples of the fundamental, in dB relative to the fundamental's."""
    n = len(samples)
    mean = sum(samples) / n
    centred = [x - mean for x in samples]
    total = sum(x * x for x in centred)  # Parseval: sum |X_k|^2 = n x sum x^2
    harmonics = [2.0 * harmonic_power(centred, FUNDAMENTAL * h) / n
                 for h in range(1, (RATE // 2 - 1) // FUNDAMENTAL + 1)]
    rest = max(total - sum(harmonics), 1e-30)
    return 10.0 * math.log10(rest / harmonics[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    render = os.path.join(args.build, "cli", "kalvo-render")
    with tempfile.TemporaryDirectory() as folder:
        ours = os.path.join(folder, "ours.wav")
        theirs = os.path.join(folder, "sox.wav")
        ours_time = best_time([render, f"saw:{FUNDAMENTAL}", "-r", str(RATE), "-b", "16", "-d", str(SECONDS),
                               "-a", "0.8", "-q", "-o", ours], ours, args.repeat)
        sox_time = best_time(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", theirs, "synth", str(SECONDS),
                              "saw", str(FUNDAMENTAL), "vol", "0.8"], theirs, args.repeat)
        print(f"110 Hz sawtooth, {SECONDS} s at {RATE} Hz, 16 bits (best of {args.repeat})")
        print(f"  kalvo-render saw:110     {ours_time:7.3f} s")
        print(f"  sox synth saw 110        {sox_time:7.3f} s")
        print(f"  time ratio (ours / sox)  {ours_time / sox_time:7.3f}")
        # A second from the middle of each sound.
        for name, path in (("kalvo-render", ours), ("sox", theirs)):
            print(f"  {name:<12} energy off the harmonics: {off_harmonic_db(one_second(path, SECONDS // 2)):7.1f} dB "
                  "below the fundamental")


if __name__ == "__main__":
    main()
