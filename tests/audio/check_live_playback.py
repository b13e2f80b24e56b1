#!/usr/bin/env python3
"""Live playback on a real sound server: what the sink received, against the
files kalvo-render writes for the same settings and against sines computed
here. The server is the private PulseAudio with a 48 kHz mono 16-bit null
sink, and then a private PipeWire with pipewire-pulse and the same sink; the
live sound is driven by live_edits (tone lines on its input).

- A 440 Hz tone changed to 550 Hz: the sink gets the 440 Hz file's samples up
  to the edit, then 550 Hz going on from the phase 440 Hz had reached, at the
  550 Hz file's level, within 50 ms of the edit.
- A mute, a level, a depth and two rate changes: no step beyond the sound's
  own largest, no silence inside the sound but where the server ran dry and
  the player's lead grew a step after it, at most once a step.
- 11025 Hz, then 48000 Hz with a row at 8 kHz: the row at the level of the
  file at 48000 Hz.
- 30 s under a busy loop on every core: the file's samples, every one, in order;
  silence may stand between two of them only where the machine itself stood
  still as long (its host took the cores away; see MachineStalls), or where
  the server ran dry and the player's lead grew a step after it, at most once
  a step.
- A server killed under the live sound: told within 2 s, nothing hangs, and
  live playback starts again on a new server.

The shorter tests run again when such a stall explains their failure.

    check_live_playback.py LIVE_EDITS KALVO_RENDER
"""
import math
import os
import subprocess
import sys
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_pulse import (RATE, BusyCores, OutputLines, PrivatePipeWire, PulseTestCase,  # noqa: E402
                           again_if_the_machine_stalled, first_difference, samples_of)

LIVE, RENDER = sys.argv.pop(1), sys.argv.pop(1)
# How often parec is handed what the sink played: short, so that the arrival
# of a piece tells when its samples played.
RECORD_LATENCY_MS = 5
# Elsewhere, longer pieces: larger than the player's own buffers, so that the
# recording does not make the sink run faster than the player asks.
BUSY_RECORD_LATENCY_MS = 100
LATENCY_LIMIT = 0.050
RAMP = RATE // 100  # 10 ms
# What a step may exceed the sound's own by during a 10 ms ramp between two full-scale sounds.
RAMP_ALLOWANCE = 2 * 32768 // RAMP + 2


def wait_for_more(recording, seconds, what, deadline=30):
    """Waits until the sink has played seconds more than it had (the recording's clock, not ours)."""
    have = recording.size()
    recording.wait(lambda d: len(d) >= have + 2 * int(seconds * RATE), deadline, what)


