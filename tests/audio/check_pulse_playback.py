#!/usr/bin/env python3
"""Every sample reaches a real sound server, in order, with nothing missing,
repeated or put in between, while every core is busy: kalvo-render --play, and
the window's media player (player_click) started by a click on play. A server
that goes away under either is told within 2 s, and nothing hangs. A pause
goes on from the very sample it stopped at; a stop drops what the server holds.

The server is a private PulseAudio with a 48 kHz mono 16-bit null sink, whose
monitor is recorded with parec; the sound is three tones at unrelated
frequencies, rendered at 48 kHz so that it reaches the sink without
resampling. A device that was starved shows as silence inside the sound,
which may stand only where the machine itself stood still as long (see
MachineStalls). Every test runs on PipeWire's server (pipewire-pulse) too,
which today's desktops play through.

    check_pulse_playback.py KALVO_RENDER PLAYER_CLICK
"""
import contextlib
import os
import re
import subprocess
import sys
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_pulse import RATE, BusyCores, OutputLines, PrivatePipeWire, PulseTestCase, samples_of  # noqa: E402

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

    def wait_until_heard(self, recording, sound, seconds=30, paused=0.0):
        """Waits until the recording holds the whole sound and half a second after it (room
        for silence the machine's own stalls may have put inside it), and as many seconds
        more as the sound was paused."""
        def whole(data):
            start = sound_start(data, sound)
            return start >= 0 and len(data) >= start + len(sound) + int((0.5 + paused) * RATE) * 2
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

    def click_through(self, interrupt):
        """player_click plays the sound and clicks interrupt (pause or stop)
        half a second into it; the recording and the sound's samples."""
        path = os.path.join(self.dir.name, f"{interrupt}.wav")
        rendered = subprocess.run([RENDER, *TONES, "-r", str(RATE), "-d", "2", "-o", path],
                                  capture_output=True, timeout=120)
        self.assertEqual(rendered.returncode, 0, rendered.stderr.decode(errors="replace"))
        with wave.open(path, "rb") as w:
            sound = w.readframes(w.getnframes())
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            player = subprocess.Popen([PLAYER, path, "1", "0", interrupt, "500"], env=self.pulse.client_env(),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
            output = OutputLines(player.stdout)
            output.wait_for("ended\n", 60)
            if interrupt == "pause":
                self.wait_until_heard(recording, sound, paused=1.0)  # half a second, and what the sink held
            else:  # a second of the silence after the stop, during which the queue would have played on
                ended = recording.size()
                recording.wait_for_bytes(ended + RATE * 2)
            player.stdin.close()
            player.wait(30)
            output.join(10)
            player.stdout.close()
            errors = player.stderr.read()
            player.stderr.close()
            self.assertEqual(player.returncode, 0, errors)
        return recording, sound

    def test_a_pause_goes_on_from_the_sample_it_stopped_at(self):
        # The two seconds queued at the server wait through the pause: nothing
        # of them is lost or played twice.
        recording, sound = self.click_through("pause")
        data = recording.data
        start = sound_start(data, sound)
        self.assertGreaterEqual(start, 0, "the sound's beginning reached the sink")
        inserted = recording.check_every_sample(self, start // 2, samples_of(sound), paused=1)
        self.assertGreaterEqual(inserted, RATE * 0.3, "the pause was heard as silence")
        after = data[start + len(sound) + 2 * inserted:]
        self.assertEqual(after.count(0), len(after), "only silence after the sound")

    def test_a_stop_drops_what_the_server_holds(self):
        recording, sound = self.click_through("stop")
        data = recording.data
        start = sound_start(data, sound)
        self.assertGreaterEqual(start, 0, "the sound's beginning reached the sink")
        heard = data[start:].rstrip(b"\0")
        heard += b"\0" * (len(heard) % 2)
        # What played is the sound's beginning, unbroken, and ends soon after
        # the click: not the two seconds the server held.
        self.assertEqual(heard, sound[:len(heard)], "the sound's beginning, and then only silence")
        seconds = len(heard) / 2 / RATE
        self.assertGreater(seconds, 0.3, "the sound played until the stop")
        self.assertLess(seconds, 1.0, "the sound stopped soon after the click, half a second in")

    @contextlib.contextmanager
    def playing_six_seconds(self, name):
        """kalvo-render playing six seconds of the tones while the block runs; killed after it."""
        path = os.path.join(self.dir.name, name)
        player = subprocess.Popen([RENDER, *TONES, "-r", str(RATE), "-d", "6", "-o", path, "--play"],
                                  env=self.pulse.client_env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  text=True)
        try:
            yield player
        finally:
            player.kill()
            player.wait(30)
            player.stderr.close()

    def test_the_sound_is_queued_seconds_ahead_at_the_server(self):
        # What pacat does, so that a busy machine may hold the player up for
        # most of two seconds: the server reports the stream's queue, which
        # swings between about one and two seconds as the server asks for more.
        with self.playing_six_seconds("ahead.wav") as player:
            # Read for two seconds, from half a second after the stream first shows a queue.
            queued = []
            first = None
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and player.poll() is None:
                listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.pulse.client_env(),
                                         capture_output=True, text=True, timeout=30).stdout
                found = re.search(r"Buffer Latency: (\d+) usec", listing)
                if not found or int(found.group(1)) == 0:
                    continue
                first = first or time.monotonic()
                if time.monotonic() > first + 2.5:
                    break
                if time.monotonic() > first + 0.5:
                    queued.append(int(found.group(1)) / 1e6)
            self.assertGreater(len(queued), 5, f"the server never showed the stream's queue: {player.stderr.read()}")
            self.assertGreaterEqual(min(queued), 0.9, f"seconds queued at the server: {queued}")
            self.assertLessEqual(max(queued), 2.05, f"seconds queued at the server: {queued}")

    def kill_the_server_under(self, command, stdin=None):
        """Starts command (a player) and kills the server once its sound is
        heard; the player must end within 2 s. Its status, standard error and
        the seconds it took."""
        with self.pulse.recorder(RECORD_LATENCY_MS) as recording:
            player = subprocess.Popen(command, env=self.pulse.client_env(), stdin=stdin, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, text=True)
            recording.wait(lambda data: data.strip(b"\0") != b"", 30, "the sound at the sink")
            self.pulse.kill()
            killed = time.monotonic()
            try:
                player.wait(2.0)
            except subprocess.TimeoutExpired:
                player.kill()
                self.fail(f"{os.path.basename(command[0])} still plays 2 s after its server went away")
            finally:
                took = time.monotonic() - killed
                if player.stdin:
                    player.stdin.close()
                failure = player.stderr.read()
                player.stderr.close()
        return player.returncode, failure, took

    def test_a_server_that_goes_away_ends_the_play_with_a_failure(self):
        path = os.path.join(self.dir.name, "lost.wav")
        status, failure, took = self.kill_the_server_under(
            [RENDER, *TONES, "-r", str(RATE), "-d", "8", "-o", path, "--play"])
        self.assertEqual(status, 1, failure)
        self.assertEqual(failure, "kalvo-render: cannot play: the audio device went away while playing\n")
        print(f"a lost server told in {1000 * took:.0f} ms")
        # With a server again, playing works again.
        self.new_server()
        played = subprocess.run([RENDER, "440", "-d", "0.2", "-o", path, "--play"], env=self.pulse.client_env(),
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(played.returncode, 0, played.stderr)

    def test_the_window_player_stops_with_a_message_when_its_server_goes_away(self):
        path = os.path.join(self.dir.name, "lost-window.wav")
        rendered = subprocess.run([RENDER, "440", "-r", str(RATE), "-d", "8", "-o", path], capture_output=True,
                                  timeout=120)
        self.assertEqual(rendered.returncode, 0, rendered.stderr.decode(errors="replace"))
        # player_click ends with status 1 at the first message box, printing its text.
        status, failure, took = self.kill_the_server_under([PLAYER, path], stdin=subprocess.PIPE)
        self.assertEqual(status, 1, failure)
        self.assertTrue(failure.endswith(": 音声出力装置が使えなくなりました。\n詳細: サウンドサーバーとの接続が切れました\n"),
                        failure)
        print(f"the window's player told a lost server in {1000 * took:.0f} ms")


class PipeWirePlayback(PulsePlayback):
    """The same, through PipeWire's PulseAudio server (pipewire-pulse), which
    Debian 13's desktops and Debian 12's GNOME play through."""
    server = PrivatePipeWire

    def test_the_sound_is_queued_seconds_ahead_at_the_server(self):
        # pipewire-pulse lists no stream's queue (its Buffer Latency is 0), but
        # shows the queue the stream asked for, which it keeps for it.
        with self.playing_six_seconds("ahead.wav") as player:
            found = None
            deadline = time.monotonic() + 30
            while found is None and time.monotonic() < deadline and player.poll() is None:
                listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.pulse.client_env(),
                                         capture_output=True, text=True, timeout=30).stdout
                found = re.search(r'pulse\.attr\.tlength = "(\d+)"', listing)
            self.assertIsNotNone(found, f"the server never showed the stream: {player.stderr.read()}")
            seconds = int(found.group(1)) / (RATE * 2)
            self.assertGreaterEqual(seconds, 1.9, "seconds the stream asked the server to queue")
            self.assertLessEqual(seconds, 2.05, "seconds the stream asked the server to queue")


if __name__ == "__main__":
    unittest.main()
