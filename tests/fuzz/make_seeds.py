#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus into tests/fixtures/fuzz/<target>/.

The seeds are crafted files: well-formed ones as the game writes them and the
awkward shapes the loaders must survive (cut short, no end marker, values out
of range, names without a NUL, text with broken Shift-JIS). Run it again only
to change the seeds:  python3 tests/fuzz/make_seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "fuzz")


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def name(text):
    raw = text.encode("cp932") if isinstance(text, str) else text
    return (raw + b"\0" * 13)[:13]


def write(target, label, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, label), "wb") as f:
        f.write(data)


# Profile: 213 bytes, practice (name, speed, count, power, puni speed, stage,
# interval, 3 items), two versus sides (name, character, kind, 3 items, full
# power byte), three binding sets of 8 keys.
def profile(pname="player", levels=(6, 5, 5, 0, 5, 12), items=(0, 0, 0), sides=None, keys=None):
    data = name(pname) + i32(*levels) + i32(*items)
    for side in sides or [("player", 0, 0, (0, 0, 0), 0)] * 2:
        n, character, kind, its, full = side
        data += name(n) + i32(character, kind) + i32(*its) + bytes([full])
    for keyset in keys or [(0xCD, 0xCB, 0xD0, 0xC8, 0x39, 0x1E, 0x1F, 0x20),
                           (0x23, 0x21, 0x22, 0x14, 0x2E, 0x1E, 0x1F, 0x20),
                           (0xCD, 0xCB, 0xD0, 0xC8, 0x2B, 0x26, 0x27, 0x92)]:
        data += i32(*keyset)
    assert len(data) == 213
    return data


defaults = profile()
write("fuzz_profile", "defaults", defaults)
write("fuzz_profile", "empty", b"")
write("fuzz_profile", "cut_at_98", defaults[:98])
write("fuzz_profile", "longer", defaults + b"trailing bytes")
write("fuzz_profile", "japanese_names",
      profile("ゾロぷに太郎", sides=[("ネブ", 6, 2, (4, 3, 2), 1), ("兄弟ぷにぷに", 3, 1, (1, 1, 1), 1)]))
write("fuzz_profile", "out_of_range",
      profile(b"ABCDEFGHIJKLM", levels=(99, -5, 2**31 - 1, -2**31, 0, 31), items=(5, -1, 255),
              sides=[(b"\xff" * 13, 7, -1, (9, 9, 9), 2), (b"\x81" * 13, -7, 3, (-4, 4, 0), 255)],
              keys=[(256, -1, 1000, 0, 0, 0, 0, 0)] * 3))
write("fuzz_profile", "name_left_overs", profile(b"ab\0yer\0\0\0\0\0\0\0"))

# Practice replay: 49-byte header, one byte per frame, then 0xFF.
def practice(header_name="player", levels=(6, 5, 5, 0, 5, 12), items=(0, 0, 0), stream=b"", end=True):
    return name(header_name) + i32(*levels) + i32(*items) + stream + (b"\xff" if end else b"")


walk_and_fire = bytes([0x01] * 30 + [0x10, 0x10, 0] + [0x04] * 20 + [0] * 200)
write("fuzz_practice_replay", "saved_before_any_match", b"\0" * 49 + b"\xff")
write("fuzz_practice_replay", "walk_and_fire", practice(stream=walk_and_fire))
write("fuzz_practice_replay", "items", practice(items=(1, 3, 4), stream=bytes([0x20, 0, 0x40, 0, 0x80] + [0x11] * 60)))
write("fuzz_practice_replay", "no_end_marker", practice(stream=walk_and_fire[:40], end=False))
write("fuzz_practice_replay", "cut_in_header", practice()[:20])
write("fuzz_practice_replay", "out_of_range",
      practice(b"\x82" * 13, levels=(51, 51, 21, -4, 11, 31), items=(5, -1, 99), stream=bytes([0xFE, 0x7F] * 50)))
write("fuzz_practice_replay", "bytes_after_end", practice(stream=b"\x01\x02") + b"\x04" * 10)

# Streams at the 35999-frame cut, each side of it, with and without the end
# marker, and one running far past it. The streams repeat one short pattern,
# so the files are big but compress to almost nothing.
LIMIT = 35999
MAX_LEN = 80000  # the replay targets' -max_len in run_fuzzers.sh
moves = [0x01] * 24 + [0x11, 0x01] + [0x04] * 16 + [0x02] * 30 + [0x10, 0] * 4 + [0x08] * 20 + [0x20, 0, 0x40, 0]
practice_pattern = bytes(moves + [0x80, 0x0C, 0x03, 0xFE] + [0] * 60)


