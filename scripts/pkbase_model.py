#!/usr/bin/env python3
"""An independent model of a public-key base built from key files, as an
administrator collects users' public keys into it; written from the file
formats, sharing no code with the C++ side.

A base is a run of entries of 256 + 32 + E bytes: the 256-byte public-key
record, the 32-byte key identifier (its characters up to the first zero,
zero-filled) and an extra field of E bytes (0 for a key base, 576 for a
certificate base). A key file is a base of one entry whose extra field is
the rest of the file (288 to 864 bytes in all). Registering a key file puts
its record and identifier, with the first E bytes of its extra field
(zero-filled), in place of the entry with the same identifier, else after
the last entry.

Usage: pkbase_model.py build <E> <output> <key file>...
    the base made from an empty one by the key files in the order given
"""
import sys

RECORD, ID = 256, 32


def entry_of(key_file, extra_size):
    if not 288 <= len(key_file) <= 864:
        raise ValueError("key file of %d bytes" % len(key_file))
    ident = key_file[RECORD:RECORD + ID].split(b"\0", 1)[0]
    extra = key_file[RECORD + ID:][:extra_size]
    return key_file[:RECORD], ident, extra + bytes(extra_size - len(extra))


def build(extra_size, key_files):
    entries = []  # (record, identifier, extra)
    for data in key_files:
        record, ident, extra = entry_of(data, extra_size)
        for i, (_, known, _) in enumerate(entries):
            if known == ident:
                entries[i] = (record, ident, extra)
                break
        else:
            entries.append((record, ident, extra))
    return b"".join(r + i + bytes(ID - len(i)) + e for r, i, e in entries)


def main(argv):
    if len(argv) >= 4 and argv[1] == "build":
        files = [open(path, "rb").read() for path in argv[4:]]
        open(argv[3], "wb").write(build(int(argv[2]), files))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
