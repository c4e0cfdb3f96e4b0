#!/usr/bin/env python3
"""Forged part sets for the combine target and forged parts for the part
reader, made here byte by byte rather than cut by qx.

qx cuts only sets that keep the rules; these mix the two styles and give
new-style parts headers that no split writes (split size 0, total length 0,
counts 0 and 256, negative sizes, lines left out), each with a header CRC
that matches, so that the combine gets past the CRC check to the values
behind it. AUTOBIN-wrapped parts are there too: the combine takes them for
files that are no part file. Recovery parts of both versions for their
reader, whole and with headers that fail one check each behind a CRC-16
that matches; those of version 2 also with slice tables that fail theirs.

Usage: fuzz/forge_sets.py corpus-dir   (writes into its combine/,
part_reader/ and recovery_reader/ folders)
"""

import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the sources
from part_checksums import crc16  # noqa: E402

NAME = b"data.txt"
STAMP = b"19980704153012"
DOS_TIME = 0x24E47BC6  # 1998-07-04 15:30:12
SIGNATURE = b".QX V2.00g (20000310)\n"
CUT = b"#~#~"  # what the combine target cuts its input at
# 25 bytes in parts of 10: 10, 10 and 5.
SOURCE = b"The quick brown fox jumps"
SPLIT = 10


def data(k, split=SPLIT):
    return SOURCE[(k - 1) * split:k * split]


def header(k, count, split=SPLIT, total=len(SOURCE), name=NAME,
           stamp=STAMP):
    """The eight lines a split writes; numbers may be any text."""
    def field(v, form):
        return v if isinstance(v, bytes) else form % v
    return (b">QX<\n" + field(k, b"%02X") + b"\n" + field(count, b"%02X") +
            b"\n" + field(split, b"%d") + b"\n" + field(total, b"%d") +
            b"\n" + name + b"\n" + stamp + b"\n" + SIGNATURE)


def new_part(text, body, whole=None):
    """Header text, its NUL, the matching header CRC line, the data and
    the two CRC-32 lines: the whole-file line (by default the CRC-32 of the
    source up to the end of this data) and the part line over data and
    whole-file line."""
    if whole is None:
        whole = zlib.crc32(SOURCE[:SOURCE.index(body) + len(body)])
    text += b"\0"
    whole_line = b"%08X\n" % whole
    return (text + b"%04X\n" % crc16(text) + body + whole_line +
            b"%08X\n" % zlib.crc32(body + whole_line))


def old_part(k, count, body=None, name=NAME, last=None):
    """Magic word, count, number, data CRC-16, length byte, the name and
    its NUL, the DOS time in the last part, then the data."""
    if body is None:
        body = data(k)
    if last is None:
        last = k == count
    crc = crc16(body)
    part = bytes([0x69, 0x65, count & 0xFF, k & 0xFF, crc & 0xFF, crc >> 8,
                  len(name) + (5 if last else 1)]) + name + b"\0"
    if last:
        part += DOS_TIME.to_bytes(4, "little")
    return part + body


def wrapped(part, k, count, sep=b"\r\n"):
    """A part behind an AUTOBIN title, signature and "#BIN#" line."""
    title = (sep + sep + b'Part %02Xh of %02Xh of "' % (k, count) + NAME +
             b'" (splitsize %d):' % SPLIT + sep + sep)
    line = b"#BIN#%d#|%05u#$%08X#" % (len(part), crc16(part), DOS_TIME)
    return title + b"<QX2.00g/20000310 by VORNIK>" + sep + line + NAME + \
        b"\r" + part


def new(k, count=3, **fields):
    return new_part(header(k, count, **fields), data(k))


def forged_later(text, k):
    """A later new-style part of bare header text around part k's data."""
    return new_part(text, data(k))


sets = {}   # name -> (options byte, parts)
parts = {}  # name -> part, for the reader

