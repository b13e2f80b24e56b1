#!/usr/bin/env python3
"""How long an edit takes to be heard in live playback: from handing a new
tone to the live player (tests/audio/live_edits) to the first sample of the
new sound at a real sound server, the private PulseAudio of the tests whose
null sink's monitor is recorded in 5 ms pieces as it plays.

The sound alternates between 440 and 550 Hz (the 440 Hz tone at 48 kHz is the
file's sound, so where it starts in the recording is known to the sample).
Each edit is heard from the device frame at which the audio thread took it;
that frame's time at the sink, less the moment the edit was handed over, is
its latency. Printed: median, 90th percentile and largest of the edits, with
and without a busy loop on every core.

    python3 bench/live_latency.py BUILD [--edits N]
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from private_pulse import RATE, BusyCores, OutputLines, PrivatePulse  # noqa: E402

RECORD_LATENCY_MS = 5


def file_samples(build, folder):
    path = os.path.join(folder, "440.wav")
    subprocess.run([os.path.join(build, "cli", "kalvo-render"), "440", "-r", str(RATE), "-a", "1", "-d", "600",
                    "-o", path, "-q"], check=True)
    with wave.open(path, "rb") as w:
        data = w.readframes(RATE)
    return list(struct.unpack(f"<{len(data) // 2}h", data))


def measure(pulse, build, edits, first_second):
    live = subprocess.Popen([os.path.join(build, "tests", "audio", "live_edits")], env=pulse.client_env(),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    output = OutputLines(live.stdout)
    taken = []

    def send(command, frequency, serial):
        live.stdin.write(f"{command} {RATE} 16 1 600 {frequency}\n")
        live.stdin.flush()
        line = output.wait_for_prefix(f"applied {serial} ", 30)
        if line is None:
            raise RuntimeError("live_edits: " + live.stderr.read())
        _, _, frame, _, handed = line.split()
        taken.append((int(frame), float(handed)))

    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        send("start", 440, 1)
        for k in range(edits):
            # An edit every quarter second of sound, at no fixed phase of the device's buffers.
            recording.wait(lambda d, k=k: len(d) >= 2 * (RATE + (k + 1) * RATE // 4 + 37 * k), 60, "sound")
            send("change", 550 if k % 2 == 0 else 440, k + 2)
        recording.wait(lambda d: len(d) >= 2 * (RATE + (edits + 2) * RATE // 4), 60, "the last edit")
        live.stdin.write("stop\n")
        live.stdin.close()
        output.wait_for("stopped\n", 30)
        live.wait(30)
        pieces = list(recording.pieces)
    heard = b"".join(p for _, p in pieces)
    samples = struct.unpack(f"<{len(heard) // 2}h", heard[:len(heard) // 2 * 2])
    probe = tuple(first_second[1:201])
    start = next(i for i in range(len(samples)) if samples[i + 1:i + 201] == probe)

    def played_at(index):
        at = 0
        for arrived, piece in pieces:
            count = len(piece) // 2
            if index < at + count:
                return arrived - (at + count - index) / RATE
            at += count
        raise RuntimeError(f"sample {index} not recorded")

    first = taken[0][0]
    return [1000 * (played_at(start + frame - first) - handed) for frame, handed in taken[1:]]


def report(name, latencies):
    ordered = sorted(latencies)
    p90 = ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))]
    print(f"{name:<22} median {statistics.median(ordered):5.1f} ms   90% {p90:5.1f} ms   "
          f"largest {ordered[-1]:5.1f} ms   ({len(ordered)} edits)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--edits", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder, PrivatePulse() as pulse:
        first_second = file_samples(args.build, folder)
        report("edit to sound", measure(pulse, args.build, args.edits, first_second))
        with BusyCores(60):
            report("  every core busy", measure(pulse, args.build, args.edits, first_second))


if __name__ == "__main__":
    main()
