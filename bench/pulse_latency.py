#!/usr/bin/env python3
"""How long from a click on play to the first sample at a real sound server,
at 8000, 11025 and 48000 Hz, on a private PulseAudio server and on a private
PipeWire with pipewire-pulse (tests/support/private_pulse.py), whose null
sink's monitor is recorded as it plays.

For each rate, the median and the largest of several runs of:
  kalvo-render   from starting `kalvo-render ... --play` (it renders 0.5 s first)
  first click    the window's player (tests/audio/player_click): a click on play
                 that opens the file and plays it, in a fresh program, a second
                 after its window was shown
  click again    a second click on play once the sound has ended (the player
                 rewinds and plays the file it has open)
  pause          a click on pause half a second into the sound: the sound the
                 sink still played after it (until its first 100 ms of silence),
                 counted in what the sink's monitor gave after the click; a
                 sink passes on to its monitor what it has mixed, which may be
                 up to the 25 ms it holds (PulseOutput::kSinkSeconds) before it
                 is due: add that much for the worst a listener hears
  stop           the same for a click on stop

    python3 bench/pulse_latency.py BUILD [OLD_BUILD] [--runs N]

With OLD_BUILD (a build of an earlier version that has the same two programs)
both are measured in the same run and printed side by side.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from private_pulse import OutputLines, PrivatePipeWire, PrivatePulse  # noqa: E402

RATES = (8000, 11025, 48000)
TONES = ["440", "1234.5:0.7", "3001.3:0.3"]
SECONDS = "0.5"
RECORD_LATENCY_MS = 10  # pieces of 10 ms from the monitor: the resolution of the figures
PATHS = ("kalvo-render", "first click", "click again", "pause", "stop")


def render_play(pulse, build, rate, folder):
    """Milliseconds from starting kalvo-render --play to its first sample at the sink."""
    render = os.path.join(build, "cli", "kalvo-render")
    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        started = time.monotonic()
        done = subprocess.run([render, *TONES, "-r", str(rate), "-d", SECONDS, "--play", "-q"],
                              env=pulse.client_env(TMPDIR=folder), capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.decode(errors="replace"))
        heard = recording.first_sound_after(started)
    return None if heard is None else 1000 * (heard - started)


def player_clicks(pulse, build, rate, folder):
    """Milliseconds from each of two clicks on play to its first sample at the sink."""
    render = os.path.join(build, "cli", "kalvo-render")
    player = os.path.join(build, "tests", "audio", "player_click")
    path = os.path.join(folder, f"tone{rate}.wav")
    subprocess.run([render, *TONES, "-r", str(rate), "-d", SECONDS, "-o", path], check=True, capture_output=True)
    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        process = subprocess.Popen([player, path, "2", "1000"], env=pulse.client_env(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = OutputLines(process.stdout)
        output.wait_for("ended\n", 60)
        time.sleep(0.3)  # the last buffer on its way
        process.stdin.close()
        process.wait(30)
        output.join(10)
        clicks = [float(line.split()[1]) for line in output.lines if line.startswith("click ")]
        if process.returncode != 0 or len(clicks) != 2:
            raise RuntimeError(process.stderr.read())
        heard = [recording.first_sound_after(click) for click in clicks]
    return [None if h is None else 1000 * (h - c) for h, c in zip(heard, clicks)]


def interrupt_to_silence(pulse, build, rate, folder, interrupt):
    """Milliseconds of sound the sink played after a click on pause or stop half a second into the sound."""
    render = os.path.join(build, "cli", "kalvo-render")
    player = os.path.join(build, "tests", "audio", "player_click")
    path = os.path.join(folder, f"long{rate}.wav")
    subprocess.run([render, *TONES, "-r", str(rate), "-d", "3", "-o", path], check=True, capture_output=True)
    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        process = subprocess.Popen([player, path, "1", "1000", interrupt, "500"], env=pulse.client_env(),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = OutputLines(process.stdout)
        clicked = output.wait_for_prefix(interrupt + " ", 60)
        output.wait_for("ended\n", 60)
        if clicked is not None:
            recording.wait_for_bytes(recording.size() + 48000, 30)  # the silence after it
        process.stdin.close()
        process.wait(30)
        output.join(10)
        if process.returncode != 0 or clicked is None:
            raise RuntimeError(process.stderr.read())
        moment = float(clicked.split()[1])
        heard = recording.sound_after(moment)
    return None if heard is None else 1000 * heard


def summary(values):
    found = [v for v in values if v is not None]
    if not found:
        return "nothing heard"
    missing = f" ({len(values) - len(found)} unheard)" if len(found) < len(values) else ""
    return f"{statistics.median(found):6.1f} / {max(found):6.1f}{missing}"


def measure(pulse, builds, runs):
    """figures[build name][rate][path]: the builds take turns run by run, so
    that a change in the machine's load falls on all of them alike."""
    figures = {name: {rate: {path: [] for path in PATHS} for rate in RATES} for name, _ in builds}
    with tempfile.TemporaryDirectory() as folder:
        for rate in RATES:
            for _, build in builds:
                render_play(pulse, build, rate, folder)  # once unmeasured: the libraries into memory
            for _ in range(runs):
                for name, build in builds:
                    into = figures[name][rate]
                    into["kalvo-render"].append(render_play(pulse, build, rate, folder))
                    first, again = player_clicks(pulse, build, rate, folder)
                    into["first click"].append(first)
                    into["click again"].append(again)
                    for interrupt in ("pause", "stop"):
                        into[interrupt].append(interrupt_to_silence(pulse, build, rate, folder, interrupt))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("old_build", nargs="?")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    builds = [("now", args.build)] + ([("before", args.old_build)] if args.old_build else [])
    for server_name, server in (("PulseAudio", PrivatePulse), ("PipeWire (pipewire-pulse)", PrivatePipeWire)):
        with server() as pulse:
            results = measure(pulse, builds, args.runs)
        print(f"{server_name}: a click on play to the first sample at the server, and on pause or stop "
              f"to its silence, ms: median / largest of {args.runs} runs")
        header = f"{'rate':>6}  {'path':<13}" + "".join(f"  {name:>22}" for name, _ in builds)
        print(header)
        for rate in RATES:
            for path in PATHS:
                row = f"{rate:>6}  {path:<13}"
                for name, _ in builds:
                    row += f"  {summary(results[name][rate][path]):>22}"
                print(row)
        print()


if __name__ == "__main__":
    main()