# An old-style first part, then new-style parts with headers that name no
# usable set. The old style carries no sizes, no name line and no time
# line to compare with: a header that leaves those out or gives 0 matches
# what an old-style first part leaves behind.
behind_old = {
    "split0-bare": b">QX<\n02\n02\n0\n0\n",
    "split0-empty-name": b">QX<\n02\n02\n0\n0\n\n",
    "split0-empty-name-and-time": b">QX<\n02\n02\n0\n0\n\n\n",
    "split0-signature": b">QX<\n02\n02\n0\n0\n\n\n" + SIGNATURE,
    "split0-named": b">QX<\n02\n02\n0\n0\ndata.txt\n",
    "no-total": b">QX<\n02\n02\n0\n",
    "no-sizes": b">QX<\n02\n02\n",
    "no-count": b">QX<\n02\n",
    "magic-only": b">QX<\n",
    "lower-x": b">Qx<\n02\n02\n0\n0\n",
    "split0-total5": b">QX<\n02\n02\n0\n5\n",
    "split0-plus": b">QX<\n02\n02\n+0\n-0\n",
    "split0-padded": b">QX<\n 02\n\t02\n 000\n  0\n",
    "count0": b">QX<\n02\n00\n0\n0\n",
    "count256": b">QX<\n02\n100\n0\n0\n",
    "count-minus": b">QX<\n02\n-1\n0\n0\n",
    "number0": b">QX<\n00\n02\n0\n0\n",
    "number256": b">QX<\n102\n02\n0\n0\n",
    "split-negative": b">QX<\n02\n02\n-5\n0\n",
    "total-negative": b">QX<\n02\n02\n0\n-5\n",
    "split-min": b">QX<\n02\n02\n-2147483648\n0\n",
    "split-over": b">QX<\n02\n02\n2147483648\n-2147483649\n",
    "usable": header(2, 2, SPLIT, 20),
}
for name, text in behind_old.items():
    later = forged_later(text, 2)
    sets["old-new-" + name] = (0x00, [old_part(1, 2), later])
    parts["new-" + name] = later
# The same headers as the middle part of three and as the last of three.
for name in ("split0-bare", "no-sizes", "split0-empty-name-and-time",
             "split-negative", "total-negative"):
    text = behind_old[name]
    assert text.startswith(b">QX<\n02\n02\n"), name
    middle = forged_later(text.replace(b"\n02\n02\n", b"\n02\n03\n", 1), 2)
    last = forged_later(text.replace(b"\n02\n02\n", b"\n03\n03\n", 1), 3)
    sets["old-new-old-" + name] = (0x04, [old_part(1, 3), middle,
                                          old_part(3, 3)])
    sets["old-old-new-" + name] = (0x20, [old_part(1, 3), old_part(2, 3),
                                          last])
    sets["old-new-new-" + name] = (0x01, [old_part(1, 3), middle, last])
# An empty middle part of split size 0 with a trailer that matches.
sets["old-new-old-empty-data"] = (0x00, [
    old_part(1, 3),
    new_part(b">QX<\n02\n03\n0\n0\n", b"", zlib.crc32(data(1))),
    old_part(3, 3)])
sets["old-new-capital"] = (0x40, [old_part(1, 2),
                                  forged_later(behind_old["split0-bare"], 2)])

# A new-style first part, then old-style parts, and back.
sets["new-old-old"] = (0x00, [new(1), old_part(2, 3), old_part(3, 3)])
sets["new-old"] = (0x04, [new(1, 2, total=20), old_part(2, 2)])
sets["new-old-new"] = (0x00, [new(1), old_part(2, 3), new(3)])
sets["new-new-old"] = (0x02, [new(1), new(2), old_part(3, 3)])
sets["old-new-new-valid"] = (0x00, [old_part(1, 3), new(2), new(3)])
sets["new-old-count-differs"] = (0x00, [new(1), old_part(2, 4),
                                        old_part(3, 3)])
sets["new-old-number-differs"] = (0x00, [new(1), old_part(3, 3),
                                         old_part(3, 3)])
