"""A PulseAudio server of the tests' own, and what its sink received.

The server runs with its own runtime, state and home folders under a temporary
folder, loads nothing but a native-protocol socket there and one null sink, and
never looks at a user's session: clients reach it through PULSE_SERVER alone,
with autospawn off. A null sink plays in real time by the system clock, and its
monitor carries exactly what the sink mixed, so recording the monitor shows
every sample a client handed over, and where silence took the place of a late
one. The sink runs at 48 kHz mono 16-bit: a stream of that format reaches it
without resampling, sample for sample.

It runs as root too (PulseAudio warns that it is not meant to, and works).

    with PrivatePulse() as pulse:
        with pulse.recorder() as recording:
            subprocess.run([...], env=pulse.client_env())
            recording.wait_for_bytes(n)
        recording.data   # the sink's samples, s16le
"""
import functools
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SINK = "kalvo_test"
RATE = 48000
BYTES_PER_SAMPLE = 2


def samples_of(data):
    """s16le bytes as samples."""
    return list(struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2]))


def _null_sink_takes_norewinds():
    """Whether this PulseAudio's null sink has norewinds (PulseAudio 15 on).

    A sink that rewinds mixes a stream anew after its monitor has already passed on
    the first mix, which would look like inserted sound in the recording."""
    usage = subprocess.run(["pulseaudio", "--dump-modules", "-v"], capture_output=True, text=True).stdout
    for block in usage.split("\n\n"):
        if "Name: module-null-sink\n" in block + "\n":
            return "norewinds=" in block
    return False