def frames(pattern, n):
    return (pattern * (n // len(pattern) + 1))[:n]


for n, end in ((LIMIT - 1, True), (LIMIT, True), (LIMIT, False), (LIMIT + 1, True), (LIMIT + 1, False)):
    write("fuzz_practice_replay", "%d_frames_%s" % (n, "end" if end else "no_end"),
          practice(stream=frames(practice_pattern, n), end=end))
far = frames(practice_pattern, MAX_LEN - 49)
write("fuzz_practice_replay", "far_past_limit", practice(stream=far[:50000] + b"\xff" + far[50001:], end=False))

# Versus replay: two 34-byte side records, then pairs, the last with 2P 0xFF.
def side(side_name="player", character=0, kind=0, items=(0, 0, 0), full=0):
    return name(side_name) + i32(character, kind) + i32(*items) + bytes([full])


def versus(sides=None, pairs=b"", end=b"\x00\xff"):
    a, b = sides or (side(), side())
    return a + b + pairs + end


both_walk = bytes(sum(([0x01, 0x02] for _ in range(25)), []) + sum(([0x10, 0x10] for _ in range(3)), [])
                  + [0, 0] * 300)
write("fuzz_versus_replay", "saved_before_any_match", b"\0" * 68 + b"\xff\xff")
write("fuzz_versus_replay", "both_walk_and_fire", versus(pairs=both_walk))
write("fuzz_versus_replay", "characters_and_items",
      versus((side("ネブ", 6, 2, (4, 1, 2), 1), side("ゼルノ", 5, 1, (3, 3, 3), 0)),
             pairs=bytes([0x20, 0x40, 0x10, 0x80] * 40)))
write("fuzz_versus_replay", "odd_length", versus(pairs=both_walk[:31], end=b""))
write("fuzz_versus_replay", "1p_end_byte_first", versus(pairs=b"\xff\x01\xff\x02", end=b"\x07\xff"))
write("fuzz_versus_replay", "cut_in_second_side", versus()[:50])
write("fuzz_versus_replay", "out_of_range",
      versus((side(b"\xfc" * 13, 7, 3, (5, -1, 6), 9), side(b"Z" * 13, -1, -9, (2**31 - 1, 0, 0), 255)),
             pairs=bytes([0xFE, 0xFE] * 20)))

# The 1P side holds all eight actions now and then: that never ends a stream.
second_player = practice_pattern[40:] + practice_pattern[:40]
versus_pattern = bytes(sum(([a, b] for a, b in zip(practice_pattern, second_player)), []) + [0xFF, 0x10, 0xFF, 0x01])
for n, end in ((LIMIT - 1, True), (LIMIT, True), (LIMIT, False), (LIMIT + 1, True), (LIMIT + 1, False)):
    write("fuzz_versus_replay", "%d_frames_%s" % (n, "end" if end else "no_end"),
          versus(pairs=frames(versus_pattern, 2 * n), end=b"\x07\xff" if end else b""))
far = frames(versus_pattern, MAX_LEN - 68)
write("fuzz_versus_replay", "far_past_limit", versus(pairs=far[:2 * 38000] + b"\x00\xff" + far[2 * 38001:], end=b""))

# Text: a byte limit first (its value modulo 40), then the bytes.
write("fuzz_sjis_text", "ascii", b"\x0cplayer")
write("fuzz_sjis_text", "japanese_sjis", b"\x0c" + "ゾロぷにシミュレータ ver 0.84".encode("cp932"))
write("fuzz_sjis_text", "japanese_utf8", b"\x0c" + "ぷに兄弟ネブ".encode("utf-8"))
write("fuzz_sjis_text", "utf8_with_backspaces", b"\x0c" + "あいう\x08え\x08\x08ABC".encode("utf-8"))
write("fuzz_sjis_text", "cut_lead_byte", b"\x0c" + "被弾".encode("cp932")[:3])
write("fuzz_sjis_text", "not_cp932", b"\x0c\x80\xa0\xfd\xfe\xff\x81\x7f\x85\x40")
write("fuzz_sjis_text", "halfwidth_kana", b"\x05" + "ｿﾞﾛﾌﾟﾆ".encode("cp932"))
write("fuzz_sjis_text", "four_byte_utf8", b"\x0c" + "😀a𠀋b".encode("utf-8"))
write("fuzz_sjis_text", "limit_edge", b"\x01" + "あ".encode("utf-8"))