sets["new-old-not-last"] = (0x00, [new(1), old_part(2, 3, last=False),
                                   old_part(3, 3, last=False)])
# Later new-style parts whose lines are left out keep the values of the
# part before.
sets["new-new-missing-lines"] = (0x00, [
    new(1), forged_later(b">QX<\n02\n", 2), forged_later(b">QX<\n03\n", 3)])
sets["new-old-new-missing-lines"] = (0x00, [
    new(1), old_part(2, 3), forged_later(b">QX<\n03\n", 3)])
# A new-style first part that names no usable set, behind old parts.
for name, fields in {
        "split0": dict(split=0),
        "split-negative": dict(split=-10),
        "total0": dict(total=0),
        "total-negative": dict(total=-25),
        "count0": dict(count=b"00"),
        "count256": dict(count=b"100"),
}.items():
    count = fields.pop("count", 3)
    first = new_part(header(1, count, **fields), data(1))
    sets["new-old-first-" + name] = (0x00, [first, old_part(2, 3),
                                            old_part(3, 3)])
    parts["first-" + name] = first

# AUTOBIN-wrapped parts among plain ones, in either style.
sets["old-wrapped-new"] = (0x00, [old_part(1, 2),
                                  wrapped(new(2, 2, total=20), 2, 2)])
sets["old-wrapped-old"] = (0x01, [old_part(1, 2),
                                  wrapped(old_part(2, 2), 2, 2, b"\r")])
sets["new-wrapped-old"] = (0x00, [new(1), wrapped(old_part(2, 3), 2, 3),
                                  old_part(3, 3)])
sets["wrapped-new-old"] = (0x00, [wrapped(new(1), 1, 3), old_part(2, 3),
                                  old_part(3, 3)])
sets["wrapped-old-new"] = (0x00, [wrapped(old_part(1, 2), 1, 2, b"\n"),
                                  forged_later(behind_old["split0-bare"], 2)])
parts["wrapped-new"] = wrapped(new(2, 2, total=20), 2, 2)
parts["wrapped-old"] = wrapped(old_part(1, 2), 1, 2, b"\n")



def recovery_part(k=1, count=2, parts=3, split=SPLIT, total=len(SOURCE),
                  name=NAME, stamp=STAMP, body=None):
    """A recovery part: its ten header lines (numbers may be any text),
    the NUL, the CRC-16 line, recovery data of the split size rounded up
    to even and the CRC-32 line of everything before it. The data is any
    bytes: the reader does not decode it."""
    def field(v, form):
        return v if isinstance(v, bytes) else form % v
    text = (b">QXR<\n" + field(k, b"%02X") + b"\n" +
            field(count, b"%02X") + b"\n" + field(parts, b"%02X") + b"\n" +
            field(split, b"%d") + b"\n" + field(total, b"%d") + b"\n" +
            name + b"\n" + stamp + b"\n" + b"%08X\n" % zlib.crc32(SOURCE) +
            SIGNATURE + b"\0")
    if body is None:
        size = split if isinstance(split, int) and split > 0 else SPLIT
        body = bytes(range(size + size % 2))
    part = text + b"%04X\n" % crc16(text) + body
    return part + b"%08X\n" % zlib.crc32(part)


recovery = {
    "first": recovery_part(),
    "last-of-64": recovery_part(64, 64),
    "odd-split": recovery_part(split=9, total=27),
    "no-time": recovery_part(stamp=b""),
    "one-part": recovery_part(parts=1, total=SPLIT),
    "number0": recovery_part(k=0),
    "number-over": recovery_part(k=3),
    "count65": recovery_part(k=1, count=65),
    "parts0": recovery_part(parts=0),
    "parts256": recovery_part(parts=b"100"),
    "split0": recovery_part(split=0),
    "split-negative": recovery_part(split=-10),
    "total-short": recovery_part(total=20),
    "total-long": recovery_part(total=31),
    "time13": recovery_part(stamp=STAMP[:13]),
    "name-empty": recovery_part(name=b""),
    "short-data": recovery_part(body=b"0123"),
}


