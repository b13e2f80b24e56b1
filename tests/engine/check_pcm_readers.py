#!/usr/bin/env python3
"""Reads files of every PCM encoding and 1, 2 and 6 channels back with readers
we did not write: sox (its own header parser and decoder) and a RIFF walker
over Python's struct written here from the format's definition. The expected
samples are computed here: v = amp * (s * full scale), the zero level added,
clipped, truncated toward zero; floats are amp * s rounded to the nearest
float. The same double operations as the writer's, so integers agree exactly."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

WRITER = sys.argv.pop(1)
FRAMES = 1001  # odd: a mono 8 or 24-bit data chunk of odd size

# name: (bits, full scale, zero level, lowest, highest, is float)
ENCODINGS = {
    "u8": (8, 127.0, 128.0, 0, 255, False),
    "s16": (16, 32767.0, 0.0, -32768, 32767, False),
    "s24": (24, 8388607.0, 0.0, -8388608, 8388607, False),
    "s32": (32, 2147483647.0, 0.0, -2147483648, 2147483647, False),
    "f32": (32, 1.0, 0.0, None, None, True),
}
GUID_TAIL = bytes.fromhex("000010008000 00aa00389b71".replace(" ", ""))
MASKS = {1: 0x4, 2: 0x3, 6: 0x3F}


def value(n, c):
    return (((7 * n + 13 * c) % 201) - 100) / 100.0


def expected(name, channels, amp):
    bits, full, zero, lowest, highest, is_float = ENCODINGS[name]
    out = []
    for n in range(FRAMES):
        for c in range(channels):
            v = amp * (value(n, c) * full)
            if is_float:
                out.append(struct.unpack("<f", struct.pack("<f", v))[0])
            else:
                v = min(max(v + zero, lowest), highest)
                out.append(int(v))  # int() truncates toward zero
    return out


def parse(path):
    """The fmt fields, the fact frames and the samples of a RIFF/WAVE file."""
    with open(path, "rb") as f:
        data = f.read()
    riff, size, wave = struct.unpack_from("<4sI4s", data, 0)
    assert riff == b"RIFF" and wave == b"WAVE", (riff, wave)
    assert size == len(data) - 8, (size, len(data))
    chunks, pos = {}, 12
    while pos + 8 <= len(data):
        cid, csize = struct.unpack_from("<4sI", data, pos)
        chunks[cid] = data[pos + 8:pos + 8 + csize]
        pos += 8 + csize + (csize & 1)
    fmt = chunks[b"fmt "]
    tag, channels, rate, byte_rate, block, bits = struct.unpack_from("<HHIIHH", fmt, 0)
    info = {"tag": tag, "channels": channels, "rate": rate, "byte_rate": byte_rate, "block": block, "bits": bits,
            "fmt_size": len(fmt), "order": list(chunks)}
    if len(fmt) >= 18:
        info["cb_size"] = struct.unpack_from("<H", fmt, 16)[0]
    if tag == 0xFFFE:
        valid, mask, sub = struct.unpack_from("<HII", fmt, 18)
        info.update(valid=valid, mask=mask, sub=sub, guid_tail=fmt[28:40])
    if b"fact" in chunks:
        info["fact"] = struct.unpack("<I", chunks[b"fact"])[0]
    raw, width = chunks[b"data"], bits // 8
    float_data = tag == 3 or (tag == 0xFFFE and info["sub"] == 3)
    if float_data:
        samples = list(struct.unpack(f"<{len(raw) // 4}f", raw))
    else:
        samples = [int.from_bytes(raw[i:i + width], "little", signed=bits > 8) for i in range(0, len(raw), width)]
    return info, samples


class Readers(unittest.TestCase):
    AMPS = {"u8": 0.9, "s16": 1.3, "s24": 0.77, "s32": 1.0, "f32": 0.6}  # 1.3: clipping

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, channels, rate=44100):
        path = os.path.join(self.dir.name, f"{name}-{channels}.wav")
        subprocess.run([WRITER, path, str(rate), str(channels), name, str(FRAMES), repr(self.AMPS[name])], check=True)
        return path

    def cases(self):
        for name in ENCODINGS:
            for channels in (1, 2, 6):
                with self.subTest(encoding=name, channels=channels):
                    yield name, channels

    def test_struct_reader(self):
        for name, channels in self.cases():
            bits, _, _, _, _, is_float = ENCODINGS[name]
            info, samples = parse(self.write(name, channels))
            extensible = channels > 2 or (bits > 16 and not is_float)
            self.assertEqual((info["channels"], info["rate"], info["bits"]), (channels, 44100, bits))
            self.assertEqual(info["block"], channels * bits // 8)
            self.assertEqual(info["byte_rate"], 44100 * info["block"])
            if extensible:
                self.assertEqual((info["tag"], info["fmt_size"], info["cb_size"]), (0xFFFE, 40, 22))
                self.assertEqual((info["valid"], info["mask"], info["sub"]), (bits, MASKS[channels], 3 if is_float else 1))
                self.assertEqual(info["guid_tail"], GUID_TAIL)
            else:
                self.assertEqual(info["tag"], 3 if is_float else 1)
                self.assertEqual(info["fmt_size"], 18 if is_float else 16)
            if is_float:
                self.assertEqual(info["fact"], FRAMES)
                self.assertEqual(info["order"], [b"fmt ", b"fact", b"data"])
            else:
                self.assertNotIn("fact", info)
            self.assertEqual(samples, expected(name, channels, self.AMPS[name]))

    def test_sox(self):
        for name, channels in self.cases():
            bits, full, _, _, _, is_float = ENCODINGS[name]
            path = self.write(name, channels)
            info = {k: subprocess.run(["soxi", k, path], check=True, capture_output=True, text=True).stdout.strip()
                    for k in ("-r", "-c", "-b", "-s", "-e")}
            self.assertEqual((info["-r"], info["-c"], info["-b"], info["-s"]),
                             ("44100", str(channels), str(bits), str(FRAMES)))
            self.assertIn("Floating Point PCM" if is_float else "Integer PCM", info["-e"])
            decoded = subprocess.run(["sox", path, "-t", "f64", "-"], check=True, capture_output=True)
            # sox 14.4 warns of every extensible header with a non-PCM sub-format
            # (it looks for cbSize again after the extension); nothing else may.
            known = b"sox WARN wav: wave header missing extended part of fmt chunk\n"
            self.assertEqual(decoded.stderr, known if is_float and channels > 2 else b"")
            raw = decoded.stdout
            got = struct.unpack(f"<{len(raw) // 8}d", raw)
            want = expected(name, channels, self.AMPS[name])
            self.assertEqual(len(got), len(want))
            if is_float:
                # sox holds samples as 32-bit integers: floats come back to within 2^-31.
                worst = max(abs(a - b) for a, b in zip(got, want))
                self.assertLessEqual(worst, 2.0 ** -30)
            else:
                # sox scales an integer of b bits by 2^-(b-1), the unsigned 8-bit one after taking 128 off.
                if name == "u8":
                    want = [u - 128 for u in want]
                self.assertEqual(list(got), [q / 2.0 ** (bits - 1) for q in want])


if __name__ == "__main__":
    unittest.main()
