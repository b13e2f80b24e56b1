#!/usr/bin/env python3
"""Plays under load, counted: how many plays of a 3 s sound reach a real sound
server whole while eight busy loops run, for kalvo-render --play, the window's
player (tests/audio/player_click) and pacat side by side, on a private
PulseAudio and on a private PipeWire (tests/support/private_pulse.py); then
30 s of live sound under the same load with an edit every second
(tests/audio/live_edits): its silences, and the lead it kept at the end and
how often it moved; then what the players say, and how fast, when the server
is killed (kill -9) in the middle of a play.

A play is whole when the null sink's monitor holds every sample of the file, in
order, with nothing put in between. Otherwise the silences inside the sound
are counted and the longest is given. The loops run at nice 0 as root and at
nice 11 as a user (see BusyCores in the support module).

    python3 bench/pulse_load.py BUILD [--plays N] [--loops N] [--servers pulse,pipewire] [--live-seconds N]

A benchmark, not a test: a machine that is itself stalled shows here as gaps
in every player, pacat's included.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from private_pulse import RATE, BusyCores, OutputLines, PrivatePipeWire, PrivatePulse, samples_of  # noqa: E402

TONES = ["440", "1234.5:0.7", "3001.3:0.3"]
SECONDS = 3
RECORD_LATENCY_MS = 100


def start_of(heard, sound):
    """Where the sound begins in the recorded samples, or -1."""
    probe = sound[1:201]
    for i in range(len(heard) - len(probe)):
        if heard[i] == probe[0] and heard[i:i + len(probe)] == probe:
            return i - 1
    return -1


def judged(recording, sound):
    """(whole, gaps, longest gap in ms) of the sound in what the sink played."""
    heard = samples_of(recording.data)
    start = start_of(heard, sound)
    if start < 0:
        return False, None, None
    if heard[start:start + len(sound)] == sound:
        return True, 0, 0.0
    gaps, longest, run = 0, 0, 0
    for v in heard[start:start + len(sound) + RATE]:
        run = run + 1 if v == 0 else 0
        if run == 4:
            gaps += 1
        longest = max(longest, run)
    return False, gaps, 1000 * longest / RATE


def wait_for_end(recording, sound, seconds=30):
    """Until the recording holds the sound and a second after it, or seconds have passed."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        heard = samples_of(recording.data)
        start = start_of(heard, sound)
        if start >= 0 and len(heard) >= start + len(sound) + RATE:
            return
        time.sleep(0.05)