def slice_layout(split, parts):
    """Slice size and count: S0 = min(1024, split // (200 * (parts + 1)));
    one slice of the recovery data when S0 <= 1, else slices of its size
    over S0 rounded up to a multiple of 512."""
    coded = split + split % 2
    s0 = min(1024, split // (200 * (parts + 1)))
    if s0 <= 1:
        return coded, 1
    size = (-(-coded // s0) + 511) // 512 * 512
    return size, -(-coded // size)


def slice_table(split, parts, total, nonzero_past_end=False):
    """A table of made-up slice CRCs (the reader does not decode the
    data): 0 for a slice past its block's end, unless asked otherwise."""
    size, count = slice_layout(split, parts)
    if count == 1:
        return b""
    values = []
    for i in range(parts):
        length = min(split, total - i * split)
        for s in range(count):
            empty = s * size >= length
            values.append(0x12345 if empty and nonzero_past_end else
                          0 if empty else zlib.crc32(b"%d/%d" % (i, s)))
    values += [zlib.crc32(b"own %d" % s) for s in range(count)]
    return b"".join(v.to_bytes(4, "little") for v in values)


def recovery_part_v2(k=1, count=2, parts=3, split=SPLIT, total=len(SOURCE),
                     slice_line=None, table=None, table_crc=None, cut=None):
    """A version 2 recovery part: the header with the slice size line, the
    slice table and its CRC-32 line, recovery data of any bytes and the
    part's CRC-32 line; cut keeps only so many bytes behind the header."""
    if slice_line is None:
        slice_line = b"%d\n" % slice_layout(split, parts)[0]
    if table is None:
        table = slice_table(split, parts, total)
    if table_crc is None:
        table_crc = b"%08X\n" % zlib.crc32(table)
    text = (b">QXR2<\n" + b"%02X\n%02X\n%02X\n" % (k, count, parts) +
            b"%d\n%d\n" % (split, total) + NAME + b"\n" + STAMP + b"\n" +
            b"%08X\n" % zlib.crc32(SOURCE) + slice_line + SIGNATURE + b"\0")
    head = text + b"%04X\n" % crc16(text)
    behind = table + table_crc + bytes(i % 251 for i in range(split + split % 2))
    if cut is not None:
        return head + behind[:cut]
    part = head + behind
    return part + b"%08X\n" % zlib.crc32(part)


# 5000 bytes in parts of 2000: slices of 1024 bytes, two a block, the last
# block's second one past its end.
WIDE = dict(split=2000, parts=3, total=5000)
recovery.update({
    "v2-one-slice": recovery_part_v2(),
    "v2-slices": recovery_part_v2(**WIDE),
    "v2-last-of-64": recovery_part_v2(64, 64, **WIDE),
    "v2-slice-size-other": recovery_part_v2(slice_line=b"1000\n", **WIDE),
    "v2-slice-size-line-missing": recovery_part_v2(slice_line=b"", **WIDE),
    "v2-table-crc-wrong": recovery_part_v2(table_crc=b"00000000\n", **WIDE),
    "v2-table-cut-short": recovery_part_v2(cut=13, **WIDE),
    "v2-table-past-end": recovery_part_v2(
        table=slice_table(nonzero_past_end=True, **WIDE), **WIDE),
    "v2-one-slice-crc-line": recovery_part_v2(table_crc=b"00000001\n"),
})
out = Path(sys.argv[1])
for name, (options, members) in sets.items():
    assert not any(CUT in p for p in members), name
    (out / "combine" / ("forged-" + name)).write_bytes(
        bytes([options]) + CUT.join(members))
for name, part in parts.items():
    # The first byte is the reader's buffer size.
    (out / "part_reader" / ("forged-" + name)).write_bytes(b"\x07" + part)
for name, part in recovery.items():
    (out / "recovery_reader" / ("forged-" + name)).write_bytes(b"\x07" + part)
