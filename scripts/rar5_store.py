#!/usr/bin/env python3
"""Writes a RAR 5.0 archive whose entries are stored (not compressed), from
the published format (RAR 5.0 archive format, technote): the signature, a
main archive header, one file header per entry with its data, and the end
of archive header. Directories carry a data area of length zero, which
UnRAR expects of them.

Usage: rar5_store.py OUT ROOT [NAME=PATH ...]
Every file and folder under ROOT goes in by its path below ROOT; each
NAME=PATH adds the file PATH under the entry name NAME as it stands."""

import os
import struct
import sys
import zlib

SIGNATURE = b"Rar!\x1a\x07\x01\x00"
HEAD_MAIN, HEAD_FILE, HEAD_END = 1, 2, 5
HFL_DATA = 0x0002
FHFL_DIRECTORY, FHFL_UTIME, FHFL_CRC32 = 0x0001, 0x0002, 0x0004
HOST_WINDOWS = 0
ATTRIBUTE_DIRECTORY, ATTRIBUTE_ARCHIVE = 0x10, 0x20


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def block(header_type, flags, fields, data_size=None):
    body = vint(header_type) + vint(flags)
    if data_size is not None:
        body += vint(data_size)
    body += fields
    sized = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(sized) & 0xFFFFFFFF) + sized


def file_block(name, data, mtime, directory):
    flags = FHFL_UTIME | (FHFL_DIRECTORY if directory else FHFL_CRC32)
    encoded = name.encode("utf-8")
    fields = vint(flags) + vint(len(data))
    fields += vint(ATTRIBUTE_DIRECTORY if directory else ATTRIBUTE_ARCHIVE)
    fields += struct.pack("<I", int(mtime) & 0xFFFFFFFF)
    if not directory:
        fields += struct.pack("<I", zlib.crc32(data) & 0xFFFFFFFF)
    fields += vint(0)  # version 0, method 0: stored
    fields += vint(HOST_WINDOWS) + vint(len(encoded)) + encoded
    return block(HEAD_FILE, HFL_DATA, fields, len(data)) + data


def entries_under(root):
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(folders) + sorted(files):
            path = os.path.join(folder, name)
            yield os.path.relpath(path, root).replace(os.sep, "/"), path


def write_archive(out, root, extra):
    with open(out + ".part", "wb") as archive:
        archive.write(SIGNATURE)
        archive.write(block(HEAD_MAIN, 0, vint(0)))
        for name, path in list(entries_under(root)) + extra:
            directory = os.path.isdir(path)
            data = b"" if directory else open(path, "rb").read()
            archive.write(file_block(name, data, os.path.getmtime(path), directory))
        archive.write(block(HEAD_END, 0, vint(0)))
        archive.flush()
        os.fsync(archive.fileno())
    os.replace(out + ".part", out)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    extra = [tuple(item.split("=", 1)) for item in argv[3:]]
    write_archive(argv[1], argv[2], extra)


if __name__ == "__main__":
    main(sys.argv)
