#!/usr/bin/env python3
"""Writes the network key fixtures into data/ with the independent model
(scripts/netkey_model.py), under main keys it knows: K1 with S-box Z (the
fixtures of core/mainkey/tests/data) and K2 with S-box A (gk2.db3, uz2.db3
here), and K3 with S-box Z (gk3.db3 here, with the S-box of K1).

  table20.bin        table of count 20 for network 5, name "tablekey.bin"
  tablekey.bin       its table-key file under K1
  kl050001.key/.nkl  subscriber 1's package (transport key R1)
  kl050005.key/.nkl  subscriber 5's package (transport key R5)
  installed1.bin     subscriber 1's package installed under K1
  installed5.bin     subscriber 5's, under K1
  installed5_k2.bin  subscriber 5's, under K2 with S-box A
  netkey_vectors.txt pairwise keys: [pairwise] Set (letter), D, X, Y
                     (the correspondent's point), Ukm, PairKey and Entry
                     (the pair key under K1 with its check value)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import ec_model  # noqa: E402
import gost_cipher_model as m  # noqa: E402
import netkey_model as nk  # noqa: E402

MAINKEY_DATA = os.path.join(ROOT, "core", "mainkey", "tests", "data")
K2 = bytes((0x81 + 5 * i) & 0xFF for i in range(32))
K3 = bytes((0x17 + 19 * i) & 0xFF for i in range(32))


def pattern(seed, step, size=32):
    return bytes((seed + step * i) & 0xFF for i in range(size))


def parts(seed, count, size):
    return [pattern(seed + 17 * p, 3, size) for p in range(count)]


def main():
    data = os.path.join(HERE, "data")
    os.makedirs(data, exist_ok=True)
    files = {
        "gk2.db3": m.key_record(0x21, K2, m.check_value(m.SBOX_A, K2), parts(0x29, 7, 32)),
        "uz2.db3": m.sbox_record(m.pack_sbox(m.SBOX_A), parts(0x63, 7, 64)),
        "gk3.db3": m.key_record(0x21, K3, m.check_value(m.SBOX_Z, K3), parts(0x44, 7, 32)),
    }
    k1 = nk.read_main_key(os.path.join(MAINKEY_DATA, "gk_plain.db3"), os.path.join(MAINKEY_DATA, "uz.db3"))
    k2 = (m.SBOX_A, K2)

    values = [pattern(0x10 + 7 * i, 13) for i in range(21)]
    table = nk.table_bytes(5, values, b"tablekey.bin")
    key_file = nk.table_key_file(k1, pattern(0xC7, 29))
    files["table20.bin"] = table
    files["tablekey.bin"] = key_file
    for subscriber, r in ((1, pattern(0x31, 41)), (5, pattern(0x52, 23))):
        key, pairs = nk.package(k1, table, key_file, subscriber, r)
        name = "kl05%04d" % subscriber
        files[name + ".key"] = key
        files[name + ".nkl"] = pairs
        numbers, keys = nk.open_package(k1, key, pairs)
        files["installed%d.bin" % subscriber] = nk.installed(k1, numbers, keys)
        if subscriber == 5:
            files["installed5_k2.bin"] = nk.installed(k2, numbers, keys)

    lines = ["# Pairwise keys from scripts/netkey_model.py: the digest (GOST R 34.11-94,",
             "# CryptoPro set) of x || y of VKO(D, (X, Y), Ukm) in the set; Entry is the",
             "# pair key under K1 (S-box Z) with its check value.", "", "[pairwise]"]
    for n, letter in enumerate("ABCXY"):
        param_set = n + 1
        c = ec_model.curve(param_set)
        d = int.from_bytes(pattern(0x21 + 9 * n, 37), "little") % c.q
        other = int.from_bytes(pattern(0x5A + 11 * n, 19), "little") % c.q
        x, y = c.mul(other, c.g)
        ukm = pattern(0x90 + n, 71)
        point = ec_model.le(x) + ec_model.le(y)
        key = nk.pair_key(param_set, ec_model.le(d), point, ukm)
        lines += ["Set = " + letter, "D = " + ec_model.le(d).hex(), "X = " + ec_model.le(x).hex(),
                  "Y = " + ec_model.le(y).hex(), "Ukm = " + ukm.hex(), "PairKey = " + key.hex(),
                  "Entry = " + nk.wrapped_entry(k1[0], k1[1], key).hex(), ""]
    for name, content in files.items():
        with open(os.path.join(data, name), "wb") as f:
            f.write(content)
    with open(os.path.join(data, "netkey_vectors.txt"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
