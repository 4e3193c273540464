#!/usr/bin/env python3
"""Writes the signature-key fixtures into data/ with the independent models
of the scripts folder (GOST 28147-89: gost_cipher_model.py, GOST R 34.11-94:
gost3411_model.py, GOST R 34.10-2001: ec_model.py, record_check_value:
gen_generator_constants.py), so that loading is checked against keys the C++
code did not make itself. Each key's expected public key is in
signkey_fixtures.txt as "<name> <X hex LE> <Y hex LE>" lines, with the
other values the tests need.

  password_A.key   69 bytes, password PASSWORD, letter A
  old_folded.key   66 bytes (check bytes), password PASSWORD, letter B
  old_plain.key    64 bytes (identifier first), password PASSWORD, letter B
  master_C.key     69 bytes bound to MASTER, letter C
  mask.key         108-byte record of MASTER under the main key of
                   core/mainkey/tests/data (gk_plain.db3, uz.db3)
  tablet_pages.txt a tablet's directory page and slot pages: slot 0 in the
                   older 'v' layout and slot 1 with '5' for letter B, under ROM
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import ec_model  # noqa: E402
import gen_generator_constants as generator  # noqa: E402
import gost3411_model as h  # noqa: E402
import gost_cipher_model as m  # noqa: E402

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
LABEL_FILE = b"ZARN-KEYFILE"
LABEL_CARRIER = b"ZARN-CARRIER"
ROM = bytes.fromhex("0c1122334455669a")  # family 0x0C; the CRC-8 byte is not checked
MAIN_KEY = bytes.fromhex(open(os.path.join(ROOT, "core", "mainkey", "tests", "data", "key.txt")).read().strip())
MASTER = bytes((0xA5 ^ (13 * i)) & 0xFF for i in range(64))


def crc16(data):
    crc = 0x90F1
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def password(first_five):
    return first_five + ALPHABET[(crc16(first_five.encode()) + 1) % 62]


PASSWORD = password("Qwert")


def id_field(text):
    return text.encode().ljust(32, b"\0")


def protection(label, secret, stored):
    """stored = value (32) + identifier field (32)."""
    return h.digest(h.SBOXES["cryptopro"], label + secret + stored[32:] + stored[:32])


def public(set_letter, private):
    c = ec_model.curve(set_letter)
    d = int.from_bytes(private, "little")
    assert 0 < d < c.q
    x, y = c.mul(d, c.g)
    return ec_model.le(x), ec_model.le(y)


def check(private, field):
    return generator.record_check_value(private + field).to_bytes(4, "little")


def folded(private, field):
    both = private + field
    even = odd = 0
    for i in range(0, 64, 2):
        even ^= both[i]
        odd ^= both[i + 1]
    return bytes([even, odd ^ 2])


def value_for(seed, usable):
    """The first pattern value from `seed` on whose private key is usable."""
    while True:
        value = bytes((seed + 11 * i) & 0xFF for i in range(32))
        if usable(value):
            return value
        seed += 1


def below_q(letter):
    q = ec_model.curve(letter).q
    return lambda key: 0 < int.from_bytes(key, "little") < q


def main():
    data = os.path.join(HERE, "data")
    os.makedirs(data, exist_ok=True)
    secret = PASSWORD.encode() + b"\0\0"
    lines = [f"password {PASSWORD}", f"rom {ROM.hex()}", f"master {MASTER.hex()}"]
    files = {}

    def password_key(name, letter, seed, text, form):
        field = id_field(text)
        value = value_for(seed, lambda v: below_q(letter)(protection(LABEL_FILE, secret, v + field)))
        private = protection(LABEL_FILE, secret, value + field)
        if form == 69:
            files[name] = value + field + letter.encode() + check(private, field)
        elif form == 66:
            files[name] = value + field + folded(private, field)
        else:
            files[name] = field + value
        x, y = public(letter, private)
        lines.append(f"{name} {x.hex()} {y.hex()} {text}")

    password_key("password_A.key", "A", 0x21, "FIXTURE-A", 69)
    password_key("old_folded.key", "B", 0x44, "OLD-66", 66)
    password_key("old_plain.key", "B", 0x67, "OLD-64", 64)

    # A key bound to the master key: the private key is the stored value.
    field = id_field("MASTER-C")
    private = value_for(0x3A, below_q("C"))
    stored = bytes(a ^ b for a, b in zip(private + field, MASTER))
    files["master_C.key"] = stored + b"C" + check(private, field)
    x, y = public("C", private)
    lines.append(f"master_C.key {x.hex()} {y.hex()} MASTER-C")

    # The master-key record: W wraps the working key under the main key.
    sbox = m.SBOX_Z
    working = bytes((0x5B + 3 * i) & 0xFF for i in range(32))
    wrapped = m.ecb_encrypt(sbox, MAIN_KEY, working)
    imito = m.mac(sbox, working, MASTER)
    extra = bytes([0xDE, 0xAD, 0xBE, 0xEF])
    files["mask.key"] = wrapped + m.mac(sbox, MAIN_KEY, working) + imito + extra + \
        m.cfb_encrypt(sbox, working, imito + extra, MASTER)

    # A tablet: slot 0 in the older layout (letter 'v'), slot 1 with '5'.
    def carrier_private(stored):
        return protection(LABEL_CARRIER, ROM, stored)

    field0 = id_field("TABLET-OLD")

    def older_usable(v):
        stored = v + field0
        block = LABEL_CARRIER + ROM + stored[32:] + stored[:32]
        crc = crc16(block[20:82])
        return below_q("B")(carrier_private(stored[:30] + bytes([crc & 0xFF, crc >> 8]) + stored[32:]))

    value0 = value_for(0x70, older_usable)
    block = LABEL_CARRIER + ROM + field0 + value0
    crc = crc16(block[20:82])
    value0 = value0[:30] + bytes([crc & 0xFF, crc >> 8])
    private0 = carrier_private(value0 + field0)
    field1 = id_field("TABLET-RESERVE")
    value1 = value_for(0x90, lambda v: below_q("B")(carrier_private(v + field1)))
    private1 = carrier_private(value1 + field1)
    directory = bytearray(32)
    directory[4:8] = check(private1, field1)
    directory[20:22] = folded(private0, field0)
    directory[24] = ord("v")
    directory[25] = ord("5")
    c = crc16(bytes(directory[:30]))
    directory[30:32] = bytes([c & 0xFF, c >> 8])
    pages = {0: bytes(directory), 64: field0, 96: value0, 192: field1, 224: value1}
    with open(os.path.join(data, "tablet_pages.txt"), "w") as f:
        for address, page in pages.items():
            f.write(f"{address} {page.hex()}\n")
    for slot, private, text in ((0, private0, "TABLET-OLD"), (1, private1, "TABLET-RESERVE")):
        x, y = public("B", private)
        lines.append(f"slot{slot} {x.hex()} {y.hex()} {text}")

    for name, content in files.items():
        with open(os.path.join(data, name), "wb") as f:
            f.write(content)
    with open(os.path.join(data, "signkey_fixtures.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
