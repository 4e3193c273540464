#!/usr/bin/env python3
"""A slow, literal model of the core's block compression, written apart from
the C++ code: bits as text, the tree as plain lists, matches found by
walking hash chains kept in dictionaries. It is the referee for the golden
blocks of core/compress/tests/data/lz_blocks.txt, which it writes:

    lz_model.py > core/compress/tests/data/lz_blocks.txt
    lz_model.py refusals > core/compress/tests/data/lz_refusals.txt
    lz_model.py static > core/compress/tests/data/lz_static_code.txt

The stream rules it holds, besides the block format itself:
- the valid history: on a fresh stream only the 254 spaces before the block
  count as history; the count grows with every block up to the 7530 bytes
  kept. The compressor never matches before it and the decompressor refuses
  a token that reaches before it;
- a compressed block that does not fit the caller's buffer, or a block the
  caller's buffer cannot take, changes nothing in the stream;
- the decompressor refuses (48) a header with more than 8704 bytes, a
  stored block shorter than its header says, V over 222, a distance value
  over 8190, a match past the block's end or before the valid history, and
  a payload that runs out; after a refusal it answers 48 until reset;
- "160 candidates" counts those whose first two bytes match; a match length
  is the count of equal bytes, at most 254 and the bytes left.
"""
import sys

BLOCK_MAX = 8704
INPUT_MAX = 8714
HISTORY = 7530
WINDOW = 8192
PRIMER = 254
MAX_MATCH = 254
CANDIDATES = 160
SYMBOLS = 286
T = 2 * SYMBOLS - 1
ROOT = T - 1
RESET_AT = 56816

OK, PARAM, COMPRESS, BUFFER = 0, 32, 48, 49

# Fixed prefix code: (prefix, first value, extra bits).
STATIC = [
    ("000", 0, 0), ("0010", 1, 0), ("0011", 2, 0), ("0100", 3, 1),
    ("0101", 5, 1), ("0110", 7, 2), ("0111", 11, 3), ("1000", 19, 3),
    ("1001", 27, 3), ("1010", 35, 4), ("1011", 51, 4), ("1100", 67, 5),
    ("1101", 99, 5), ("1110", 131, 5), ("11110", 163, 5), ("11111", 195, 6),
]


def static_code(value):
    for prefix, first, extra in reversed(STATIC):
        if value >= first:
            return prefix + (format(value - first, "0%db" % extra) if extra else "")
    raise ValueError(value)


class Refused(Exception):
    pass


class Bits:
    """Reads a payload most significant bit first; running out is a refusal."""

    def __init__(self, payload):
        self.text = "".join(format(b, "08b") for b in payload)
        self.at = 0

    def bit(self):
        if self.at >= len(self.text):
            raise Refused("payload runs out")
        self.at += 1
        return int(self.text[self.at - 1])

    def number(self, count):
        value = 0
        for _ in range(count):
            value = value * 2 + self.bit()
        return value

    def static(self):
        prefix = ""
        while True:
            prefix += str(self.bit())
            for p, first, extra in STATIC:
                if p == prefix:
                    return first + self.number(extra)


class Tree:
    def __init__(self):
        self.reset()

    def reset(self):
        self.freq = [0] * (T + 1)
        self.child = [0] * T
        self.parent = [0] * (T + SYMBOLS)
        for s in range(SYMBOLS):
            self.freq[s] = 1
            self.child[s] = s + T
            self.parent[s + T] = s
        for i in range(SYMBOLS - 1):
            node = SYMBOLS + i
            self.freq[node] = self.freq[2 * i] + self.freq[2 * i + 1]
            self.child[node] = 2 * i
            self.parent[2 * i] = self.parent[2 * i + 1] = node
        self.freq[T] = 0xFFFF

    def copy(self):
        other = Tree.__new__(Tree)
        other.freq, other.child, other.parent = self.freq[:], self.child[:], self.parent[:]
        return other

    def code(self, symbol):
        """The path from the root to the symbol's leaf, as bit text."""
        bits = ""
        position = self.parent[symbol + T]
        while position != ROOT:
            up = self.parent[position]
            bits = ("0" if self.child[up] == position else "1") + bits
            position = up
        return bits

    def decode(self, bits):
        position = ROOT
        while self.child[position] < T:
            position = self.child[position] + bits.bit()
        return self.child[position] - T

    def update(self, symbol):
        c = self.parent[symbol + T]
        while True:
            old = self.freq[c]
            if old == self.freq[c + 1]:
                l = c + 1
                while self.freq[l + 1] == old:
                    l += 1
                self.freq[c] = old
                self.freq[l] = old + 1
                self._swap(c, l)
                c = l
            else:
                self.freq[c] = old + 1
            if c == ROOT:
                return
            c = self.parent[c]

    def _swap(self, a, b):
        ca, cb = self.child[a], self.child[b]
        self.child[a], self.child[b] = cb, ca
        for node, kid in ((a, cb), (b, ca)):
            self.parent[kid] = node
            if kid < T:
                self.parent[kid + 1] = node


