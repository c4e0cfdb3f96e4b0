#!/usr/bin/env python3
"""Seeds for fuzz_recovery_combine: folders of a set's files and of files
that are not what their names say.

The target cuts six versions of set.bin in memory (the genuine set, a later
cut, a twin, an edited version of another time, a cut in two parts, a
longer version) and places their files by the input's first bytes (see the
head of fuzz_recovery_combine.cpp). These seeds choose every kind of
placement: the set whole and with parts lost; parts and recovery parts
under each other's names and in capitals; each data part and recovery part
of every other version in its place; damaged copies (a byte flipped, cut
short, a header byte flipped); a damaged spelling beside a sound one; and,
as the fuzzer's own bytes, the files that qx cut of each version (the
folders given), a recovery part of the first version made from one of the
second, and files whose header values are changed, to be resealed.

Usage: fuzz/witness_seeds.py corpus-dir folder-of-version-0 ... -5
(each folder holds set.b01 ... and set.r01 ... as qx cut them)
"""

import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the sources
from part_checksums import crc16  # noqa: E402

PLACES = 8
CUT = b"#~#~"
NOTHING, FILE, FLIPPED, CUT_SHORT, HEADER_FLIPPED, OWN, RESEALED = range(7)
THE_PLACE = 6  # the file of the place's own name
VERSIONS = 6
DATA, RECOVERY = (0, 1, 2), (3, 4, 5)


def place(kind=FILE, file=THE_PLACE, version=0, capitals=False, where=0,
          flip80=False):
    return bytes([kind, file | version << 3 | capitals << 6 | flip80 << 7,
                  where])


def spelling(name, kind=FILE, file=THE_PLACE, version=0, mixed=False,
             where=0):
    """A second spelling of name (0-5), in places 7 and 8."""
    return bytes([kind | name << 3 | mixed << 6, file | version << 3, where])


def genuine(lost=(), **changes):
    """The six places of the genuine set, lost ones empty, some changed."""
    places = [place(NOTHING) if n in lost else place() for n in range(6)]
    for n, p in changes.items():
        places[int(n[1:])] = p
    return places


def seed_bytes(places, options=0, own=()):
    places = list(places) + [bytes(3)] * (PLACES - len(places))
    assert not any(CUT in f for f in own)
    return bytes([options]) + b"".join(places) + CUT.join(own)


