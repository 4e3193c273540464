#!/usr/bin/env python3
"""Writes a fresh main key without a password ("gk.db3") and its S-box
("uz.db3") into a folder, with the independent cipher model: a random key,
the S-box id-tc26-gost-28147-param-Z, each split into eight random parts.

usage: make_demo_main_key.py <folder>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gost_cipher_model as m  # noqa: E402


def main():
    folder = sys.argv[1]
    key = os.urandom(32)
    sbox = m.SBOX_Z
    files = {
        "gk.db3": m.key_record(0x21, key, m.check_value(sbox, key), [os.urandom(32) for _ in range(7)]),
        "uz.db3": m.sbox_record(m.pack_sbox(sbox), [os.urandom(64) for _ in range(7)], os.urandom(4)),
    }
    for name, record in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(record)


if __name__ == "__main__":
    main()
