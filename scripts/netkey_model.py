#!/usr/bin/env python3
"""An independent model of the network key files, on the cipher, hash and
curve models of this folder: the key centre's table and table-key file, the
subscribers' packages (".key" and ".nkl"), installed network key files and
pairwise keys. It shares no code with the C++ side.

Keys "under" a key K: enciphered with K (ECB over 32 bytes); the check value
of X under K is the imitation value of X's 32 bytes under K. The table key
is W deciphered under the main key; an entry's key is its value deciphered
under the table key; the pair key of s and t is the key of (value s XOR
value t), and subscriber 1's own slot holds entry 1's key.

Usage:
  netkey_model.py check <gk.db3> <uz.db3> <table> <table-key file>
        [<prefix>:<subscriber> | main:<gk.db3>:<uz.db3> | installed:<file>:<subscriber> ...]
      checks a table and its table-key file under the main key, and, for
      each prefix, that subscriber's package cut from that table, and each
      installed file against the table (under the main key named by the
      last main: item, else the table's); prints OK or the first fault.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ec_model  # noqa: E402
import gost3411_model as h  # noqa: E402
import gost_cipher_model as m  # noqa: E402

TABLE_MAGIC = b"KTableV2"
PACKAGE_MAGIC = b"KLGENFV2"
ENTRY = 36


class Fault(Exception):
    pass


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def unwrap(sbox, key, data):
    return b"".join(m.decrypt_block(sbox, key, data[i:i + 8]) for i in range(0, 32, 8))


def wrap(sbox, key, data):
    return m.ecb_encrypt(sbox, key, data)


def check(sbox, key, value):
    """The check value of `value` under `key`."""
    return m.mac(sbox, key, value)


def wrapped_entry(sbox, key, value):
    return wrap(sbox, key, value) + check(sbox, key, value)


def open_entry(sbox, key, entry):
    value = unwrap(sbox, key, entry[:32])
    if check(sbox, key, value) != entry[32:36]:
        raise Fault("check value")
    return value


def entry_sum(value):
    return sum(struct.unpack("<8I", value)) & 0xFFFFFFFF


# --- main keys -------------------------------------------------------------

def read_main_key(gk_path, uz_path):
    """(sbox, key) of plain records (type 0x21)."""
    gk, uz = open(gk_path, "rb").read(), open(uz_path, "rb").read()
    key = bytes(32)
    for p in range(gk[1]):
        key = xor(key, gk[6 + 32 * p:6 + 32 * (p + 1)])
    packed = bytes(64)
    for p in range(uz[1]):
        packed = xor(packed, uz[6 + 64 * p:6 + 64 * (p + 1)])
    sbox = m.unpack_sbox(packed)
    assert gk[0] == 0x21 and m.check_value(sbox, key) == gk[2:6]
    return sbox, key


# --- table -----------------------------------------------------------------

def table_key_file(main, w):
    sbox, mk = main
    return bytes([1, 1]) + check(sbox, mk, unwrap(sbox, mk, w)) + w


def table_key(main, key_file):
    sbox, mk = main
    if len(key_file) != 38 or key_file[0] != 1:
        raise Fault("table-key file form")
    key = unwrap(sbox, mk, key_file[6:])
    if check(sbox, mk, key) != key_file[2:6]:
        raise Fault("table-key check value")
    return key


def table_bytes(network, values, name):
    count = len(values) - 1
    if network < 256 and count < 256:
        head = struct.pack("<HH", network, count)
    else:
        head = TABLE_MAGIC + struct.pack("<II", network, count)
    head += bytes([len(name) + 1]) + name + b"\0"
    return head + b"".join(v + struct.pack("<I", entry_sum(v)) for v in values)


def parse_table(data):
    """(network, values, name field)."""
    if data[:8] == TABLE_MAGIC:
        network, count = struct.unpack("<II", data[8:16])
        at = 16
    else:
        network, count = struct.unpack("<HH", data[:4])
        at = 4
    length = data[at]
    if length > 200:
        raise Fault("name field")
    name = data[at + 1:at + 1 + length]
    at += 1 + length
    if len(data) != at + (count + 1) * ENTRY:
        raise Fault("table length")
    values = []
    for i in range(count + 1):
        e = data[at + ENTRY * i:at + ENTRY * (i + 1)]
        if struct.unpack("<I", e[32:])[0] != entry_sum(e[:32]):
            raise Fault("sum of entry %d" % i)
        values.append(e[:32])
    return network, values, name


def pair_keys(main, key_file, values, subscriber):
    """The keys of a subscriber's package: the network entry's, then its pairs."""
    sbox = main[0]
    tk = table_key(main, key_file)
    keys = [unwrap(sbox, tk, values[0])]
    count = len(values) - 1
    own = values[subscriber]
    for t in (range(1, count + 1) if subscriber == 1 else [1]):
        value = values[t] if t == subscriber else xor(values[t], own)
        keys.append(unwrap(sbox, tk, value))
    return keys


def package_head(network, subscriber, count):
    if network < 256 and subscriber < 256 and count < 256:
        return struct.pack("<HHH", network, subscriber, count)
    return PACKAGE_MAGIC + struct.pack("<III", network, subscriber, count)


def parse_package_head(data):
    if data[:8] == PACKAGE_MAGIC:
        return struct.unpack("<III", data[8:20]), 20
    return struct.unpack("<HHH", data[:6]), 6


def package(main, table, key_file, subscriber, r):
    """The subscriber's (".key", ".nkl") with transport key r."""
    sbox = main[0]
    network, values, _ = parse_table(table)
    keys = pair_keys(main, key_file, values, subscriber)
    key = bytes([0x0E, 1]) + check(sbox, r, bytes(32)) + r
    pairs = package_head(network, subscriber, len(keys) - 1)
    pairs += b"".join(wrapped_entry(sbox, r, k) for k in keys)
    return key, pairs