def hash3(x0, x1, x2):
    s = x0 + x1
    k = x0 + (s % 256) + (1 if s > 255 else 0)
    l = x2 + (s % 256) + (1 if k > 255 else 0)
    big_l = (k + l + (1 if l > 255 else 0)) % 256
    return (l % 32) * 128 + big_l // 2


class Stream:
    def __init__(self, track_valid=True):
        # Without tracking, the whole 7530 bytes count as history: the fault
        # the tracking mends, kept to show what it changes.
        self.track_valid = track_valid
        self.history = bytes(HISTORY)
        self.reset()

    def reset(self):
        """A new stream; the bytes of the history stay, never to be used."""
        self.valid = 0
        self.continues = False
        self.broken = False
        self.tree = Tree()

    def start(self):
        """History, valid count and tree for the next block, as copies."""
        tree = self.tree.copy()
        if not self.continues or tree.freq[ROOT] >= RESET_AT:
            tree.reset()
        history, valid = self.history, self.valid
        if not self.continues:
            history = history[:HISTORY - PRIMER] + b" " * PRIMER
            valid = PRIMER
        if not self.track_valid:
            valid = HISTORY
        return bytearray(history), valid, tree

    def commit(self, window, valid, n, tree):
        self.history = bytes(window[-HISTORY:])
        self.valid = min(HISTORY, valid + n)
        self.tree = tree
        self.continues = True


class Compressor(Stream):
    def block(self, data, capacity=None):
        """(code, block or needed size)."""
        n = len(data)
        if n > BLOCK_MAX:
            return PARAM, None
        window, valid, tree = self.start()
        window += data
        start = HISTORY - valid
        link, head = {}, {}
        for p in range(start, len(window) - 2):
            h = hash3(window[p], window[p + 1], window[p + 2])
            link[p] = head.get(h)
            head[h] = p
        bits = []
        p = HISTORY
        while p < len(window):
            left = len(window) - p
            best, best_q = 0, None
            if left >= 3:
                cap = min(MAX_MATCH, left)
                q, counted = link[p], 0
                while q is not None and q >= start and p - q < WINDOW:
                    if window[q] == window[p] and window[q + 1] == window[p + 1]:
                        counted += 1
                        length = 2
                        while length < cap and window[q + length] == window[p + length]:
                            length += 1
                        if length > best:
                            best, best_q = length, q
                        if best == cap or counted == CANDIDATES:
                            break
                    q = link[q]
            if best >= 3:
                symbol = 253 + best if best <= 31 else 285
                bits.append(tree.code(symbol))
                tree.update(symbol)
                if symbol == 285:
                    bits.append(static_code(best - 32))
                m = p - best_q - 1
                bits.append(static_code(m >> 5) + format(m & 31, "05b"))
                p += best
            else:
                bits.append(tree.code(window[p]))
                tree.update(window[p])
                p += 1
        text = "".join(bits)
        text += "0" * (-len(text) % 8)
        payload = bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))
        if len(payload) < n:
            out = n.to_bytes(2, "little") + payload
        else:
            out = (n | 0x8000).to_bytes(2, "little") + bytes(data)
        if capacity is not None and capacity < len(out):
            return BUFFER, len(out)
        if len(payload) < n:
            self.commit(window, valid, n, tree)
        else:
            self.continues = False
        return OK, out