def _end_with_us():
    """In a child before it runs: it gets SIGTERM when we end, however we end
    (a test killed at its timeout leaves no server or recorder behind)."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def first_difference(a, b):
    """The first index at which a and b differ (the shorter one's length if one ends first), or None."""
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return None if len(a) == len(b) else min(len(a), len(b))


def _real_time(pid, priority, every_thread=False):
    """Puts pid (or every thread of it) under SCHED_FIFO at priority, as rtkit
    does for a desktop's sound server: root may, a user through sudo when it
    asks for no password. Whether it could."""
    command = ["chrt", *(["--all-tasks"] if every_thread else []), "--fifo", "--pid", str(priority), str(pid)]
    if os.geteuid() != 0:
        command = ["sudo", "-n", *command]
    try:
        return subprocess.run(command, capture_output=True, timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class OutputLines:
    """A child's output, read line by line on a thread of its own, for waiting
    until a given line has come (or the output has closed)."""

    def __init__(self, stream):
        self.lines = []
        self._changed = threading.Condition()
        self._closed = False
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._changed:
                self.lines.append(line)
                self._changed.notify_all()
        with self._changed:
            self._closed = True
            self._changed.notify_all()

    def wait_for(self, line, seconds):
        """Whether line has come within seconds (False too when the output closed first)."""
        with self._changed:
            self._changed.wait_for(lambda: line in self.lines or self._closed, timeout=seconds)
            return line in self.lines

    def wait_for_prefix(self, prefix, seconds):
        """The first line that begins with prefix, once it has come within seconds; None if it did not."""
        def found():
            return next((line for line in self.lines if line.startswith(prefix)), None)
        with self._changed:
            self._changed.wait_for(lambda: found() is not None or self._closed, timeout=seconds)
            return found()

    def join(self, seconds):
        self._thread.join(seconds)


class PrivatePulse:
    """A private PulseAudio daemon with one 48 kHz mono null sink."""

    # A stall of the machine itself as long as this can starve any sound of
    # ours: the live sound holds 30 to 40 ms ahead at the server, whose sink
    # keeps what it is handed, and a shorter pause leaves most of that in hand.
    machine_stall = 0.015

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kalvo-pulse-")
        self.runtime = os.path.join(self.folder, "runtime")
        self.home = os.path.join(self.folder, "home")
        for d in (self.runtime, self.home):
            os.makedirs(d, mode=0o700)
        self.socket = os.path.join(self.runtime, "native")
        self.log = os.path.join(self.folder, "pulseaudio.log")
        self.process = None
        self.killed = False  # by a test, on purpose (kill)
        # Clients read this instead of ~/.config/pulse/client.conf: no autospawn of
        # a server of the user's when ours is not there, and no memfd blocks (see
        # start()).
        self.client_conf = os.path.join(self.folder, "client.conf")
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\nenable-memfd = no\n")

    def _own_env(self):
        """Folders of our own, so that neither the server nor a client touches the user's."""
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "PULSE_RUNTIME_PATH": self.runtime,
            "PULSE_STATE_PATH": os.path.join(self.home, "state"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "PULSE_CLIENTCONFIG": self.client_conf,
            "PULSE_SERVER": "unix:" + self.socket,
            "LC_ALL": "C.UTF-8",
        }

    def start(self):
        sink = f"module-null-sink sink_name={SINK} rate={RATE} channels=1 format=s16le"
        if _null_sink_takes_norewinds():
            sink += " norewinds=1"
        script = os.path.join(self.folder, "server.pa")
        with open(script, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={self.socket} auth-anonymous=1\n")
            f.write(f"load-module {sink}\n")
            f.write(f"set-default-sink {SINK}\n")
        # The daemon's settings are the defaults (real-time scheduling and a
        # high priority where it may have them), less two watchdogs that kill
        # it without a word, leaving its socket behind: the limit on real-time
        # CPU time without a pause (200 ms, which a virtual machine's stolen
        # time can be charged against) and the CPU load limiter. Blocks go
        # through POSIX shared memory rather than memfd: the server has aborted
        # on its own memfd bookkeeping ("Cannot send block reference with
        # non-registered memfd ID"), and the samples are the same either way.
        daemon_conf = os.path.join(self.folder, "daemon.conf")
        with open(daemon_conf, "w") as f:
            f.write("rlimit-rttime = -1\nno-cpu-limit = yes\nenable-memfd = no\n")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--log-target=stderr", "--log-level=info", "--log-time=yes"],
            env=dict(self._own_env(), PULSE_CONFIG=daemon_conf), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True, preexec_fn=_end_with_us)
        # The server says when it has started (at the info level); its lines go
        # on into the log file for whoever has to find out what went wrong.
        started = threading.Event()

        def keep_log():
            with open(self.log, "wb") as log:
                for line in self.process.stderr:
                    log.write(line)
                    log.flush()
                    if b"Daemon startup complete." in line:
                        started.set()
            started.set()  # its error stream closed: the server has ended
        self.log_thread = threading.Thread(target=keep_log, daemon=True)
        self.log_thread.start()
        if not started.wait(20):
            raise TimeoutError("gave up after 20 s waiting for the private PulseAudio server")
        # Root's server makes its mixing thread real-time and raises its main
        # thread itself. A user's asks rtkit, which a test machine lacks, and
        # without it the sink falls behind now and then and plays silence (seen
        # as a user only); so the tests give it what rtkit would.
        if os.geteuid() != 0 and not _real_time(self.process.pid, 5, every_thread=True):
            print("note: the private sound server runs without real-time scheduling "
                  "(no root, and sudo asks for a password): it may fall behind under load", file=sys.stderr)
        if self.process.poll() is not None or not os.path.exists(self.socket):
            self.process.wait(10)
            raise RuntimeError(f"pulseaudio ended ({self.process.returncode}):\n{self.server_log()}")
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None:
            self.log_thread.join(10)
            self.process.stderr.close()
        self.process = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def server_log(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        """Ends the server at once (SIGKILL), as a test of a lost server does on purpose."""
        self.killed = True
        self.process.kill()

    def state(self):
        """Whether the server still runs; if not, how it ended and the end of its log."""
        if self.process is None or self.process.poll() is None:
            return "the server is running"
        tail = "".join(self.server_log().splitlines(keepends=True)[-40:])
        return f"the server has ended ({self.process.returncode}); the end of its log:\n{tail}"

    def client_env(self, **extra):
        """The environment of a client of this server; SDL is told to use it."""
        env = dict(os.environ)
        env.update(self._own_env())
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        env.update(extra)
        return env

    def recorder(self, latency_ms=5):
        return Recorder(self, latency_ms)


def _wait_for_change(folder, done, seconds):
    """Until done() holds, waking when something is made in folder (inotify), at most seconds."""
    import ctypes
    import select
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    try:
        IN_CREATE, IN_MOVED_TO = 0x100, 0x80
        if libc.inotify_add_watch(fd, os.fsencode(folder), IN_CREATE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
        end = time.monotonic() + max(0.0, seconds)
        while not done():
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return
            os.read(fd, 4096)
    finally:
        os.close(fd)


class PrivatePipeWire(PrivatePulse):
    """A private PipeWire with its PulseAudio server (pipewire-pulse), as
    Debian 13's desktops and Debian 12's GNOME run them, and the same null
    sink, loaded through that server. PipeWire, its session manager
    (WirePlumber, which links each stream to the sink), pipewire-pulse and a
    session bus of their own run with the same private folders, each ended
    with the test; clients reach them by PULSE_SERVER as they reach
    PulseAudio. The sink mixes in floats: 16-bit samples pass through it
    unchanged."""

    PROGRAMS = ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse")
    # PipeWire's graph takes a quantum (256 samples, 5.3 ms) at a time from
    # pipewire-pulse, which keeps about one ready: a stall of the machine
    # longer than a quantum can starve the server's own threads, whatever
    # the player holds there (seen: one quantum of silence in live sound
    # during a 9 ms stall, the lead untouched).
    machine_stall = 0.005

    def start(self):
        missing = [p for p in self.PROGRAMS + ("pactl",) if not shutil.which(p)]
        if missing:
            raise RuntimeError("the private PipeWire cannot start: " + ", ".join(missing) + " not installed "
                               "(tools/setup.sh installs them)")
        self.processes = []
        self.logfile = open(self.log, "wb")
        try:
            self._start_session()
        except BaseException:
            log = self.server_log()
            self.stop()
            raise RuntimeError(f"the private PipeWire did not start; its log:\n{log}")
        return self

    def _spawn(self, command, env, **options):
        options.setdefault("stdout", self.logfile)
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stderr=self.logfile,
                                   start_new_session=True, preexec_fn=_end_with_us, **options)
        self.processes.append(process)
        return process

    def _start_session(self):
        env = dict(self._own_env(), PIPEWIRE_RUNTIME_DIR=self.runtime, XDG_STATE_HOME=os.path.join(self.home, "state"),
                   DISABLE_RTKIT="1")
        # The bus says its address once it takes connections.
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:path=" + os.path.join(self.folder, "bus")], env, stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError("the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        for program in ("pipewire", "wireplumber", "pipewire-pulse"):
            self._spawn([program], env)
        self.process = self.processes[-1]  # the server the clients talk to
        self._wait_for_socket(time.monotonic() + 30)
        if not os.path.exists(self.socket):
            raise RuntimeError("pipewire-pulse made no socket in 30 s")
        # The sink is there for clients once the module has loaded: pactl
        # waits for that, and the stream of every client goes to it (PULSE_SINK).
        subprocess.run(["pactl", "load-module", "module-null-sink", f"sink_name={SINK}", f"rate={RATE}",
                        "channels=1", "format=s16le"], env=self.client_env(), check=True, capture_output=True,
                       timeout=30)
        # What rtkit gives a desktop's PipeWire, as for PulseAudio above.
        if os.geteuid() != 0:
            for process in self.processes[1:]:
                _real_time(process.pid, 5, every_thread=True)

    def _wait_for_socket(self, deadline):
        """Until the socket shows, a program ends or the deadline passes: told
        by inotify on the runtime folder, not looked for again and again."""
        _wait_for_change(self.runtime, lambda: os.path.exists(self.socket) or not self.running(),
                         deadline - time.monotonic())

    def _own_env(self):
        return dict(super()._own_env(), PULSE_SINK=SINK)

    def running(self):
        return bool(getattr(self, "processes", None)) and all(p.poll() is None for p in self.processes)

    def state(self):
        if self.running():
            return "the server is running"
        ended = ", ".join(f"{os.path.basename(p.args[0])} ({p.returncode})" for p in self.processes
                          if p.poll() is not None)
        tail = "".join(self.server_log().splitlines(keepends=True)[-40:])
        return f"the server has ended: {ended}; the end of its log:\n{tail}"

    def stop(self):
        for process in reversed(getattr(self, "processes", [])):
            if process.poll() is None:
                process.terminate()
        for process in getattr(self, "processes", []):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        self.process = None
        if getattr(self, "logfile", None) is not None:
            self.logfile.close()
            self.logfile = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def kill(self):
        """Ends every program of the session at once (SIGKILL), as a test of a lost server does on purpose."""
        self.killed = True
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        for process in self.processes:
            process.wait()


def _again_if_the_server_crashed(test):
    """Runs a test once more, on a new server, when it failed because the
    private server itself ended under it (its own fault, not the program's: a
    client cannot end a server). The crash is told with the end of the
    server's log; a second one fails the test."""
    @functools.wraps(test)
    def attempts(self):
        try:
            return test(self)
        except Exception:
            if self.pulse.running() or self.pulse.killed:
                raise
            print(f"{self.id()}: the private sound server crashed during the test, which runs once more "
                  f"on a new one; {self.pulse.state()}", file=sys.stderr)
        self.new_server()
        try:
            return test(self)
        except Exception:
            if self.pulse.running() or self.pulse.killed:
                raise
            self.fail(f"the private sound server crashed in two attempts; {self.pulse.state()}")
    return attempts


class PulseTestCase(unittest.TestCase):
    """Tests that share one private server and a scratch folder (self.dir.name).
    A test the server crashes under runs once more on a new server."""

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, member in list(vars(cls).items()):
            if name.startswith("test") and callable(member):
                setattr(cls, name, _again_if_the_server_crashed(member))

    server = PrivatePulse  # or PrivatePipeWire

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.pulse = cls.server().start()

    @classmethod
    def new_server(cls):
        cls.pulse.stop()
        cls.pulse = cls.server().start()

    def setUp(self):
        # A server that ended after an earlier test passed is replaced before this one.
        if not self.pulse.running():
            if not self.pulse.killed:
                print(f"the private sound server ended after the last test; {self.pulse.state()}", file=sys.stderr)
            self.new_server()

    @classmethod
    def tearDownClass(cls):
        cls.pulse.stop()
        cls.dir.cleanup()

# Silence may outlast the machine's pause by this much: once the machine runs
# again, the sound's thread must wake and the server must be handed the lead
# again before it plays on (seen: 105 ms of silence for a 100 ms pause).
REFILL = 0.010
# The shortest silence that a test's pause of half a second leaves (the sink
# plays what it holds, some tens of milliseconds, after the pause and before
# the sound goes on).
PAUSE_SILENCE = 0.3
# How often a test whose failure the machine's own stalls explain runs again.
STALL_ATTEMPTS = 3

# One per core, pinned to it: once it has been put at the highest real-time
# priority it says so, wakes every millisecond and tells each wake more than
# 5 ms late. The sleep to each due time is the measurement itself. Without
# real-time scheduling it ends at once: an ordinary thread's late wake says
# nothing of the machine, and a thousand wakes a second among the sound's
# ordinary threads hold them up.
_STALL_WITNESS = """
import os, sys, time
os.sched_setaffinity(0, {{{cpu}}})
sys.stdin.readline()  # the test has set its scheduling
if os.sched_getscheduler(0) != os.SCHED_FIFO:
    sys.exit(0)
print("watching", flush=True)
due = time.monotonic()
while True:
    due += 0.001
    time.sleep(max(0.0, due - time.monotonic()))
    late = time.monotonic() - due
    if late > 0.005:
        print(f"{{due:.6f}} {{late:.6f}}", flush=True)
        due = time.monotonic()
"""


class MachineStalled(Exception):
    """A test failed while the machine itself stood still (time taken by the
    host of a virtual machine): what it measured was not the program."""


class MachineStalls:
    """When each core could not run even a top-priority thread, while recording.

    A virtual machine's host may take its cores away for tens of milliseconds;
    no player can bridge a pause longer than the sound it holds ahead, and on a
    real sound card the same pause would break the sound too. A thread of the
    highest real-time priority on every core sees such a pause as a late wake
    (busy loops and the sound's own threads cannot delay it), which lets a test
    tell the machine's pause from a fault of the program."""

    def __init__(self):
        self.processes = []
        self.outputs = []

    def __enter__(self):
        for cpu in sorted(os.sched_getaffinity(0)):
            process = subprocess.Popen([sys.executable, "-c", _STALL_WITNESS.format(cpu=cpu)],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                       preexec_fn=_end_with_us)
            self.processes.append(process)
            self.outputs.append(OutputLines(process.stdout))
            _real_time(process.pid, os.sched_get_priority_max(os.SCHED_FIFO))
            process.stdin.write("go\n")
            process.stdin.close()
        return self

    def __exit__(self, *exc):
        for process, output in zip(self.processes, self.outputs):
            process.terminate()
            process.wait(10)
            output.join(10)
            process.stdout.close()

    def watching(self):
        """Whether every core has its witness (they need real-time scheduling)."""
        return bool(self.outputs) and all(output.wait_for("watching\n", 10) for output in self.outputs)

    def longest_between(self, begin, end):
        """The longest stall (its length in seconds) that overlaps begin..end (time.monotonic()), or 0."""
        longest = 0.0
        for output in self.outputs:
            for line in list(output.lines)[1:]:
                start, length = map(float, line.split())
                if start < end and start + length > begin:
                    longest = max(longest, length)
        return longest


def again_if_the_machine_stalled(test):
    """Runs a test again, up to STALL_ATTEMPTS times in all, when it failed
    with MachineStalled; any other failure stands at once."""
    @functools.wraps(test)
    def attempts(self):
        for attempt in range(1, STALL_ATTEMPTS + 1):
            try:
                return test(self)
            except MachineStalled as stalled:
                print(f"attempt {attempt} of {STALL_ATTEMPTS}: {stalled}", file=sys.stderr)
                last = stalled
        self.fail(f"the machine stalled in each of {STALL_ATTEMPTS} attempts; the last: {last}")
    return attempts


class Recorder:
    """What the null sink plays, read from its monitor as it comes, each piece
    with the time it arrived (time.monotonic()), and the machine's own stalls
    meanwhile (stalls)."""

    def __init__(self, pulse, latency_ms):
        self.pulse = pulse
        self.latency_ms = latency_ms
        self.pieces = []  # (arrival time, bytes)
        self._arrived = threading.Condition()  # guards pieces and _size; told of every piece
        self._size = 0
        self._ended = False  # parec's output has closed
        self.process = None
        self.thread = None
        self.stalls = MachineStalls()

    def __enter__(self):
        self.stalls.__enter__()
        self.process = subprocess.Popen(
            ["parec", "--raw", f"--device={SINK}.monitor", "--format=s16le", f"--rate={RATE}", "--channels=1",
             f"--latency-msec={self.latency_ms}"],
            env=self.pulse.client_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
            preexec_fn=_end_with_us)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # Recording has begun once the first piece of the sink's silence has come.
        try:
            self.wait_for_bytes(1)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(10)
        self.thread.join(10)
        self.process.stdout.close()
        self.process.stderr.close()
        self.stalls.__exit__(*exc)

    def played_at(self, index):
        """When the sink played sample index of the recording: its piece's arrival, less the samples after it."""
        at = 0
        with self._arrived:
            pieces = list(self.pieces)
        for arrived, piece in pieces:
            count = len(piece) // BYTES_PER_SAMPLE
            if index < at + count:
                return arrived - (at + count - index) / RATE
            at += count
        raise IndexError(f"sample {index} was never recorded")

    def _longest_stall(self, test, message, begin, end):
        """The machine's longest stall between begin and end (time.monotonic());
        fails test with message when the stalls are not watched."""
        if not self.stalls.watching():
            test.fail(message + " (the machine's own stalls are not watched: no real-time scheduling here, "
                                "neither as root nor through sudo)")
        return self.stalls.longest_between(begin, end)

    def _around(self, test, index, message):
        """The time around when the sink played sample index in which a stall
        may explain it. A pause of the machine that starved the sound came
        before the silence played (by up to the sound held ahead), and a piece
        of the recording may arrive late by its own length: half a second back."""
        try:
            played = self.played_at(index)
        except IndexError:
            test.fail(message + " (the recording ends before it)")
        return played - 0.5, played + 0.1

    def fail_at(self, test, index, message):
        """Fails test for what the sink played at sample index (see fail_unless_stalled)."""
        self.fail_unless_stalled(test, message, *self._around(test, index, message))

    def check_every_sample(self, test, start, sound, grown=0, paused=0):
        """The recording from sample start holds sound, every sample in order,
        nothing lost, altered or repeated. Silence may stand between two of its
        samples only where the machine itself stood still about as long (REFILL; a
        pause no player bridges: see MachineStalls), or, as many times as grown
        says, where the player found the server had run dry and held more sound
        ahead from then on (live playback's lead), or, as many times as paused
        says, where the user paused it (a silence of PAUSE_SILENCE at least);
        each such silence is told on standard error. Where the server ran dry
        (a stall, or a step of the lead) PipeWire may have played the silence in
        place of sound, which is then lost, not late. Returns the samples of
        silence put in, in all."""
        heard = samples_of(self.data)[start:]
        i = j = 0  # in heard, in sound
        inserted = 0
        while True:
            d = first_difference(heard[i:i + len(sound) - j], sound[j:])
            if d is None:
                return inserted
            i, j = i + d, j + d
            if i >= len(heard):
                test.fail(f"the recording ends at sample {j} of {len(sound)} of the sound")
            zeros = 0
            while i + zeros < len(heard) and heard[i + zeros] == 0:
                zeros += 1
            message = (f"sample {j} ({j / RATE:.3f} s) of the sound differs; "
                       f"{zeros} samples ({1000 * zeros / RATE:.1f} ms) of silence there")
            # Where the silence ends the sound goes on, the first of its samples perhaps 0 too.
            probe = sound[j:j + 200]
            resume = next((z for z in range(1, zeros + 1) if heard[i + z:i + z + len(probe)] == probe), None)
            lost = 0
            if resume is None:
                # PipeWire plays silence in place of a quantum that came too late
                # to its graph: the sound goes on after the silence, that much of
                # it lost. That is the server running dry, as above.
                lost = next((k for k in range(1, zeros + 1)
                             if heard[i + zeros:i + zeros + 200] == sound[j + k:j + k + 200]), None)
                if lost is None:
                    test.fail(message + ", and the sound does not go on after it unchanged")
                resume = zeros
                message += f", played in place of {lost} samples of the sound"
            stall = self._longest_stall(test, message, *self._around(test, start + i, message))
            if stall >= max(self.pulse.machine_stall, resume / RATE - REFILL):
                print(f"{message}, while the machine itself stood still for {1000 * stall:.0f} ms", file=sys.stderr)
            elif paused > 0 and lost == 0 and resume >= PAUSE_SILENCE * RATE:
                paused -= 1
                print(f"{resume} samples ({1000 * resume / RATE:.0f} ms) of silence before sample {j} of the "
                      f"sound: the pause", file=sys.stderr)
            elif grown > 0:
                grown -= 1
                print(f"{message} (the machine's longest stall then: {1000 * stall:.0f} ms), after which the player "
                      f"held more ahead", file=sys.stderr)
            else:
                test.fail(message + f" (the machine's longest stall then: {1000 * stall:.0f} ms)")
            inserted += resume - lost
            i += resume
            j += lost

    def fail_unless_stalled(self, test, message, begin, end):
        """Fails test with message; as MachineStalled if the machine stood still
        long enough to explain it between begin and end (time.monotonic())."""
        stall = self._longest_stall(test, message, begin, end)
        if stall >= self.pulse.machine_stall:
            raise MachineStalled(f"{message}, while the machine itself stood still for {1000 * stall:.0f} ms")
        test.fail(message + f" (the machine's longest stall then: {1000 * stall:.0f} ms)")

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            piece = os.read(fd, 65536)
            with self._arrived:
                if piece:
                    self.pieces.append((time.monotonic(), piece))
                    self._size += len(piece)
                else:
                    self._ended = True
                self._arrived.notify_all()
            if not piece:
                return

    def size(self):
        with self._arrived:
            return self._size

    def wait(self, condition, seconds, what):
        """Until condition(data) holds, checked as each piece arrives."""
        with self._arrived:
            def holds():
                return self._ended or condition(b"".join(piece for _, piece in self.pieces))
            if not self._arrived.wait_for(holds, timeout=seconds):
                raise TimeoutError(f"gave up after {seconds} s waiting for {what}")
            if not condition(b"".join(piece for _, piece in self.pieces)):
                raise RuntimeError(f"parec ended before {what}: " +
                                   self.process.stderr.read().decode(errors="replace") + self.pulse.state())

    def wait_for_bytes(self, count, seconds=30):
        self.wait(lambda data: len(data) >= count, seconds, f"{count} bytes from the sink's monitor")

    @property
    def data(self):
        with self._arrived:
            return b"".join(piece for _, piece in self.pieces)

    def sound_after(self, moment, hold=0.1):
        """How much sound the sink played after moment (time.monotonic()) before
        its first silence of hold seconds or more, in seconds: what a listener
        still hears after a pause or a stop. Counted in the pieces that arrived
        after moment, so what the sink mixed ahead of its clock counts too; None
        if no such silence came."""
        with self._arrived:
            pieces = [piece for arrived, piece in self.pieces if arrived > moment]
        samples = samples_of(b"".join(pieces))
        run = 0
        for i, sample in enumerate(samples):
            run = run + 1 if sample == 0 else 0
            if run >= hold * RATE:
                return (i + 1 - run) / RATE
        return None

    def first_sound_after(self, moment):
        """When the sink played its first sample that is not silence after moment
        (time.monotonic()), or None: the arrival of the piece that holds it, less
        the time of the samples after it in that piece."""
        with self._arrived:
            pieces = list(self.pieces)
        for arrived, piece in pieces:
            if arrived < moment or not piece.strip(b"\0"):
                continue  # played before the moment, or silence throughout
            samples = len(piece) // BYTES_PER_SAMPLE
            for k in range(samples):
                played = arrived - (samples - k) / RATE
                if played >= moment and piece[2 * k:2 * k + 2] != b"\0\0":
                    return played
        return None


class BusyCores:
    """A busy loop on every core this process may use (or `loops` of them), for
    at most `seconds`: each loop ends by itself then, even if nobody stops it.

    On a desktop the sound server runs with a priority above ordinary work
    (real-time or nice -11, given by rtkit), and so does SDL's audio thread
    (nice -20 as root, or through rtkit). Root gets those here too, and the
    loops run at nice 0 against them. A user's server is given real-time
    scheduling by the tests (through sudo), but SDL's audio thread stays at
    nice 0 without rtkit, so the loops run 11 steps nicer instead: the same
    order between the sound and the load as on that user's desktop."""

    def __init__(self, seconds, loops=None):
        self.seconds = seconds
        self.loops = loops if loops is not None else len(os.sched_getaffinity(0))  # one a core unless told
        self.nice = 0 if os.geteuid() == 0 else 11
        self.processes = []

    def __enter__(self):
        loop = f"import time\nend = time.monotonic() + {self.seconds}\nwhile time.monotonic() < end: pass\n"
        for _ in range(self.loops):
            self.processes.append(subprocess.Popen([sys.executable, "-c", loop],
                                                   preexec_fn=lambda: (_end_with_us(), os.nice(self.nice))))
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
            p.wait(10)
