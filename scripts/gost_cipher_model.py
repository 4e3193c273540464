#!/usr/bin/env python3
"""A slow, literal model of GOST 28147-89 and of the cipher engine's record
formats, written from the standard independently of the C++ code. It is the
referee for what no outside tool gives: the built-in records and the
self-test's expected values (gen_gost_cipher_builtin.py), and the password
key packing (the vectors printed by `vectors`).

Conventions (the engine's byte order):
  - a block of 8 bytes is N1 = bytes 0-3 and N2 = bytes 4-7, little-endian;
  - key word Ki = key bytes 4i..4i+3, little-endian;
  - the rounds are the standard's: (N1, N2) <- (N2 ^ f(N1 + K), N1), the last
    round of the 32-round cycles without the exchange; the result block is
    N1 then N2;
  - the imitation cycle is 16 rounds with K0..K7 twice, every round
    exchanging, and the imitation value is N1 (4 bytes little-endian).

Usage:
  gost_cipher_model.py vectors      prints the test vectors of
                                    core/gost/cipher/tests/data/gost_cipher_model.txt
  gost_cipher_model.py mac <sbox: z|a> <hex key> <hex data>
  gost_cipher_model.py cfb <sbox: z|a> <hex key> <hex synchro> <hex plain>
"""
import sys

MASK32 = 0xFFFFFFFF

# Substitution k (k = 0 for the least significant nibble), entries 0..15.
SBOX_Z = [  # id-tc26-gost-28147-param-Z (RFC 7836; the GOST R 34.12-2015 64-bit cipher)
    [12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1],
    [6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15],
    [11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0],
    [12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11],
    [7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12],
    [5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0],
    [8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7],
    [1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2],
]
SBOX_A = [  # id-Gost28147-89-CryptoPro-A-ParamSet (RFC 4357)
    [9, 6, 3, 2, 8, 11, 1, 7, 10, 4, 14, 15, 12, 0, 13, 5],
    [3, 7, 14, 9, 8, 10, 15, 0, 5, 2, 6, 12, 11, 4, 13, 1],
    [14, 4, 6, 2, 11, 3, 13, 8, 12, 15, 5, 10, 0, 7, 1, 9],
    [14, 7, 10, 12, 13, 1, 3, 9, 0, 2, 11, 4, 15, 8, 5, 6],
    [11, 5, 1, 9, 8, 13, 15, 0, 14, 4, 2, 3, 12, 7, 10, 6],
    [3, 10, 13, 12, 1, 2, 0, 11, 7, 5, 9, 4, 8, 15, 14, 6],
    [1, 13, 2, 9, 7, 10, 6, 0, 8, 12, 4, 5, 15, 3, 11, 14],
    [11, 10, 15, 5, 0, 12, 14, 8, 6, 2, 3, 9, 1, 7, 13, 4],
]
SBOXES = {"z": SBOX_Z, "a": SBOX_A}


def le32(b, i=0):
    return int.from_bytes(b[i:i + 4], "little")


def f(sbox, x):
    y = 0
    for k in range(8):
        y |= sbox[k][(x >> (4 * k)) & 15] << (4 * k)
    return ((y << 11) | (y >> 21)) & MASK32


def key_words(key):
    assert len(key) == 32
    return [le32(key, 4 * i) for i in range(8)]


def cycle(sbox, order, n1, n2, last_exchanges):
    for r, k in enumerate(order):
        y = f(sbox, (n1 + k) & MASK32)
        if r == len(order) - 1 and not last_exchanges:
            n2 ^= y
        else:
            n1, n2 = n2 ^ y, n1
    return n1, n2


def encrypt_block(sbox, key, block):
    k = key_words(key)
    n1, n2 = cycle(sbox, k * 3 + k[::-1], le32(block), le32(block, 4), False)
    return n1.to_bytes(4, "little") + n2.to_bytes(4, "little")


def decrypt_block(sbox, key, block):
    k = key_words(key)
    n1, n2 = cycle(sbox, k + k[::-1] * 3, le32(block), le32(block, 4), False)
    return n1.to_bytes(4, "little") + n2.to_bytes(4, "little")


def mac(sbox, key, data):
    """Imitation value: None for no data, else the 4-byte value."""
    if not data:
        return None
    k = key_words(key)
    n1 = n2 = 0
    for i in range(0, len(data), 8):
        block = data[i:i + 8] + bytes(8 - len(data[i:i + 8]))
        n1 ^= le32(block)
        n2 ^= le32(block, 4)
        n1, n2 = cycle(sbox, k * 2, n1, n2, True)
    return n1.to_bytes(4, "little")


def cfb_encrypt(sbox, key, synchro, plain):
    assert len(synchro) == 8 and len(plain) % 8 == 0
    prev, out = synchro, b""
    for i in range(0, len(plain), 8):
        prev = bytes(u ^ v for u, v in zip(plain[i:i + 8], encrypt_block(sbox, key, prev)))
        out += prev
    return out


