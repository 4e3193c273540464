#!/usr/bin/env python3
"""Writes the main-key test fixtures into data/ with the independent cipher
model (scripts/gost_cipher_model.py), so that the loader is checked against
records it did not make itself:

  uz.db3           S-box id-tc26-gost-28147-param-Z, 8 parts
  gk_plain.db3     type 0x21, 8 parts, holding KEY
  gk_protected.db3 type 0x20, 8 parts, KEY under the password "secret"
  key.txt          KEY in hex (what loading either gives)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import gost_cipher_model as m  # noqa: E402

KEY = bytes((0x3C + 7 * i) & 0xFF for i in range(32))
PASSWORD = b"secret"


def parts(seed, count, size):
    out = []
    for p in range(count):
        out.append(bytes((seed + 31 * p + 5 * i) & 0xFF for i in range(size)))
    return out


def main():
    data = os.path.join(HERE, "data")
    os.makedirs(data, exist_ok=True)
    sbox = m.SBOX_Z
    check = m.check_value(sbox, KEY)
    files = {
        "uz.db3": m.sbox_record(m.pack_sbox(sbox), parts(0x11, 7, 64), bytes([1, 2, 3, 4])),
        "gk_plain.db3": m.key_record(0x21, KEY, check, parts(0x52, 7, 32)),
        "gk_protected.db3": m.key_record(0x20, m.protected_stored(sbox, KEY, PASSWORD), check,
                                     parts(0x93, 7, 32)),
    }
    for name, value in files.items():
        with open(os.path.join(data, name), "wb") as f:
            f.write(value)
    with open(os.path.join(data, "key.txt"), "w") as f:
        f.write(KEY.hex() + "\n")


if __name__ == "__main__":
    main()
