#!/usr/bin/env python3
"""An independent, slow model of the GOST R 34.10-2001 curve operations as the
core performs them: affine arithmetic on Python integers, textbook double and
add, Fermat inversion. It shares no code or structure with the C++ side and is
the referee for the core's expected values (self-test table, test vectors).

Numbers cross the interface as 32 bytes little-endian, like the core's.

Run directly, it checks every curve (base point on the curve, q*G = O, q
prime) and the RFC 5832 example, and prints OK.
"""
import sys

# The five parameter sets by number; 4 and 5 reuse the curves of 1 and 3.
CURVES = {
    "A": dict(
        p=0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD97,
        a=0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD94,
        b=0xA6,
        q=0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893,
        x=0x1,
        y=0x8D91E471E0989CDA27DF505A453F2B7635294F2DDF23E3B122ACC99C9E9F1E14),
    "B": dict(
        p=0x8000000000000000000000000000000000000000000000000000000000000C99,
        a=0x8000000000000000000000000000000000000000000000000000000000000C96,
        b=0x3E1AF419A269A5F866A7D3C25C3DF80AE979259373FF2B182F49D4CE7E1BBC8B,
        q=0x800000000000000000000000000000015F700CFFF1A624E5E497161BCC8A198F,
        x=0x1,
        y=0x3FA8124359F96680B83D1C3EB2C070E5C545C9858D03ECFB744BF8D717717EFC),
    "C": dict(
        p=0x9B9F605F5A858107AB1EC85E6B41C8AACF846E86789051D37998F7B9022D759B,
        a=0x9B9F605F5A858107AB1EC85E6B41C8AACF846E86789051D37998F7B9022D7598,
        b=0x805A,
        q=0x9B9F605F5A858107AB1EC85E6B41C8AA582CA3511EDDFB74F02F3A6598980BB9,
        x=0x0,
        y=0x41ECE55743711A8C3CBF3783CD08C0EE4D4DC440D4641A8F366E550DFDB3BB67),
    # The example curve of the standard (RFC 5832, section 7.1).
    "T": dict(
        p=0x8000000000000000000000000000000000000000000000000000000000000431,
        a=0x7,
        b=0x5FBFF498AA938CE739B8E022FBAFEF40563F6E6A3472FC2A514C0CE9DAE23B7E,
        q=0x8000000000000000000000000000000150FE8A1892976154C59CFC193ACCF5B3,
        x=0x2,
        y=0x08E2A8A0E65147D4BD6316030E16D19C85C97F0A9CA267122B96ABBCEA7E8FC8),
}
SETS = {1: "A", 2: "B", 3: "C", 4: "A", 5: "C"}


def le(n):
    return n.to_bytes(32, "little")


def from_le(b):
    return int.from_bytes(bytes(b), "little")


class Curve:
    def __init__(self, p, a, b, q, x, y):
        self.p, self.a, self.b, self.q = p, a, b, q
        self.g = (x, y)

    def on_curve(self, pt):
        if pt is None:
            return True
        x, y = pt
        return 0 <= x < self.p and 0 <= y < self.p and \
            (y * y - (x * x * x + self.a * x + self.b)) % self.p == 0

    def add(self, P, Q):
        p = self.p
        if P is None:
            return Q
        if Q is None:
            return P
        if P[0] == Q[0]:
            if (P[1] + Q[1]) % p == 0:
                return None
            lam = (3 * P[0] * P[0] + self.a) * pow(2 * P[1], p - 2, p) % p
        else:
            lam = (Q[1] - P[1]) * pow(Q[0] - P[0], p - 2, p) % p
        x = (lam * lam - P[0] - Q[0]) % p
        return (x, (lam * (P[0] - x) - P[1]) % p)

    def mul(self, k, P):
        R = None
        for bit in bin(k)[2:] if k > 0 else "":
            R = self.add(R, R)
            if bit == "1":
                R = self.add(R, P)
        return R

    # --- the operations, on integers ---
    def digest_number(self, digest):
        e = from_le(digest) % self.q
        return e if e != 0 else 1

    def sign(self, digest, k, d):
        """(r, s) or None when k or the result is unusable."""
        q = self.q
        e = self.digest_number(digest)
        k %= q
        if k == 0:
            return None
        C = self.mul(k, self.g)
        r = C[0] % q
        s = (r * d + k * e) % q
        if r == 0 or s == 0:
            return None
        return r, s

    def verify(self, digest, r, s, Q):
        q = self.q
        if not (0 < r < q and 0 < s < q):
            return 2
        e = self.digest_number(digest)
        v = pow(e, q - 2, q)
        z1, z2 = s * v % q, (q - r) * v % q
        C = self.add(self.mul(z1, self.g), self.mul(z2, Q))
        return 0 if C is not None and C[0] % q == r else 1

    def agree(self, d, Q, ukm):
        return self.mul(ukm * d % self.q, Q)


def curve(name_or_set):
    name = SETS.get(name_or_set, name_or_set)
    return Curve(**CURVES[name])


def is_probable_prime(n):
    if n < 2:
        return False
    for sp in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % sp == 0:
            return n == sp
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for a in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41):
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def check_all():
    for name in CURVES:
        c = curve(name)
        assert is_probable_prime(c.p), name + ": p not prime"
        assert is_probable_prime(c.q), name + ": q not prime"
        assert c.on_curve(c.g), name + ": G not on the curve"
        assert c.mul(c.q, c.g) is None, name + ": q*G != O"
    # RFC 5832, section 7.1.
    t = curve("T")
    d = 0x7A929ADE789BB9BE10ED359DD39A72C11B60961F49397EEE1D19CE9891EC3B28
    e = 0x2DFBC1B372D89A1188C09C52E0EEC61FCE52032AB1022E8E67ECE6672B043EE5
    k = 0x77105C9B20BCD3122823C8CF6FCC7B956DE33814E95B7FE64FED924594DCEAB3
    Q = t.mul(d, t.g)
    assert Q == (0x7F2B49E270DB6D90D8595BEC458B50C58585BA1D4E9B788F6689DBD8E56FD80B,
                 0x26F1B489D6701DD185C8413A977B3CBBAF64D1C593D26627DFFB101A87FF77DA), "RFC Q"
    r, s = t.sign(le(e), k, d)
    assert r == 0x41AA28D2F1AB148280CD9ED56FEDA41974053554A42767B83AD043FD39DC0493, "RFC r"
    assert s == 0x01456C64BA4642A1653C235A98A60249BCD6D3F746B631DF928014F6C5BF9C40, "RFC s"
    assert t.verify(le(e), r, s, Q) == 0
    print("OK")


if __name__ == "__main__":
    check_all()
    sys.exit(0)