class Live:
    """live_edits running against the private server."""

    def __init__(self, pulse):
        self.process = subprocess.Popen([LIVE], env=pulse.client_env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.output = OutputLines(self.process.stdout)
        self.serial = 0

    def send(self, command, rate=RATE, bits=16, amp=1.0, duration=40.0, rows=("440",)):
        """Hands a tone over; the device frames at which it was first heard and
        at which it was at its peak's level, and when it was handed over."""
        self.serial += 1
        self.process.stdin.write(f"{command} {rate} {bits} {amp} {duration} {' '.join(rows)}\n")
        self.process.stdin.flush()
        line = self.output.wait_for_prefix(f"applied {self.serial} ", 30)
        if line is None:
            raise TimeoutError(f"live_edits did not take tone {self.serial}: {self.process.stderr.read()}")
        _, _, frame, settled, handed = line.split()
        return int(frame), int(settled), float(handed)

    def lead(self):
        """The lead the player keeps at the server (seconds), and how often it has moved."""
        self.process.stdin.write("lead\n")
        self.process.stdin.flush()
        line = self.output.wait_for_prefix("lead ", 30)
        if line is None:
            raise TimeoutError("live_edits did not tell its lead: " + self.process.stderr.read())
        _, seconds, moves = line.split()
        return float(seconds), int(moves)

    def stop(self):
        self.process.stdin.write("stop\n")
        self.process.stdin.close()
        if not self.output.wait_for("stopped\n", 30):
            raise TimeoutError("live_edits did not stop: " + self.process.stderr.read())
        self.process.wait(30)
        self.output.join(10)
        failure = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        assert self.process.returncode == 0, failure


class LivePlayback(PulseTestCase):
    # An edit is heard within this on PulseAudio's server, whose sink holds the lead and no more.
    latency_limit = LATENCY_LIMIT

    def render(self, rows, rate=RATE, bits=16, amp=1.0, duration=40.0):
        """The samples of the file of these settings, as the 16-bit sink gets them."""
        path = os.path.join(self.dir.name, "tone.wav")
        tones = [r for r in rows if not r.endswith(":0")]
        done = subprocess.run([RENDER, "-r", str(rate), "-b", str(bits), "-a", str(amp), "-d", str(duration),
                               "-o", path, "-q", "--", *tones], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        with wave.open(path, "rb") as w:
            data = w.readframes(w.getnframes())
        if bits == 8:
            return [(b - 128) * 256 for b in data]
        return samples_of(data)

    def sound_start(self, heard, sound):
        """Where the sound begins in what the sink played (its first sample is 0, like the silence before)."""
        probe = sound[1:201]
        for i in range(len(heard) - len(probe)):
            if heard[i + 1:i + 1 + len(probe)] == probe:
                return i
        self.fail("the file's beginning never reached the sink")

    @again_if_the_machine_stalled
    def test_a_frequency_change_is_heard_at_once_with_its_phase(self):
        before = self.render(["440"])
        after = self.render(["550"])
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            first, settled, _ = live.send("start", rows=["440"])
            self.assertEqual(settled, first, "the sound starts at the file's level")
            wait_for_more(recording, 1.0, "a second of sound")
            changed, settled, handed = live.send("change", rows=["550"])
            wait_for_more(recording, 1.0, "another second")
            live.stop()
        heard = samples_of(recording.data)
        start = self.sound_start(heard, before)
        m = changed - first  # the edit's sample in the live sound
        differs = first_difference(heard[start:start + m], before[:m])
        if differs is not None:
            recording.fail_at(self, start + differs, f"sample {differs} is not the 440 Hz file's (before the edit): "
                                                     f"{heard[start + differs:start + differs + 6]} where the file has "
                                                     f"{before[differs:differs + 6]}")
        # From the edit on: 550 Hz from the phase 440 Hz had reached, at the 550 Hz
        # file's level once the level has ramped to it (a loaded machine may
        # find the peak after the edit was first heard).
        phase = math.fmod(440.0 * m / RATE, 1.0)
        # The file's peak: its samples' phases repeat every 960 samples (48000 / gcd(550, 48000)).
        scale = 32767.0 / max(abs(math.sin(2 * math.pi * 550.0 * n / RATE)) for n in range(960))
        worst, at = 0, 0
        for n in range(settled - first + RAMP, settled - first + RAMP + RATE // 2):
            expected = scale * math.sin(2 * math.pi * (phase + 550.0 * (n - m) / RATE))
            if abs(heard[start + n] - expected) > worst:
                worst, at = abs(heard[start + n] - expected), n
        if worst > 2.0:
            recording.fail_at(self, start + at, f"550 Hz going on from 440 Hz's phase, at the file's level: "
                                                f"{worst:.1f} off at sample {at}")
        own = max(abs(a - b) for a, b in zip(after[1:RATE], after[:RATE - 1]))
        steps, at = max((abs(heard[start + n + 1] - heard[start + n]), n) for n in range(m + RATE // 2))
        if steps > own:
            recording.fail_at(self, start + at, f"a step of {steps} at sample {at}, beyond 550 Hz's own {own}")
        played = recording.played_at(start + m)
        latency = played - handed
        print(f"edit to sound: {1000 * latency:.1f} ms")
        if self.latency_limit is not None and latency >= self.latency_limit:
            recording.fail_unless_stalled(self, f"heard {1000 * latency:.1f} ms after the edit, not within 50 ms",
                                          handed, played)

    @again_if_the_machine_stalled
    def test_mute_level_depth_and_rate_change_without_click_or_gap(self):
        tones = ["440", "1234.5:0.7", "3001.3:0.3"]
        states = [
            dict(rows=tones),
            dict(rows=["440", "1234.5:0", "3001.3:0.3"]),         # row 2 muted
            dict(rows=["440:0.5", "1234.5:0", "3001.3:0.3"]),     # row 1's level
            dict(rows=["440:0.5", "1234.5:0", "3001.3:0.3"], bits=8),
            dict(rows=["440:0.5", "1234.5:0", "3001.3:0.3"], bits=8, rate=22050),
            dict(rows=["440:0.5", "1234.5:0.7", "3001.3:0.3"], rate=8000),
            dict(rows=tones),
        ]
        own = 0
        for state in states:
            file = self.render(duration=1.0, **state)
            rate = state.get("rate", RATE)
            # The file's largest step, as it steps at the sink's 48 kHz.
            own = max(own, math.ceil(max(abs(a - b) for a, b in zip(file[1:], file[:-1])) * rate / RATE))
        first_file = self.render(rows=tones)
        # No time is measured here: the recording comes in the pieces the busy test takes too.
        with self.pulse.recorder(BUSY_RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            live.send("start", rows=tones)
            for state in states[1:]:
                wait_for_more(recording, 0.5, "half a second of sound")
                live.send("change", **state)
            wait_for_more(recording, 0.5, "half a second of the last state")
            _, moves = live.lead()
            live.stop()
        heard = samples_of(recording.data)
        start = self.sound_start(heard, first_file)
        # The sound, up to the fade at the stop.
        end = len(heard)
        while end > start and heard[end - 1] == 0:
            end -= 1
        sound = heard[start:end - RAMP]
        self.assertGreater(len(sound), len(states) * RATE // 4)
        silences = []  # (first sample, length) of each run of more than 3 zeros
        run = 0
        for i, v in enumerate(sound + [1]):
            if v == 0:
                run += 1
                continue
            if run > 3:
                silences.append((i - run, run))
            run = 0
        # Where the server ran dry, the player holds more ahead from then on:
        # a silence for each step its lead grew, as under a busy loop, and no more.
        for number, (at, length) in enumerate(silences):
            message = f"silence inside the sound: {length} samples at {at / RATE:.3f} s"
            if number >= moves:
                recording.fail_at(self, start + at, message + f" (the lead grew {moves} times)")
            print(message + ", after which the player held more ahead", file=sys.stderr)
        # The edges of such a silence are no clicks of the program's.
        edges = {i for at, length in silences for i in range(at - 2, at + length + 1)}
        steps, at = max((abs(a - b), i) for i, (a, b) in enumerate(zip(sound[1:], sound[:-1])) if i not in edges)
        if steps > own + RAMP_ALLOWANCE:
            recording.fail_at(self, start + at,
                              f"a click: a step of {steps} at {at / RATE:.3f} s: {sound[max(0, at - 4):at + 6]}")

    @again_if_the_machine_stalled
    def test_a_higher_rate_keeps_what_its_file_holds(self):
        # Started at the window's first rate, then 48 kHz with a row at 8 kHz,
        # which the first rate cannot carry: the row is heard at the level the
        # file at 48 kHz gives it.
        rows = ["440", "8000:0.5"]
        file = self.render(rows, duration=1.0)
        with self.pulse.recorder(BUSY_RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            first, _, _ = live.send("start", rate=11025, rows=["440"])
            wait_for_more(recording, 0.3, "the sound at 11025 Hz")
            _, settled, _ = live.send("change", rate=RATE, rows=rows)
            wait_for_more(recording, 0.6, "the sound at 48000 Hz")
            live.stop()
        heard = samples_of(recording.data)
        # A sine from phase 0 begins at 0: the sound starts a sample before its first that is not.
        start = next(i for i, v in enumerate(heard) if v != 0) - 1
        # 0.2 s from 50 ms after the level's ramp: 8 kHz has whole cycles in it
        # (a sixth of the rate), so one bin of the transform is its level alone.
        length = RATE // 5
        at = start + settled - first + RAMP + RATE // 20
        self.assertGreaterEqual(len(heard), at + length, "the recording holds the window")

        def level(samples):
            bin_ = sum(v * complex(math.cos(2 * math.pi * n / 6), -math.sin(2 * math.pi * n / 6))
                       for n, v in enumerate(samples))
            return 2 * abs(bin_) / len(samples)

        wanted = level(file[:length])
        got = level(heard[at:at + length])
        print(f"8 kHz after 11025 -> 48000 Hz: {got:.0f} where the file has {wanted:.0f}")
        if abs(20 * math.log10(max(got, 1e-9) / wanted)) > 0.5:
            recording.fail_at(self, at, f"the 8 kHz row at {got:.0f}, not the file's {wanted:.0f}")

    def test_a_server_that_goes_away_is_told_and_nothing_hangs(self):
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            live.send("start", rows=["440"])
            wait_for_more(recording, 0.2, "the live sound")
            self.pulse.kill()
            killed = time.monotonic()
            live.process.stdin.write("lost\n")
            live.process.stdin.flush()
            told = live.output.wait_for_prefix("lost ", 10)
        self.assertIsNotNone(told, f"the player did not tell the lost server: {live.output.lines[-1:]}")
        _, at, what = told.split(" ", 2)
        self.assertEqual(what, "音声出力装置が使えなくなりました。\n")
        self.assertLess(float(at) - killed, 2.0, "told within 2 s")
        live.stop()  # the fade and the close end without a server
        # With a server again, live playback starts again.
        self.new_server()
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            live.send("start", rows=["440"])
            wait_for_more(recording, 0.2, "the live sound on the new server")
            live.stop()
        self.assertTrue(any(samples_of(recording.data)), "sound reached the new server")

    def test_every_sample_under_a_busy_loop_on_every_core(self):
        tones = ["440", "1234.5:0.7", "3001.3:0.3"]
        seconds = 30
        file = self.render(tones, duration=seconds + 10)
        with self.pulse.recorder(BUSY_RECORD_LATENCY_MS) as recording:
            live = Live(self.pulse)
            # The load comes once the sound flows, and stays for the 30 s.
            live.send("start", rows=tones, duration=seconds + 10)
            wait_for_more(recording, 0.5, "the sound flowing")
            with BusyCores(seconds + 15):
                wait_for_more(recording, seconds + 1, f"{seconds} s of sound under load", seconds + 60)
            lead, moves = live.lead()
            live.stop()
        print(f"the lead at the server: {1000 * lead:.0f} ms after {moves} moves")
        start = self.sound_start(samples_of(recording.data), file)
        # From the start: half a second before the load, then 30 s under it. The
        # server may run dry where the machine held the sound up longer than the
        # lead, once for each step the lead grew by then (it never came down
        # within the test: that takes a quiet minute).
        recording.check_every_sample(self, start, file[:int((seconds + 0.5) * RATE)], grown=moves)


class PipeWireLivePlayback(LivePlayback):
    """The same through PipeWire's PulseAudio server. It asks for one quantum
    at a time and says nothing when a late stream's quantum plays as silence:
    the player takes a request later than its lead for a dry run (LiveLead).
    Its graph adds a quantum and its own scheduling to the lead, so how soon an
    edit is heard (25 ms on a quiet machine, 52 ms once on a loaded one in the
    sanitizers' build) is printed but held to no limit."""
    server = PrivatePipeWire
    latency_limit = None


if __name__ == "__main__":
    unittest.main()