def play_once(pulse, how, path, raw, sound, loops, folder, render):
    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        with BusyCores(SECONDS + 10, loops):
            if how == "kalvo-render":
                subprocess.run([render, *TONES, "-r", str(RATE), "-d", str(SECONDS), "-o",
                                os.path.join(folder, "again.wav"), "--play", "-q"],
                               env=pulse.client_env(), capture_output=True, timeout=120)
            elif how == "window player":
                player = subprocess.Popen([PLAYER, path], env=pulse.client_env(), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                output = OutputLines(player.stdout)
                output.wait_for("ended\n", 120)
                wait_for_end(recording, sound)
                player.stdin.close()
                player.wait(30)
                output.join(10)
            else:
                subprocess.run(["pacat", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1", raw],
                               env=pulse.client_env(), capture_output=True, timeout=120)
        wait_for_end(recording, sound)
    return judged(recording, sound)


def silences(samples):
    """(count, longest in ms) of the runs of more than 3 zeros in samples."""
    count, longest, run = 0, 0, 0
    for v in samples + [1]:
        if v == 0:
            run += 1
            continue
        if run > 3:
            count += 1
            longest = max(longest, run)
        run = 0
    return count, 1000 * longest / RATE


def live_under_load(pulse, live_edits, loops, seconds):
    """Live sound for seconds under loops, its rows changed every second:
    (silences, longest in ms, the lead at the end in ms, its moves)."""
    tones = (["440", "1234.5:0.7", "3001.3:0.3"], ["550", "1234.5:0.5", "3001.3:0.3"])
    with pulse.recorder(RECORD_LATENCY_MS) as recording:
        process = subprocess.Popen([live_edits], env=pulse.client_env(), stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = OutputLines(process.stdout)

        def say(line, answer):
            process.stdin.write(line + "\n")
            process.stdin.flush()
            return output.wait_for_prefix(answer, 30)

        serial = 0
        for k in range(seconds + 1):
            serial += 1
            command = "start" if k == 0 else "change"
            say(f"{command} {RATE} 16 1.0 {seconds + 30} {' '.join(tones[k % 2])}", f"applied {serial} ")
            if k == 0:
                load = BusyCores(seconds + 5, loops)
                load.__enter__()
            time.sleep(1.0)
        _, lead, moves = say("lead", "lead ").split()
        say("stop", "stopped")
        process.stdin.close()
        process.wait(30)
        output.join(10)
        load.__exit__(None, None, None)
    heard = samples_of(recording.data)
    first = next((i for i, v in enumerate(heard) if v != 0), len(heard))
    last = len(heard) - next((i for i, v in enumerate(reversed(heard)) if v != 0), len(heard))
    count, longest = silences(heard[first:last])
    return count, longest, 1000 * float(lead), int(moves)


def killed_under(pulse, command, stdin=None):
    """kill -9 of the server 1.5 s into command: (exit status, what it said, seconds from the kill to its end)."""
    process = subprocess.Popen(command, env=pulse.client_env(), stdin=stdin, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
    time.sleep(1.5)
    killed = time.monotonic()
    pulse.kill()
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(10)
    ended = time.monotonic()
    if process.stdin:
        process.stdin.close()
    said = " / ".join(process.stderr.read().strip().splitlines())
    return process.returncode, said, ended - killed


def main():
    global PLAYER
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--plays", type=int, default=20)
    parser.add_argument("--loops", type=int, default=8)
    parser.add_argument("--servers", default="pulse,pipewire")
    parser.add_argument("--live-seconds", type=int, default=30)
    args = parser.parse_args()
    render = os.path.join(args.build, "cli", "kalvo-render")
    PLAYER = os.path.join(args.build, "tests", "audio", "player_click")
    servers = {"pulse": ("PulseAudio", PrivatePulse), "pipewire": ("PipeWire", PrivatePipeWire)}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "sound.wav")
        subprocess.run([render, *TONES, "-r", str(RATE), "-d", str(SECONDS), "-o", path], check=True)
        with wave.open(path, "rb") as w:
            data = w.readframes(w.getnframes())
        raw = os.path.join(folder, "sound.raw")
        with open(raw, "wb") as f:
            f.write(data)
        sound = samples_of(data)
        print(f"{args.plays} plays of {SECONDS} s each under {args.loops} busy loops on "
              f"{len(os.sched_getaffinity(0))} cores, as {'root' if os.geteuid() == 0 else 'a user'}")
        print(f"{'server':<11} {'player':<14} {'whole':>7}  gaps in the others (longest)")
        for key in args.servers.split(","):
            name, kind = servers[key]
            with kind() as pulse:
                for how in ("kalvo-render", "window player", "pacat"):
                    results = [play_once(pulse, how, path, raw, sound, args.loops, folder, render)
                               for _ in range(args.plays)]
                    whole = sum(1 for w, _, _ in results if w)
                    others = [f"{g} ({l:.0f} ms)" if g is not None else "not found" for w, g, l in results if not w]
                    print(f"{name:<11} {how:<14} {whole:>3} / {len(results):<3} {', '.join(others)}", flush=True)
        print()
        live_edits = os.path.join(args.build, "tests", "audio", "live_edits")
        print(f"live sound, {args.live_seconds} s under {args.loops} busy loops, an edit every second")
        print(f"{'server':<11} {'silences':>8} {'longest ms':>10} {'lead ms':>8} {'moves':>6}")
        for key in args.servers.split(","):
            name, kind = servers[key]
            with kind() as pulse:
                count, longest, lead, moves = live_under_load(pulse, live_edits, args.loops, args.live_seconds)
            print(f"{name:<11} {count:>8} {longest:>10.1f} {lead:>8.0f} {moves:>6}", flush=True)
        print()
        print(f"{'server':<11} {'player':<14} {'exit':>4}  {'seconds':>7}  said")
        for key in args.servers.split(","):
            name, kind = servers[key]
            for how in ("kalvo-render", "window player"):
                with kind() as pulse:
                    if how == "kalvo-render":
                        command = [render, *TONES, "-r", str(RATE), "-d", "8", "-o",
                                   os.path.join(folder, "long.wav"), "--play"]
                        status, said, seconds = killed_under(pulse, command)
                    else:
                        long = os.path.join(folder, "long.wav")
                        subprocess.run([render, *TONES, "-r", str(RATE), "-d", "8", "-o", long], check=True)
                        status, said, seconds = killed_under(pulse, [PLAYER, long], stdin=subprocess.PIPE)
                print(f"{name:<11} {how:<14} {status:>4}  {seconds:7.2f}  {said}", flush=True)


if __name__ == "__main__":
    main()