class Decompressor(Stream):
    def block(self, block, capacity=None):
        """(code, bytes or needed size)."""
        if len(block) > INPUT_MAX:
            return PARAM, None
        if self.broken:
            return COMPRESS, None
        if len(block) < 2:
            return self._refuse()
        header = int.from_bytes(block[:2], "little")
        n, stored = header & 0x7FFF, header >> 15
        if n > BLOCK_MAX:
            return self._refuse()
        if capacity is not None and capacity < n:
            return BUFFER, n
        if stored:
            if len(block) < 2 + n:
                return self._refuse()
            self.continues = False
            return OK, bytes(block[2:2 + n])
        window, valid, tree = self.start()
        start = HISTORY - valid
        bits = Bits(block[2:])
        end = HISTORY + n
        try:
            while len(window) < end:
                symbol = tree.decode(bits)
                tree.update(symbol)
                if symbol < 256:
                    window.append(symbol)
                    continue
                length = symbol - 253
                if symbol == 285:
                    v = bits.static()
                    if v > 222:
                        raise Refused("V over 222")
                    length = 32 + v
                m = bits.static() * 32 + bits.number(5)
                if m > 8190:
                    raise Refused("distance value over 8190")
                if length > end - len(window):
                    raise Refused("match past the block's end")
                source = len(window) - m - 1
                if source < start:
                    raise Refused("match before the valid history")
                for i in range(length):
                    window.append(window[source + i])
        except Refused:
            return self._refuse()
        self.commit(window, valid, n, tree)
        return OK, bytes(window[HISTORY:])

    def _refuse(self):
        self.broken = True
        return COMPRESS, None


# ---- golden streams ----

def lcg_bytes(seed, count, first, alphabet):
    out = bytearray()
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(first + (seed >> 16) % alphabet)
    return bytes(out)


def words_text(count, seed):
    """Text-like bytes: words from a small list, so that matches abound."""
    words = [b"the", b"signature", b"of", b"a", b"file", b"key", b"carrier",
             b"block", b"and", b"base", b"public", b"is", b"checked", b"with"]
    out = bytearray()
    while len(out) < count:
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        out += words[(seed >> 16) % len(words)] + (b". " if seed % 7 == 0 else b" ")
    return bytes(out[:count])


def match_lengths_text():
    """Matches of lengths 3, 31, 32, 33 and 254 reaching back into the
    previous block, which holds the first occurrences."""
    pieces = {3: b"xyz", 31: lcg_bytes(3, 31, 0x41, 26), 32: lcg_bytes(4, 32, 0x41, 26),
              33: lcg_bytes(5, 33, 0x41, 26), 254: lcg_bytes(6, 254, 0x41, 26)}
    first = bytearray(words_text(3000, 5))
    for piece in pieces.values():
        first += b"|" + piece + b"|"
    second = bytearray()
    for i, piece in enumerate(pieces.values()):
        second += bytes([0x80 + i]) + piece + bytes([0x90 + i])
    return bytes(first), bytes(second)


def input_field(data, spec):
    return spec if spec else "Input = " + data.hex()


def streams():
    """(name, comment, [(reset, input bytes, input field text)])"""
    out = []
    out.append(("equal", "8704 equal bytes other than spaces: one literal, 34 matches of 254 at\n"
                "# distance value 0 and one of 67.",
                [(False, b"A" * BLOCK_MAX, "Fill = 41 8704")]))
    out.append(("spaces", "8704 spaces: matches into the 254 spaces before the block only.",
                [(False, b" " * BLOCK_MAX, "Fill = 20 8704")]))
    out.append(("random", "Random bytes come back stored: bit 15 set, n + 2 bytes.",
                [(False, lcg_bytes(1, BLOCK_MAX, 0, 256), "Random = 1 8704 0 256")]))
    first, second = match_lengths_text()
    out.append(("lengths", "Lengths 3, 31, 32 (symbol 285 and 000), 33 and 254 (285 and\n"
                "# 11111011011), the second block reaching back into the first.",
                [(False, first, None), (False, second, None)]))
    text = words_text(2 * BLOCK_MAX, 11)
    out.append(("in-order", "Two blocks that decode only in order: the second refers into the first.",
                [(False, text[:BLOCK_MAX], None), (False, text[BLOCK_MAX:], None)]))
    out.append(("stored-then-fresh", "A stored block ends the stream's continuation: the next block starts\n"
                "# from spaces and a new tree, so it equals the same block compressed first.",
                [(False, lcg_bytes(2, 300, 0, 256), "Random = 2 300 0 256"),
                 (False, text[:2000], None)]))
    out.append(("short-then-long", "A short first block, then a long one holding the text the history\n"
                "# held before the 254 spaces in an earlier stream: nothing refers there.",
                [(False, text[:BLOCK_MAX], None), (True, text[BLOCK_MAX:BLOCK_MAX + 100], None),
                 (False, text[:BLOCK_MAX], None)]))
    blocks = [(False, lcg_bytes(100 + i, BLOCK_MAX, 0x21, 64), "Random = %d 8704 33 64" % (100 + i))
              for i in range(8)]
    out.append(("tree-reset", "Mostly literals, compressed: the root's frequency passes 56816 and the\n"
                "# tree starts again at a block's start (Root: the root's frequency after the block).",
                blocks))
    return out


