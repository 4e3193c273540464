#!/usr/bin/env python3
"""Writes the curve test vectors, all computed by the independent model in
ec_model.py, into core/gost/curve/tests/data/:

  ec_gost2001.txt  per parameter set 1..5: the curve's q, p and base point,
                   then records of private key d, public key, digest, nonce k,
                   signature, ukm and shared point (random ones, and the edge
                   cases: digests 0 and q, nonces above q, k = q - 1, ...).
  ec_field.txt     Montgomery-free checks of the modular arithmetic: for each
                   p and q, products, sums, differences and inverses of edge
                   values (0, 1, m - 1, m - 2, 2^255, ...) and random ones.

Every number is 32 bytes little-endian in hex, as the core exchanges it.
Usage: gen_ec_vectors.py   (writes both files)
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ec_model  # noqa: E402
from ec_model import le  # noqa: E402

DATA = os.path.join(HERE, "..", "core", "gost", "tests", "data")


def h(n):
    return le(n).hex()


def gost_vectors(rng):
    out = ["# GOST R 34.10-2001 vectors from scripts/gen_ec_vectors.py (model:",
           "# scripts/ec_model.py). Numbers: 32 bytes little-endian, hex. Points and",
           "# signatures: x then y, r then s. Shared = ((ukm * d) mod q) * Q.",
           ""]
    for set_number in (1, 2, 3, 4, 5):
        c = ec_model.curve(set_number)
        q, p = c.q, c.p
        out.append("[set %d]" % set_number)
        out.append("Set = %d" % set_number)
        out.append("Q = " + h(q))
        out.append("P = " + h(p))
        out.append("G = " + h(c.g[0]) + h(c.g[1]))
        out.append("")
        cases = []
        for i in range(4):
            cases.append(("random %d" % i, rng.randrange(1, q), rng.getrandbits(256),
                          rng.randrange(1, q), rng.getrandbits(256)))
        # One key and nonce for the digests 0, q and 1: the same signature.
        d0, k0 = rng.randrange(1, q), rng.randrange(1, q)
        cases += [
            ("digest 0 (e = 1)", d0, 0, k0, 1),
            ("digest q (e = 1)", d0, q, k0, 1),
            ("digest 1", d0, 1, k0, 1),
            ("digest above q", d0, q + 5, rng.randrange(1, q), 1),
            ("nonce above q", rng.randrange(1, q), rng.getrandbits(256), q + 12345, rng.getrandbits(256)),
            ("d = q - 1, k = q - 1", q - 1, rng.getrandbits(256), q - 1, 2**256 - 1),
            ("d = 1, k = 1", 1, rng.getrandbits(256), 1, 1),
        ]
        cases += edge_cases(c, random.Random(1030 + set_number))
        for name, d, digest, k, ukm in cases:
            Q = c.mul(d, c.g)
            sig = c.sign(le(digest), k, d)
            # On curve C the base point has x = 0: k = +-1 gives r = 0.
            sig_text = "r = 0" if sig is None else h(sig[0]) + h(sig[1])
            K = c.agree(d, Q, ukm)
            out += ["Name = " + name, "D = " + h(d), "Public = " + h(Q[0]) + h(Q[1]),
                    "Digest = " + h(digest), "K = " + h(k), "Signature = " + sig_text,
                    "Ukm = " + h(ukm), "Shared = " + h(K[0]) + h(K[1]), ""]
    return out


def edge_cases(c, rng):
    """Random keys and nonces near 0, q/2 and q - 1 (the agreement with ukm 1
    uses the key itself as its scalar), and the scalars at which the last
    addition of a multiplication adds a point to itself: 2^256 - q for k*G
    with 6-bit signed windows (curve B), q - 2j with j = q mod 64 for k*Q."""
    q = c.q
    out = []
    for centre, label in ((0, "0"), (q // 2, "q/2"), (q - 1, "q - 1")):
        for i in range(3):
            d = min(max(centre + rng.randrange(-2**16, 2**16), 1), q - 1)
            k = min(max(centre + rng.randrange(-2**16, 2**16), 1), q - 1)
            ukm = 1 if i == 0 else rng.getrandbits(256)
            out.append(("near %s %d" % (label, i), d, rng.getrandbits(256), k, ukm))
    out.append(("d = k = 2^256 - q", 2**256 - q, rng.getrandbits(256), 2**256 - q, 1))
    j = q % 64
    if 1 <= j <= 31:
        out.append(("agreement scalar q - 2j", q - 2 * j, rng.getrandbits(256), rng.randrange(1, q), 1))
    return out


def field_vectors(rng):
    out = ["# Arithmetic modulo p and q of each curve, from scripts/gen_ec_vectors.py.",
           "# Mul = A * B mod M, Add = A + B mod M, Sub = A - B mod M, Inv = A^-1 mod M",
           "# (0 for A = 0). 32 bytes little-endian, hex.", ""]
    for name in ("A", "B", "C", "T"):
        c = ec_model.CURVES[name]
        for mname in ("p", "q"):
            m = c[mname]
            out.append("[%s %s]" % (name, mname))
            edges = [0, 1, 2, m - 1, m - 2, 2**255 % m, (2**256 - 1) % m, m // 2, m // 2 + 1]
            pairs = [(a, b) for a in edges for b in edges] + \
                [(rng.randrange(m), rng.randrange(m)) for _ in range(8)]
            for a, b in pairs:
                out += ["Curve = " + name, "Modulus = " + mname, "M = " + h(m),
                        "A = " + h(a), "B = " + h(b), "Mul = " + h(a * b % m),
                        "Add = " + h((a + b) % m), "Sub = " + h((a - b) % m),
                        "Inv = " + h(pow(a, m - 2, m) if a else 0), ""]
    return out


def main():
    rng = random.Random(20060101)
    with open(os.path.join(DATA, "ec_gost2001.txt"), "w") as f:
        f.write("\n".join(gost_vectors(rng)) + "\n")
    with open(os.path.join(DATA, "ec_field.txt"), "w") as f:
        f.write("\n".join(field_vectors(rng)) + "\n")


if __name__ == "__main__":
    main()
