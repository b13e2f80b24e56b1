#!/usr/bin/env python3
"""Every sample reaches a real sound server, in order, with nothing missing,
repeated or put in between, while every core is busy: kalvo-render --play, and
the window's media player (player_click) started by a click on play.

The server is a private PulseAudio with a 48 kHz mono 16-bit null sink, whose
monitor is recorded with parec; the sound is three tones at unrelated
frequencies, rendered at 48 kHz so that it reaches the sink without
resampling. A device that was starved shows as silence inside the sound,
which may stand only where the machine itself stood still as long (see
MachineStalls).

    check_pulse_playback.py KALVO_RENDER PLAYER_CLICK
"""
import os
import subprocess
import sys
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_pulse import RATE, BusyCores, OutputLines, PulseTestCase, samples_of  # noqa: E402

RENDER, PLAYER = sys.argv.pop(1), sys.argv.pop(1)
TONES = ["440", "1234.5:0.7", "3001.3:0.3"]
SECONDS = 3
# Long enough for a start, the sound and a slow end under load; the loops end by themselves then.
BUSY_SECONDS = SECONDS + 15
# How often parec is handed what the sink played; larger than the players' own
# buffers, so that the recording does not make the sink run faster than they ask.
RECORD_LATENCY_MS = 100


def sound_start(recording, sound):
    """Where the sound begins in the recording, on a sample boundary; -1 when it does not.

    Its first sample is 0 (every tone starts at phase 0), like the silence before it,
    so it is looked for by the samples that follow."""
    at = recording.find(sound[2:2 + 400])
    while at >= 0 and at % 2 != 0:
        at = recording.find(sound[2:2 + 400], at + 1)
    return at - 2 if at >= 2 else -1


class PulsePlayback(PulseTestCase):
    def check_heard(self, recording, sound):
        data = recording.data
        start = sound_start(data, sound)
        self.assertGreaterEqual(start, 0, "the sound's beginning reached the sink")
        self.assertEqual(data[:start].count(0), start, "only silence before the sound")
        inserted = recording.check_every_sample(self, start // 2, samples_of(sound))
        after = data[start + len(sound) + 2 * inserted:]
        self.assertEqual(after.count(0), len(after), "only silence after it: nothing played twice")

    def wait_until_heard(self, recording, sound, seconds=30):
        """Waits until the recording holds the whole sound and half a second after it (room
        for silence the machine's own stalls may have put inside it)."""
        def whole(data):
            start = sound_start(data, sound)
            return start >= 0 and len(data) >= start + len(sound) + RATE // 2 * 2
        recording.wait(whole, seconds, "the whole sound at the sink")

    def test_kalvo_render_plays_every_sample(self):
        path = os.path.join(self.dir.name, "render.wav")
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            with BusyCores(BUSY_SECONDS):
                played = subprocess.run([RENDER, *TONES, "-r", str(RATE), "-d", str(SECONDS), "-o", path, "--play"],
                                        env=self.pulse.client_env(), capture_output=True, timeout=120)
            self.assertEqual(played.returncode, 0, played.stderr.decode(errors="replace"))
            with wave.open(path, "rb") as w:
                self.assertEqual((w.getframerate(), w.getnchannels(), w.getsampwidth()), (RATE, 1, 2))
                sound = w.readframes(w.getnframes())
            # kalvo-render has ended: what it handed over must all be played by now, or soon.
            self.wait_until_heard(recording, sound)
        self.check_heard(recording, sound)

    def test_the_window_player_plays_every_sample(self):
        path = os.path.join(self.dir.name, "player.wav")
        rendered = subprocess.run([RENDER, *TONES, "-r", str(RATE), "-d", str(SECONDS), "-o", path],
                                  capture_output=True, timeout=120)
        self.assertEqual(rendered.returncode, 0, rendered.stderr.decode(errors="replace"))
        with wave.open(path, "rb") as w:
            sound = w.readframes(w.getnframes())
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            with BusyCores(BUSY_SECONDS):
                player = subprocess.Popen([PLAYER, path], env=self.pulse.client_env(), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                # The player says when the sound has ended, then keeps its device until told.
                output = OutputLines(player.stdout)
                output.wait_for("ended\n", 120)
            self.wait_until_heard(recording, sound)
            player.stdin.close()
            player.wait(30)
            output.join(10)
            self.assertEqual(player.returncode, 0, player.stderr.read())
            self.assertIn("ended\n", output.lines)
        self.check_heard(recording, sound)


if __name__ == "__main__":
    unittest.main()