def open_package(main, key, pairs):
    """(header numbers, keys) of a package."""
    sbox = main[0]
    if len(key) != 38 or key[0] != 0x0E:
        raise Fault("key file form")
    r = key[6:]
    if check(sbox, r, bytes(32)) != key[2:6]:
        raise Fault("key file check value")
    numbers, at = parse_package_head(pairs)
    count = numbers[2]
    if len(pairs) != at + (count + 1) * ENTRY:
        raise Fault("pair-key file length")
    keys = [open_entry(sbox, r, pairs[at + ENTRY * i:at + ENTRY * (i + 1)]) for i in range(count + 1)]
    return numbers, keys


def installed(main, numbers, keys):
    sbox, mk = main
    return package_head(*numbers) + b"".join(wrapped_entry(sbox, mk, k) for k in keys)


def open_installed(main, data):
    sbox, mk = main
    numbers, at = parse_package_head(data)
    count = numbers[2]
    if len(data) != at + (count + 1) * ENTRY:
        raise Fault("installed length")
    return numbers, [open_entry(sbox, mk, data[at + ENTRY * i:at + ENTRY * (i + 1)]) for i in range(count + 1)]


# --- pairwise keys ----------------------------------------------------------

def pair_key(param_set, d, point, ukm):
    """The digest of x || y of VKO (little-endian) in the parameter set."""
    c = ec_model.curve(param_set)
    x, y = c.agree(ec_model.from_le(d), (ec_model.from_le(point[:32]), ec_model.from_le(point[32:])),
                   ec_model.from_le(ukm))
    return h.digest(h.SBOXES["cryptopro"], ec_model.le(x) + ec_model.le(y))


# --- checking files written elsewhere ---------------------------------------

def check_files(args):
    main = read_main_key(args[0], args[1])
    table = open(args[2], "rb").read()
    key_file = open(args[3], "rb").read()
    network, values, _ = parse_table(table)
    table_key(main, key_file)
    installing = main
    for item in args[4:]:
        if item.startswith("main:"):
            installing = read_main_key(*item.split(":")[1:3])
            continue
        if item.startswith("installed:"):
            path, subscriber = item.split(":", 1)[1].rsplit(":", 1)
            numbers, keys = open_installed(installing, open(path, "rb").read())
        else:
            prefix, subscriber = item.rsplit(":", 1)
            name = "%skl%02d%04d" % (prefix, network, int(subscriber))
            numbers, keys = open_package(main, open(name + ".key", "rb").read(), open(name + ".nkl", "rb").read())
        subscriber = int(subscriber)
        expected = pair_keys(main, key_file, values, subscriber)
        if numbers != (network, subscriber, len(expected) - 1):
            raise Fault("header of %s" % item)
        if keys != expected:
            raise Fault("keys of %s" % item)


def main(argv):
    if len(argv) >= 6 and argv[1] == "check":
        try:
            check_files(argv[2:])
        except (Fault, OSError, struct.error, IndexError, ValueError) as fault:
            print("FAULT %s" % fault)
            return 1
        print("OK")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
