#!/usr/bin/env python3
"""A slow, literal model of GOST R 34.11-94 as the core computes it, written
independently of the C++ code: byte arrays, nibble-wise S-boxes, psi iterated
one word at a time. It is the referee for the digests that no outside tool
gives, chiefly the empty message under a set other than CryptoPro (hashed as
one all-zero block, then the zero length and sum blocks).

The file-hash checker's final differs in one point: a message of a
multiple of 32 bytes, 0 included, gets no padding block.

Usage: gost3411_model.py <set: cryptopro|test|z> <text> [repeat]
       gost3411_model.py checker <set: cryptopro|test|z> <file> ...
         (the checker's hash of each file, one line each)
"""
import sys

SBOXES = {
    "cryptopro": [
        [10, 4, 5, 6, 8, 1, 3, 7, 13, 12, 14, 0, 9, 2, 11, 15],
        [5, 15, 4, 0, 2, 13, 11, 9, 1, 7, 6, 3, 12, 14, 10, 8],
        [7, 15, 12, 14, 9, 4, 1, 0, 3, 11, 5, 2, 6, 10, 8, 13],
        [4, 10, 7, 12, 0, 15, 2, 8, 14, 1, 6, 5, 13, 11, 9, 3],
        [7, 6, 4, 11, 9, 12, 2, 10, 1, 8, 0, 14, 15, 13, 3, 5],
        [7, 6, 2, 4, 13, 9, 15, 0, 10, 1, 5, 11, 8, 14, 12, 3],
        [13, 14, 4, 1, 7, 0, 5, 10, 3, 12, 8, 15, 6, 2, 9, 11],
        [1, 3, 10, 9, 5, 11, 4, 15, 8, 6, 7, 14, 13, 0, 2, 12],
    ],
    "test": [
        [4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3],
        [14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9],
        [5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11],
        [7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3],
        [6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2],
        [4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14],
        [13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12],
        [1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12],
    ],
}
SBOXES["z"] = [  # id-tc26-gost-28147-param-Z (RFC 7836)
    [12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1],
    [6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15],
    [11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0],
    [12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11],
    [7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12],
    [5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0],
    [8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7],
    [1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2],
]
MASK32 = 0xFFFFFFFF
C3 = bytes.fromhex("00ff00ff00ff00ffff00ff00ff00ff0000ffff00ff0000ffff000000ffff00ff")


def encrypt(sbox, key, block):
    k = [int.from_bytes(key[4 * i:4 * i + 4], "little") for i in range(8)]
    n1 = int.from_bytes(block[:4], "little")
    n2 = int.from_bytes(block[4:], "little")
    order = k * 3 + k[::-1]
    for r, kr in enumerate(order):
        x = (n1 + kr) & MASK32
        y = 0
        for i in range(8):
            y |= sbox[i][(x >> (4 * i)) & 15] << (4 * i)
        y = ((y << 11) | (y >> 21)) & MASK32
        if r < 31:
            n1, n2 = n2 ^ y, n1
        else:
            n2 ^= y
    return n1.to_bytes(4, "little") + n2.to_bytes(4, "little")


def a(y):  # on 8-byte parts, least significant first
    p = [y[i:i + 8] for i in range(0, 32, 8)]
    return p[1] + p[2] + p[3] + bytes(u ^ v for u, v in zip(p[0], p[1]))


def p(w):
    return bytes(w[8 * i + k] for k in range(8) for i in range(4))


def xor(x, y):
    return bytes(u ^ v for u, v in zip(x, y))


def psi(y):
    w = [y[2 * i:2 * i + 2] for i in range(16)]
    top = w[0]
    for i in (1, 2, 3, 12, 15):
        top = xor(top, w[i])
    return b"".join(w[1:]) + top


def step(sbox, h, m):
    u, v = h, m
    keys = [p(xor(u, v))]
    for j in (2, 3, 4):
        u = a(u)
        if j == 3:
            u = xor(u, C3)
        v = a(a(v))
        keys.append(p(xor(u, v)))
    s = b"".join(encrypt(sbox, keys[i], h[8 * i:8 * i + 8]) for i in range(4))
    for _ in range(12):
        s = psi(s)
    s = psi(xor(m, s))
    s = xor(h, s)
    for _ in range(61):
        s = psi(s)
    return s


def digest(sbox, message, empty_block=True):
    h = bytes(32)
    total = 0
    blocks = [message[i:i + 32] for i in range(0, len(message), 32)]
    if not blocks and empty_block:
        blocks = [b""]
    for block in blocks:
        block = block + bytes(32 - len(block))
        total += int.from_bytes(block, "little")
        h = step(sbox, h, block)
    h = step(sbox, h, (8 * len(message)).to_bytes(32, "little"))
    return step(sbox, h, (total % 2 ** 256).to_bytes(32, "little"))


if __name__ == "__main__":
    if sys.argv[1] == "checker":
        for path in sys.argv[3:]:
            with open(path, "rb") as f:
                print(digest(SBOXES[sys.argv[2]], f.read(), empty_block=False).hex())
        sys.exit(0)
    text = sys.argv[2].encode() * (int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    print(digest(SBOXES[sys.argv[1]], text).hex())
