"""The header CRC of part files, worked out bit by bit from its definition
for the seed scripts (zlib gives them the CRC-32)."""


def crc16(data, acc=0):
    """Shift-in CRC-16, polynomial 0x1021, start 0, no final xor."""
    for c in data:
        for bit in range(7, -1, -1):
            acc = (acc << 1) | ((c >> bit) & 1)
            if acc & 0x10000:
                acc ^= 0x11021
    return acc
