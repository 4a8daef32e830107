#!/usr/bin/env python3
"""Writes the simulated board's two boot environment partitions, root/dev/mtdblock1 and
root/dev/mtdblock2 (the two "u-boot env" partitions of root/proc/mtd, 64 KiB each), so that bootenv
works on the board as on the device. Each copy: the CRC-32 of its data area (little-endian), a flag
byte (copy 1 active, 1; copy 2 the older one, 0), then "name=value" records, each ending in a NUL,
an empty record, and zeros up to the end. Run it again after changing the variables.
"""
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 0x10000

VARIABLES = [
    ("bootdelay", "3"),
    ("baudrate", "115200"),
    ("bootargs", "console=ttyS0,115200 root=/dev/mtdblock4 rootfstype=squashfs"),
    ("bootcmd", "nand read 0x40008000 0x120000 0x400000; bootm 0x40008000"),
    ("ethaddr", "02:00:00:00:51:01"),
    ("camera_chip", "cmos_vga"),
    ("camera_up", "10=1,14|80,20&~1"),
]


def copy(flag):
    data = b"".join(f"{name}={value}".encode() + b"\0" for name, value in VARIABLES) + b"\0"
    data = data.ljust(SIZE - 5, b"\0")
    return zlib.crc32(data).to_bytes(4, "little") + bytes([flag]) + data


for number, flag in ((1, 1), (2, 0)):
    with open(os.path.join(HERE, "root", "dev", f"mtdblock{number}"), "wb") as out:
        out.write(copy(flag))
