"""The samples a WAVE file of ours must hold, computed from the sound's
definition: the sum of r*sin(2*pi*f*n/fs) over the sounding signals, normalized
so that its peak reaches full scale, scaled by the overall amplitude and
truncated toward zero; and a reader of a file's samples with Python's wave."""
import math
import wave

TWO_PI = 6.283185307179586


def expected_samples(fs, bits, duration, amp, signals):
    """signals: (frequency, ratio, muted) triples."""
    n_samples = int(duration * fs)
    sounding = [(f, r) for f, r, muted in signals if not muted]

    def s(n):
        t = n / fs
        total = 0.0
        for f, r in sounding:
            total = total + math.sin((TWO_PI * f) * t) * r
        return total

    peak = max((abs(s(n)) for n in range(n_samples)), default=0.0)
    full, zero = (127.0, 128.0) if bits == 8 else (32767.0, 0.0)
    g = full / peak if peak > 1e-300 else 0.0
    return [int(amp * (s(n) * g) + zero) for n in range(n_samples)]


def read_wave(path):
    """(rate, bits, channels, samples) read with Python's wave module."""
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
    if width == 1:
        samples = list(frames)
    else:
        samples = [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames), 2)]
    return rate, width * 8, channels, samples
