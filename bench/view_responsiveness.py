#!/usr/bin/env python3
"""How the window answers while its tone view works, on a virtual X screen
large enough for a 3840 x 2160 window, with one run printed side by side:

- idle wakeups: the voluntary context switches of all the program's threads
  over 10 s (from /proc), beside those of a Qt hello program on the same screen;
- answer time: a thread on its own X connection pings the window all along
  (_NET_WM_PING, which Qt answers from its GUI thread) and each step reports
  the slowest answer: setting up the sound that once froze the window (three
  rows at 48 kHz for 3 s), opening the large view, zooming it out six steps,
  resizing it to 1900 x 1000 and 3840 x 2160, moving the pointer over it,
  zooming in and out at that size, closing the window; the Qt hello program
  resized alike shows what a window of that size costs without any view;
- edit to paint: tone_view_latency's figures (in process, offscreen).

    python3 bench/view_responsiveness.py BUILD_DIR [--before OLD_BUILD_DIR]

--before runs the same steps on another build (an older commit's, say) first;
a step that leaves the window unanswering for more than a minute ends that
program's run and is reported as such.
"""
import argparse
import os
import select
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ui"))
from Xlib import X, display, protocol  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from desktop_user import (EDIT_SIG01_AMP, EDIT_SIG01_FREQ, WINDOW_TITLE, Desktop,  # noqa: E402
                          wait_for)

LARGE_TITLE = "音の形 - 正弦波の合成"
SCREEN = (4000, 2400)
ROW_PITCH = 20                          # pixels from one signal row to the next
COMBO_FSAMP = (4 + 112 + 28, 240 + 16 + 10)
EDIT_LDISP = (4 + 112 + 30, 240 + 103 + 10)
SMALL_VIEW = (4 + 116, 412 + 56)
IDLE_SECONDS = 10.0
GIVE_UP = 60.0                          # s without an answer: the run of that program ends
QUIET = 0.3                             # s after a step in which its late work is still counted


class Unanswered(Exception):
    pass


class Pinger(threading.Thread):
    """Pings a window without pause and keeps every answer's time."""

    def __init__(self, window_id):
        super().__init__(daemon=True)
        self.display = display.Display()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.window = self.display.create_resource_object("window", window_id)
        self.protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping = self.display.intern_atom("_NET_WM_PING")
        self.lock = threading.Lock()
        self.answers = []          # (sent, seconds to the answer)
        self.outstanding = None    # when the unanswered ping was sent
        self.running = True
        self.serial = 1

    def run(self):
        while self.running:
            self.serial += 1
            serial = self.serial
            event = protocol.event.ClientMessage(window=self.window, client_type=self.protocols,
                                                 data=(32, [self.ping, serial, self.window.id, 0, 0]))
            sent = time.monotonic()
            with self.lock:
                self.outstanding = sent
            self.window.send_event(event, event_mask=X.NoEventMask)
            self.display.flush()
            while self.running:
                answered = False
                while self.display.pending_events():
                    reply = self.display.next_event()
                    if (reply.type == X.ClientMessage and reply.client_type == self.protocols
                            and reply.data[1][1] == serial):
                        answered = True
                if answered:
                    with self.lock:
                        self.answers.append((sent, time.monotonic() - sent))
                        self.outstanding = None
                    break
                select.select([self.display], [], [], 0.05)
            time.sleep(0.005)

    def worst_since(self, start):
        """The slowest answer to a ping sent since start, and a ping still unanswered."""
        with self.lock:
            times = [t for sent, t in self.answers if sent >= start]
            if self.outstanding is not None:
                times.append(time.monotonic() - self.outstanding)
        return max(times, default=0.0)

    def answered_since(self, moment):
        with self.lock:
            return any(sent >= moment for sent, _ in self.answers)

    def stop(self):
        self.running = False
        self.join()


def wakeups(pid, seconds):
    """Voluntary context switches per second of all the threads of pid."""
    def total():
        count = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    for line in status:
                        if line.startswith("voluntary_ctxt_switches:"):
                            count += int(line.split()[1])
            except FileNotFoundError:
                pass
        return count
    before = total()
    time.sleep(seconds)
    return (total() - before) / seconds