def as_version_1(part):
    """A recovery part of version 2 as version 1 writes it: the slice size
    line, the slice table and its CRC line left out, the CRCs written
    anew; the recovery data is the same."""
    nul = part.index(b"\0")
    lines = part[:nul].split(b"\n")
    parts, split, slice_size = int(lines[3], 16), int(lines[4]), int(lines[9])
    coded = split + split % 2
    slices = -(-coded // slice_size)
    table = 0 if slices == 1 else 4 * (parts + 1) * slices
    data = part[nul + 6 + table + 9:-9]
    assert len(data) == coded
    text = b"\n".join([b">QXR<"] + lines[1:9] + lines[10:]) + b"\0"
    body = text + b"%04X\n" % crc16(text) + data
    return body + b"%08X\n" % zlib.crc32(body)


def main():
    out = Path(sys.argv[1])
    cut = [{n: (Path(d) / ("set.%s0%d" % ("b" if n < 3 else "r", n % 3 + 1)))
            for n in range(6)} for d in sys.argv[2:]]
    files = [{n: p.read_bytes() for n, p in c.items() if p.exists()}
             for c in cut]
    assert len(files) == VERSIONS
    seeds = {}

    # The set whole, with parts lost, and with the options.
    seeds["whole"] = seed_bytes(genuine())
    seeds["whole-keep-english"] = seed_bytes(genuine(), 0x03)
    seeds["data-only"] = seed_bytes(genuine(lost=RECOVERY))
    seeds["data-only-part-2-lost"] = seed_bytes(genuine(lost=(1, 3, 4, 5)))
    seeds["recovery-only"] = seed_bytes(genuine(lost=DATA))
    for n in DATA:
        seeds["part-%d-lost" % (n + 1)] = seed_bytes(genuine(lost=(n,)))
    seeds["parts-1-2-lost"] = seed_bytes(genuine(lost=(0, 1)), 0x04)
    seeds["too-few"] = seed_bytes(genuine(lost=(0, 1, 4, 5)))

    # Under each other's names, and in capitals.
    seeds["parts-swapped"] = seed_bytes(genuine(p1=place(file=2),
                                                p2=place(file=1)))
    seeds["recovery-swapped"] = seed_bytes(
        genuine(lost=(1,), p3=place(file=4), p4=place(file=3)))
    seeds["capitals"] = seed_bytes(
        genuine(lost=(2,), p1=place(capitals=True), p4=place(capitals=True)))
    seeds["part-1-under-part-3"] = seed_bytes(
        genuine(lost=(0,), p2=place(file=0)))

    # Each file of every other version in its place: beside the whole set,
    # and where a part is lost so that the rebuild needs the rest.
    for v in range(1, VERSIONS):
        for n in files[v]:
            seeds["v%d-file-%d" % (v, n)] = seed_bytes(
                genuine(**{"p%d" % n: place(version=v)}))
            lost = 1 if n != 1 else 0
            seeds["v%d-file-%d-part-%d-lost" % (v, n, lost + 1)] = seed_bytes(
                genuine(lost=(lost,), **{"p%d" % n: place(version=v)}))
        seeds["v%d-whole" % v] = seed_bytes(
            [place(version=v) for _ in range(6)])

    # Damaged copies of every file: a byte flipped, cut short, a header
    # byte flipped, with part 2 lost beside a damaged recovery part.
    for n in range(6):
        for kind, wheres in ((FLIPPED, (20, 128, 250)),
                             (CUT_SHORT, (1, 100, 252)),
                             (HEADER_FLIPPED, (3, 12, 40))):
            for where in wheres:
                lost = (1,) if n >= 3 else ()
                seeds["damaged-%d-%d-%d" % (n, kind, where)] = seed_bytes(
                    genuine(lost=lost,
                            **{"p%d" % n: place(kind, where=where)}))

    # A damaged spelling beside a sound one, and a stranger in capitals
    # beside the set's own part.
    seeds["damaged-lower-sound-upper"] = seed_bytes(
        genuine(p2=place(FLIPPED, where=100)) + [spelling(2)])
    seeds["twin-in-capitals"] = seed_bytes(
        genuine(lost=RECOVERY) + [spelling(1, version=2)])
    seeds["damaged-recovery-and-mixed-spelling"] = seed_bytes(
        genuine(lost=(0,), p3=place(CUT_SHORT, where=200)) +
        [spelling(3, mixed=True), spelling(4, version=2, mixed=True)])

    # The files that qx cut, as the fuzzer's own bytes, a few at a time.
    for v in range(VERSIONS):
        have = sorted(files[v])
        for start in (0, 3):
            chosen = [n for n in have if start <= n < start + 3]
            if not chosen:
                continue
            places = genuine(**{"p%d" % n: place(OWN) for n in chosen})
            seeds["own-v%d-%d" % (v, start)] = seed_bytes(
                places, own=[files[v][n] for n in chosen])
    # Recovery parts of version 1 beside and in place of version 2's.
    v1 = [as_version_1(files[0][n]) for n in RECOVERY]
    seeds["own-version-1-recovery"] = seed_bytes(
        genuine(lost=(1,), p3=place(OWN), p5=place(OWN)),
        own=[v1[0], v1[2]])
    # Headers changed to be resealed: another time, a name in capitals, a
    # recovery part's whole-file CRC of another file.
    b02 = files[0][1].replace(b"20000310120000", b"20000310120002", 1)
    b03 = files[0][2].replace(b"\nset.bin\n", b"\nSET.BIN\n", 1)
    r02 = bytearray(files[0][4])
    crc_at = r02.index(b"\n", r02.index(b"20000310120000")) + 1
    r02[crc_at:crc_at + 8] = b"0BADF00D"
    seeds["resealed"] = seed_bytes(
        genuine(p1=place(RESEALED), p2=place(RESEALED), p4=place(RESEALED)),
        own=[b02, b03, bytes(r02)])

    for name, data in seeds.items():
        (out / ("witness-" + name)).write_bytes(data)


main()