def shows_never_set_history():
    """Without valid-history tracking, the short-then-long stream's last block
    matches into bytes the other side never had: the blocks differ, and a
    decompressor that is fresh decodes them into other bytes."""
    text = words_text(2 * BLOCK_MAX, 11)
    c, d = Compressor(track_valid=False), Decompressor(track_valid=False)
    c.block(text[:BLOCK_MAX])
    c.reset()
    blocks = [c.block(text[BLOCK_MAX:BLOCK_MAX + 100])[1], c.block(text[:BLOCK_MAX])[1]]
    back = b"".join(d.block(b)[1] for b in blocks)
    return back != text[BLOCK_MAX:BLOCK_MAX + 100] + text[:BLOCK_MAX]


def bits_block(n, text, stored=False):
    text += "0" * (-len(text) % 8)
    payload = bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8))
    return (n | (0x8000 if stored else 0)).to_bytes(2, "little") + payload


def refusal_cases():
    """(comment, block) of single blocks on a fresh stream."""
    fresh = Tree()
    lit = lambda byte: fresh.code(byte)  # codes of the initial tree
    m = lambda value: static_code(value >> 5) + format(value & 31, "05b")
    return [
        ("n of 8705", (8705).to_bytes(2, "little") + b"\0" * 20),
        ("stored, one byte short", bits_block(10, "", True) + b"x" * 9),
        ("stored, exactly n", bits_block(3, "", True) + b"abc"),
        ("one byte", b"\x01"),
        ("no bytes", b""),
        ("V of 223", bits_block(300, fresh.code(285) + "11111" + format(223 - 195, "06b") + m(0))),
        ("V of 222: 254 spaces", bits_block(254, fresh.code(285) + static_code(222) + m(0))),
        ("distance value 8191", bits_block(10, fresh.code(256) + "11111" + format(255 - 195, "06b") + "11111")),
        ("a match reaching the first space", bits_block(3, fresh.code(256) + m(253))),
        ("a match reaching one byte before the spaces", bits_block(3, fresh.code(256) + m(254))),
        ("a match past n", bits_block(2, fresh.code(256) + m(0))),
        ("the payload runs out", bits_block(5, lit(0x61))),
        ("n of 0, compressed", bits_block(0, "")),
        ("trailing bytes after the tokens", bits_block(1, lit(0x61)) + b"\xff\xff"),
    ]


def write_refusals():
    print("# Single blocks given to a fresh decompressor, written by scripts/lz_model.py:")
    print("# Result 0 with the bytes it gives, or the refusal 48.")
    for comment, block in refusal_cases():
        code, back = Decompressor().block(block)
        print()
        print("# " + comment)
        print("Block = " + block.hex())
        print("Result = %d" % code)
        if code == OK:
            print("Output = " + back.hex())
    return 0


def write_static_codes():
    print("# The fixed prefix code of every value, written by scripts/lz_model.py.")
    for value in range(256):
        print()
        print("Value = %d" % value)
        print("Code = " + static_code(value))
    return 0


def main():
    if sys.argv[1:] == ["refusals"]:
        return write_refusals()
    if sys.argv[1:] == ["static"]:
        return write_static_codes()
    assert shows_never_set_history()
    print("# Golden blocks of the block compressor, written by scripts/lz_model.py.")
    print("#")
    print("# [section] is one stream, its records the blocks in order. A record's")
    print("# input is \"Input = \" hex bytes, \"Fill = <byte hex> <count>\" or")
    print("# \"Random = <seed> <count> <first> <alphabet>\" (seed = seed * 1103515245 +")
    print("# 12345 mod 2^32, then the byte first + (seed >> 16) % alphabet);")
    print("# \"Reset = 1\" starts a new stream on both sides before the block;")
    print("# \"Block = \" is the compressed block; \"Root = \" the root frequency after it.")
    for name, comment, steps in streams():
        print()
        print("[%s]" % name)
        print("# " + comment)
        c, d = Compressor(), Decompressor()
        for reset, data, spec in steps:
            if reset:
                c.reset()
                d.reset()
            code, block = c.block(data)
            assert code == OK
            code, back = d.block(block)
            assert code == OK and back == data, name
            if reset:
                print("Reset = 1")
            print(input_field(data, spec))
            print("Block = " + block.hex())
            print("Root = %d" % (c.tree.freq[ROOT] if c.continues else 0))
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