class Run:
    """One program on the screen, driven step by step, each step's worst answer noted."""

    def __init__(self, kalvo, label):
        self.label = label
        self.results = []
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        self.program = subprocess.Popen([kalvo], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desktop = Desktop()
        self.window = self.desktop.find_titled(WINDOW_TITLE)
        self.pinger = None

    def start_pinging(self):
        """From now on the window is pinged without pause (and so never idle)."""
        self.pinger = Pinger(self.window.window.id)
        self.pinger.start()
        self.settle()

    def settle(self):
        """Until a ping sent a while after now is answered (or GIVE_UP passes): the
        window has done what the step set going, pictures computed meanwhile included."""
        now = time.monotonic()
        deadline = now + GIVE_UP
        while not self.pinger.answered_since(now + QUIET):
            if time.monotonic() > deadline:
                raise Unanswered()
            time.sleep(0.01)

    def step(self, name, action):
        start = time.monotonic()
        action()
        self.settle()
        worst = self.pinger.worst_since(start)
        self.results.append((name, worst))
        print(f"  {self.label}: {name}: {worst * 1000:.0f} ms", flush=True)

    def close(self):
        if self.pinger and self.pinger.running:
            self.pinger.stop()
        if self.program.poll() is None:
            self.program.kill()
        self.program.wait()
        self.desktop.close()


def type_into(window, point, text):
    desktop = window.desktop
    window.click(*point)
    desktop.key("ctrl+a")
    desktop.type_text(text)
    desktop.key("Return")


def set_up_sound(run):
    window = run.window
    desktop = run.desktop
    window.click(*COMBO_FSAMP)      # opens the list
    desktop.key("End")
    desktop.key("Return")           # 48000
    type_into(window, EDIT_LDISP, "3")
    for row, (frequency, amplitude) in enumerate([("20", "1"), ("440", "0.5"), ("3000", "0.2")]):
        offset = ROW_PITCH * row
        type_into(window, (EDIT_SIG01_FREQ[0], EDIT_SIG01_FREQ[1] + offset), frequency)
        type_into(window, (EDIT_SIG01_AMP[0], EDIT_SIG01_AMP[1] + offset), amplitude)


def pointer_moves(run, large, count, pause):
    left, top = large.origin()
    geometry = large.window.get_geometry()
    for k in range(count):
        # Back and forth over the waveform and the spectrum.
        x = left + 70 + (k * 37) % max(1, geometry.width - 100)
        y = top + (60 if k % 2 == 0 else geometry.height // 2 + 60) + (k * 13) % 200
        xtest.fake_input(run.desktop.display, X.MotionNotify, x=x, y=y)
        run.desktop.display.sync()
        time.sleep(pause)


def drive(run, moves, big_moves):
    run.step("setting up three rows, 48 kHz, 3 s", lambda: set_up_sound(run))
    holder = {}

    def open_large():
        run.window.double_click(*SMALL_VIEW)
        holder["large"] = run.desktop.find_titled(LARGE_TITLE)
    run.step("opening the large view", open_large)
    large = holder["large"]

    def focus_large():
        large.click(20, 10)
        run.desktop.wait_for_focus(large)
    focus_large()
    for k in range(6):
        run.step(f"zoom out, step {k + 1}", lambda: run.desktop.key("minus"))

    def resize(width, height):
        large.window.configure(x=0, y=0, width=width, height=height)
        run.desktop.display.sync()
    run.step("resize to 1900 x 1000", lambda: resize(1900, 1000))
    run.step(f"{moves} pointer moves at 1900 x 1000", lambda: pointer_moves(run, large, moves, 0.01))
    run.step("resize to 3840 x 2160", lambda: resize(3840, 2160))
    run.step(f"{big_moves} pointer moves at 3840 x 2160", lambda: pointer_moves(run, large, big_moves, 0.01))
    focus_large()
    for key in ("plus", "minus"):
        run.step(f"zoom '{key}' at 3840 x 2160", lambda: run.desktop.key(key))

    # The window goes: no more answers to wait for, but the program's end.
    run.pinger.stop()
    start = time.monotonic()
    run.window.close()
    try:
        run.program.wait(timeout=GIVE_UP)
    except subprocess.TimeoutExpired:
        raise Unanswered()
    ended = time.monotonic() - start
    print(f"  {run.label}: the program ended {ended * 1000:.0f} ms after the close request", flush=True)
    run.results.append(("close request to exit", ended))


def measure(build, label, moves, big_moves):
    run = Run(os.path.join(build, "ui", "kalvo"), label)
    try:
        # Once it shows, as a user leaves it.
        wait_for(lambda: run.window.window.get_attributes().map_state == X.IsViewable, 15, "the window shown")
        time.sleep(1.0)  # past its start-up
        idle = wakeups(run.program.pid, IDLE_SECONDS)
        print(f"  {label}: idle wakeups {idle:.1f}/s", flush=True)
        run.start_pinging()
        try:
            drive(run, moves, big_moves)
        except Unanswered:
            run.results.append(("(gave up: no answer)", GIVE_UP))
            print(f"  {label}: no answer for {GIVE_UP:.0f} s; this run ends here", flush=True)
        return idle, run.results
    finally:
        run.close()


def hello_run(build):
    """The Qt hello program: its idle wakeups, and how it answers when resized as
    the large view is (what a window of that size costs Qt and the X server)."""
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    hello = subprocess.Popen([os.path.join(build, "bench", "qt_hello")], env=env)
    desktop = Desktop()
    pinger = None
    try:
        window = desktop.find_titled("qt_hello")
        time.sleep(1.0)  # past its start-up
        idle = wakeups(hello.pid, IDLE_SECONDS)
        pinger = Pinger(window.window.id)
        pinger.start()
        results = []
        for width, height in ((1900, 1000), (3840, 2160)):
            start = time.monotonic()
            window.window.configure(x=0, y=0, width=width, height=height)
            desktop.display.sync()
            wait_for(lambda: pinger.answered_since(start + QUIET), GIVE_UP, "an answer")
            results.append((f"resize to {width} x {height}", pinger.worst_since(start)))
        return idle, results
    finally:
        if pinger:
            pinger.stop()
        desktop.close()
        hello.kill()
        hello.wait()


def latency(build):
    result = subprocess.run([os.path.join(build, "bench", "tone_view_latency")], capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    line = result.stdout.strip().splitlines()[-1] if result.stdout.strip() else result.stderr.strip()
    return line


def start_screen():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--before", help="another build to measure first, for comparison")
    parser.add_argument("--moves", type=int, default=200, help="pointer moves at each size")
    parser.add_argument("--before-moves", type=int, default=3, help="pointer moves at each size for --before")
    args = parser.parse_args()

    server = start_screen()
    try:
        runs = []
        if args.before:
            print(f"before ({args.before}):", flush=True)
            runs.append(("before",) + measure(args.before, "before", args.before_moves, args.before_moves)
                        + (latency(args.before),))
        print(f"now ({args.build}):", flush=True)
        runs.append(("now",) + measure(args.build, "now", args.moves, args.moves) + (latency(args.build),))
        hello, hello_results = hello_run(args.build)
    finally:
        server.kill()
        server.wait()

    print()
    print(f"{'':56}" + "".join(f"{label:>14}" for label, *_ in runs) + f"{'Qt hello':>14}")
    print(f"{'idle wakeups per second (10 s)':56}" + "".join(f"{idle:>14.1f}" for _, idle, _, _ in runs)
          + f"{hello:>14.1f}")
    steps = [name for name, _ in runs[-1][2]]
    for label, _, results, _ in runs:
        for name, _ in results:
            if name not in steps:
                steps.append(name)
    for name in steps:
        cells = []
        for _, _, results, _ in runs + [(None, None, hello_results, None)]:
            found = [t for n, t in results if n == name]
            cells.append(f"{found[0] * 1000:>11.0f} ms" if found else f"{'':>14}")
        title = name if name == "close request to exit" else f"worst answer: {name}"
        print(f"{title[:56]:56}" + "".join(cells))
    for label, _, _, line in runs:
        print(f"edit to paint of the small view, {label}: {line}")


if __name__ == "__main__":
    main()
