#!/usr/bin/env python3
"""Tells whether two folders hold the same cut: the same files with the same
bytes, but for the time of the cut that each #BIN# line carries ("#$" and
8 hex digits of the clock's DOS time, which differs between runs made one
after another). That time must be a DOS time within a day of today.

    scripts/same_cut.py FOLDER FOLDER
"""
import datetime
import os
import re
import sys

STAMP = re.compile(rb"(#BIN#[0-9]+#\|[0-9]+#\$)([0-9A-F]{8})#")


def date_of(hex8):
    day = int(hex8, 16) >> 16
    return datetime.date(1980 + (day >> 9), (day >> 5) & 15, day & 31)


def masked(path):
    data = open(path, "rb").read()
    for m in STAMP.finditer(data):
        if abs((date_of(m.group(2)) - datetime.date.today()).days) > 1:
            sys.exit(f"{path}: #BIN# time {m.group(2).decode()} is not of today")
    return STAMP.sub(rb"\1########", data)


def main(a, b):
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        sys.exit(f"{a} holds {names}, {b} holds {sorted(os.listdir(b))}")
    for name in names:
        x, y = masked(os.path.join(a, name)), masked(os.path.join(b, name))
        if x != y:
            at = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q),
                      min(len(x), len(y)))
            sys.exit(f"{name}: differs from byte {at} on")


if __name__ == "__main__":
    main(*sys.argv[1:3])