def cfb_decrypt(sbox, key, synchro, cipher):
    assert len(synchro) == 8 and len(cipher) % 8 == 0
    prev, out = synchro, b""
    for i in range(0, len(cipher), 8):
        out += bytes(u ^ v for u, v in zip(cipher[i:i + 8], encrypt_block(sbox, key, prev)))
        prev = cipher[i:i + 8]
    return out


def ecb_encrypt(sbox, key, data):
    return b"".join(encrypt_block(sbox, key, data[i:i + 8]) for i in range(0, len(data), 8))


def pack_sbox(sbox):
    """The 64-byte packed form: word j holds entry j of substitution k in nibble k."""
    return b"".join(
        sum(sbox[k][j] << (4 * k) for k in range(8)).to_bytes(4, "little") for j in range(16))


def unpack_sbox(packed):
    return [[(le32(packed, 4 * j) >> (4 * k)) & 15 for j in range(16)] for k in range(8)]


def password_key(password):
    """The 32-byte key packed from a password (bytes; at most 37 are used)."""
    p = password[:37]
    assert p, "empty password"
    area = [p[i % len(p)] for i in range(38)]
    # Group g (bytes 7g..7g+6) takes the seven low bits of byte 32 + g, least
    # significant first. Bytes 32..34 are themselves in groups 4 and 5 but are
    # read (by groups 0..2) before they are shifted.
    feeders = area[32:37]
    out = list(area)
    for i in range(35):
        bit = (feeders[i // 7] >> (i % 7)) & 1
        out[i] = ((area[i] << 1) | bit) & 0xFF
    return bytes(out[:32])


def check_value(sbox, key):
    return mac(sbox, key, bytes(32))


def key_record(rtype, stored, check, parts):
    """A key record whose parts XOR to `stored`; `parts` holds n - 1 given parts."""
    last = stored
    for p in parts:
        last = bytes(u ^ v for u, v in zip(last, p))
    return bytes([rtype, len(parts) + 1]) + check + b"".join(parts) + last


def sbox_record(packed, parts, reserved=bytes(4)):
    last = packed
    for p in parts:
        last = bytes(u ^ v for u, v in zip(last, p))
    return bytes([64, len(parts) + 1]) + reserved + b"".join(parts) + last


def protected_stored(sbox, key, password):
    """The stored form of `key` under `password`: loading deciphers it (ECB)."""
    return ecb_encrypt(sbox, password_key(password), key)


def lcg_bytes(state, count):
    """Self-test data: state = state * 22695477 + 1 (mod 2^32), bits 16..23."""
    out = bytearray()
    for _ in range(count):
        state = (state * 22695477 + 1) & MASK32
        out.append((state >> 16) & 0xFF)
    return bytes(out), state


def print_vectors():
    """Password packing and protected records (S-box param-Z)."""
    key = bytes(range(0x40, 0x60))
    print("# Password key packing and password-protected key records, from")
    print("# scripts/gost_cipher_model.py (vectors). S-box id-tc26-gost-28147-param-Z.")
    print("# Password: the password's bytes. PasswordKey: the packed 32-byte key.")
    print("# Record: a type 0x20 record (1 part) holding Key under the password.")
    print("# [imito]: imitation values of one block or less (no outside tool")
    print("# computes these as the engine does: OpenSSL's appends a zero block).")
    print()
    print("[password]")
    passwords = [
        b"x",
        b"Ab",
        b"secret",
        b"correct horse battery",
        bytes(range(0x80, 0x80 + 37)),  # high bits set: the folding drops bit 7
        b"0123456789abcdefghijklmnopqrstuvwxyzA",  # exactly 37
    ]
    for pw in passwords:
        stored = protected_stored(SBOX_Z, key, pw)
        record = key_record(0x20, stored, check_value(SBOX_Z, key), [])
        print("Password = " + pw.hex())
        print("PasswordKey = " + password_key(pw).hex())
        print("Key = " + key.hex())
        print("Record = " + record.hex())
        print()
    print("[imito]")
    for data in (bytes.fromhex("0123456789abcdef"), bytes.fromhex("fedcba98"), b"\x80"):
        print("Key = " + key.hex())
        print("Data = " + data.hex())
        print("Mac = " + mac(SBOX_Z, key, data).hex())
        print()


def main(argv):
    if len(argv) >= 2 and argv[1] == "vectors":
        print_vectors()
    elif len(argv) == 5 and argv[1] == "mac":
        v = mac(SBOXES[argv[2]], bytes.fromhex(argv[3]), bytes.fromhex(argv[4]))
        print("none" if v is None else v.hex())
    elif len(argv) == 6 and argv[1] == "cfb":
        print(cfb_encrypt(SBOXES[argv[2]], bytes.fromhex(argv[3]), bytes.fromhex(argv[4]),
                          bytes.fromhex(argv[5])).hex())
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
