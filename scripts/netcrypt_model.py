#!/usr/bin/env python3
"""An independent, slow model of the encrypted message format (".CRY") that
the core writes for network subscribers, written from the format's
description and not from the C++ code. It stands on the other models:
the cipher (gost_cipher_model), the hash (gost3411_model), the curves
(ec_model) and the compression (lz_model), and works under a main key it
knows (the cipher engine's built-in records, the "test" main key).

Format (integers little-endian):
  header, 48 bytes (60 in the long form):
    0  kind: 0xAA plain, 0xAB compressed; +2 with a re-keying table, +4 with
       a key-agreement block
    1  form: 'T' plain, 'O' compressed; +0x20 in the long form (network
       above 99 or a subscriber number above 9999)
    2  network (low 16 bits), 4 sender, 6 recipient (0: every subscriber)
    8  imitation value of the whole message
    12 key field K: the message key M is K deciphered (ECB) under the pair
       key P
    44 check value of M under P (imitation value of M's 32 bytes)
    48 long form only: network, sender, recipient as 32-bit numbers
  re-keying table (kind + 2): count c (32-bit), c entries (K', check of M')
  key-agreement block (kind + 4): the 32-byte UKM of a pairwise key
  body: plain chunks of 16384 bytes (the last shorter), or compressed chunks
    (a 16-bit length n, then n enciphered bytes: a compressed block of at
    most 8704 data bytes and its 16-bit check sum).
Cipher stream: one CFB stream under the current message key, the first
synchro K[16:24]; a chunk not a multiple of 8 bytes is enciphered
zero-filled and keeps only its own bytes; after a chunk of 8 bytes or more
the synchro is its last 8 kept cipher bytes. The key changes before the
chunk that would bring the bytes enciphered under the current key above
4,000,000; stream and imitation value go on under the new key.
Imitation value: V0 over header bytes 0-7 as the message starts (kind
without +2 and +4); per chunk, V = imitation value of (the chunk as
enciphered, V as 4 bytes, zero-filled to 8-byte blocks); the last V is
stored.

Usage: netcrypt_model.py write <folder>   the golden messages and their
                                          record file netcrypt_messages.txt
       netcrypt_model.py decode <gk.db3> <uz.db3> <installed> <message> <output>
           the data of a message written for the owner of an installed
           network key file, under the main key of the two files (netkey_model
           opens them)
"""
import hashlib
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import ec_model  # noqa: E402
import gen_gost_cipher_builtin  # noqa: E402
import gost3411_model  # noqa: E402
import gost_cipher_model as cipher  # noqa: E402
import lz_model  # noqa: E402

KIND_PLAIN, KIND_COMPRESSED = 0xAA, 0xAB
WITH_TABLE, WITH_UKM = 2, 4
FORM_PLAIN, FORM_COMPRESSED, FORM_LONG = 0x54, 0x4F, 0x20
CHUNK = 16384
PIECE = 8704
REKEY_AFTER = 4000000
TABLE_MAX = 2000

_builtin = gen_gost_cipher_builtin.values()
SBOX = cipher.SBOX_Z  # the built-in S-box record's set
def xor_parts(record, part_size, parts_at=6):
    n = record[1]
    value = bytes(part_size)
    for i in range(n):
        part = record[parts_at + part_size * i:parts_at + part_size * (i + 1)]
        value = bytes(a ^ b for a, b in zip(value, part))
    return value


MAIN_KEY = xor_parts(_builtin["key_record"], 32)
assert cipher.unpack_sbox(xor_parts(_builtin["sbox_record"], 64)) == SBOX
assert cipher.check_value(SBOX, MAIN_KEY) == _builtin["key_record"][2:6]


def ecb_decrypt(key, data):
    return b"".join(cipher.decrypt_block(SBOX, key, data[i:i + 8]) for i in range(0, len(data), 8))


def ecb_encrypt(key, data):
    return cipher.ecb_encrypt(SBOX, key, data)


def mac(key, data):
    return cipher.mac(SBOX, key, data)


def le16(v):
    return (v & 0xFFFF).to_bytes(2, "little")


def le32(v):
    return (v & 0xFFFFFFFF).to_bytes(4, "little")


# ---- network keys as installed under the main key ----

def installed_entry(key):
    """A key as an installed entry: enciphered under the main key, then its
    check value under the main key."""
    return ecb_encrypt(MAIN_KEY, key) + mac(MAIN_KEY, key)


def entry_key(entry):
    key = ecb_decrypt(MAIN_KEY, entry[:32])
    assert mac(MAIN_KEY, key) == entry[32:36], "entry check"
    return key


def installed_buffer(network, subscriber, keys):
    """The installed network key: header, then entries 0..m."""
    m = len(keys) - 1
    if network < 256 and subscriber < 256 and m < 256:
        head = le16(network) + le16(subscriber) + le16(m)
    else:
        head = b"KLGENFV2" + le32(network) + le32(subscriber) + le32(m)
    return head + b"".join(installed_entry(k) for k in keys)


def test_key(*label):
    return hashlib.sha256(("zarn message test key/" + "/".join(map(str, label))).encode()).digest()


def test_network(network, count, subscriber):
    """A network's keys as one subscriber holds them (entry 0 the network
    entry; subscriber 1 holds its pair keys with all, another subscriber its
    pair key with 1)."""
    def pair(s, t):
        return test_key(network, "pair", min(s, t), max(s, t))
    keys = [test_key(network, "network")]
    if subscriber == 1:
        keys += [pair(1, t) for t in range(1, count + 1)]
    else:
        keys.append(pair(subscriber, 1))
    return installed_buffer(network, subscriber, keys)


def pairwise_key(param_set, d, peer_d, ukm):
    """The pair key of a pairwise network key: the GOST R 34.11-94 digest
    (CryptoPro set) of the agreed point (x then y, 32 bytes LE each)."""
    c = ec_model.curve(param_set)
    q = c.mul(peer_d, c.g)
    point = c.agree(d, q, int.from_bytes(ukm, "little"))
    return gost3411_model.digest(gost3411_model.SBOXES["cryptopro"], ec_model.le(point[0]) + ec_model.le(point[1]))


def pairwise_buffer(key):
    return installed_buffer(81, 1, [key, key, key])


def parse_installed(buffer):
    if buffer[:8] == b"KLGENFV2":
        network, subscriber, m = (int.from_bytes(buffer[8 + 4 * i:12 + 4 * i], "little") for i in range(3))
        at = 20
    else:
        network, subscriber, m = (int.from_bytes(buffer[2 * i:2 * i + 2], "little") for i in range(3))
        at = 6
    keys = [entry_key(buffer[at + 36 * i:at + 36 * (i + 1)]) for i in range(m + 1)]
    return network, subscriber, keys


# ---- the message ----

def chunk_sum(block):
    s = 0xF912
    for b in block:
        t = (s * 16 + b) & 0xFFFFFFFF
        s = (t + ((t >> 16) & 0xF)) & 0xFFFF
    return s ^ 0x55AA


class Stream:
    """The cipher stream and the chained imitation value."""

    def __init__(self, key, synchro, start):
        self.key, self.synchro = key, synchro
        self.v = mac(key, start)
        self.count = 0

    def rekey(self, key):
        self.key, self.count = key, 0

    def encipher(self, chunk):
        padded = chunk + bytes(-len(chunk) % 8)
        out = cipher.cfb_encrypt(SBOX, self.key, self.synchro, padded)[:len(chunk)]
        self._after(chunk, out)
        return out

    def decipher(self, chunk):
        padded = chunk + bytes(-len(chunk) % 8)
        out = cipher.cfb_decrypt(SBOX, self.key, self.synchro, padded)[:len(chunk)]
        self._after(out, chunk)
        return out

    def _after(self, plain, enciphered):
        self.v = mac(self.key, plain + self.v)
        self.count += len(plain)
        if len(enciphered) >= 8:
            self.synchro = enciphered[-8:]


def message_key(p, k):
    m = ecb_decrypt(p, k)
    return m, mac(p, m)


def is_long(network, sender, recipient):
    return network > 99 or sender > 9999 or recipient > 9999


def encode(data, network, sender, recipient, p, keys, compressed=False, ukm=None):
    """The message of `data` under pair key `p`; `keys` gives the key fields
    K, K', ... in turn (only those used are taken)."""
    keys = iter(keys)
    long_form = is_long(network, sender, recipient)
    kind = KIND_COMPRESSED if compressed else KIND_PLAIN
    form = (FORM_COMPRESSED if compressed else FORM_PLAIN) | (FORM_LONG if long_form else 0)
    start = bytes([kind, form]) + le16(network) + le16(sender) + le16(recipient)
    k = next(keys)
    m, check = message_key(p, k)
    stream = Stream(m, k[16:24], start)
    table, body = [], b""

    def encipher(chunk):
        if stream.count + len(chunk) > REKEY_AFTER:
            k2 = next(keys)
            m2, check2 = message_key(p, k2)
            table.append(k2 + check2)
            assert len(table) <= TABLE_MAX
            stream.rekey(m2)
        return stream.encipher(chunk)

    if compressed:
        lz = lz_model.Compressor()
        for i in range(0, len(data), PIECE):
            code, block = lz.block(data[i:i + PIECE])
            assert code == lz_model.OK
            chunk = block + le16(chunk_sum(block))
            body += le16(len(chunk)) + encipher(chunk)
    else:
        for i in range(0, len(data), CHUNK):
            body += encipher(data[i:i + CHUNK])
    kind += (WITH_TABLE if table else 0) + (WITH_UKM if ukm is not None else 0)
    header = bytes([kind, form]) + start[2:] + stream.v + k + check
    if long_form:
        header += le32(network) + le32(sender) + le32(recipient)
    if table:
        header += le32(len(table)) + b"".join(table)
    if ukm is not None:
        header += ukm
    return header + body


def decode(message, own, count, keys_of):
    """The data of a message, or an assertion. `keys_of(ukm)` gives the
    receiving key's entries (for a pairwise key, under the message's UKM)."""
    kind, form = message[0], message[1]
    long_form = form in (FORM_PLAIN | FORM_LONG, FORM_COMPRESSED | FORM_LONG)
    at = 60 if long_form else 48
    extra = kind - KIND_PLAIN
    assert 0 <= extra <= 7
    compressed = extra & 1
    table = []
    if extra & WITH_TABLE:
        c = int.from_bytes(message[at:at + 4], "little")
        table = [message[at + 4 + 36 * i:at + 40 + 36 * i] for i in range(c)]
        at += 4 + 36 * c
    ukm = None
    if extra & WITH_UKM:
        ukm = message[at:at + 32]
        at += 32
    network = int.from_bytes(message[2:4], "little")
    sender = int.from_bytes(message[4:6], "little")
    recipient = int.from_bytes(message[6:8], "little")
    if long_form:
        n32, s32, r32 = (int.from_bytes(message[48 + 4 * i:52 + 4 * i], "little") for i in range(3))
        assert (n32 & 0xFFFF, s32 & 0xFFFF, r32 & 0xFFFF) == (network, sender, recipient)
        network, sender, recipient = n32, s32, r32
    assert recipient in (own, 0) and 1 <= sender <= count
    entries = keys_of(ukm)
    p = entries[0 if recipient == 0 else sender]
    k = message[12:44]
    m, check = message_key(p, k)
    assert check == message[44:48], "message key check"
    start = bytes([KIND_PLAIN + compressed]) + message[1:8]
    stream = Stream(m, k[16:24], start)
    table = list(table)

    def decipher(chunk):
        if stream.count + len(chunk) > REKEY_AFTER:
            entry = table.pop(0)
            m2, check2 = message_key(p, entry[:32])
            assert check2 == entry[32:36]
            stream.rekey(m2)
        return stream.decipher(chunk)

    out = b""
    body = message[at:]
    if compressed:
        lz = lz_model.Decompressor()
        i = 0
        while i < len(body):
            n = int.from_bytes(body[i:i + 2], "little")
            assert 2 <= n <= CHUNK
            chunk = decipher(body[i + 2:i + 2 + n])
            i += 2 + n
            assert int.from_bytes(chunk[-2:], "little") == chunk_sum(chunk[:-2]), "chunk sum"
            code, piece = lz.block(chunk[:-2])
            assert code == lz_model.OK
            out += piece
    else:
        for i in range(0, len(body), CHUNK):
            out += decipher(body[i:i + CHUNK])
    assert not table, "unused table entries"
    assert stream.v == message[8:12], "imitation value"
    return out


# ---- golden messages ----

def data_of(spec):
    """Inputs: segments joined by '+': 'text <seed> <count>' (lz_model's
    words_text), 'random <seed> <count> <first> <alphabet>' (lz_model's
    lcg_bytes), 'hex <bytes>'."""
    out = b""
    for segment in spec.split("+"):
        f = segment.split()
        if f[0] == "text":
            out += lz_model.words_text(int(f[2]), int(f[1]))
        elif f[0] == "random":
            out += lz_model.lcg_bytes(int(f[1]), int(f[2]), int(f[3]), int(f[4]))
        elif f[0] == "hex":
            out += bytes.fromhex(f[1])
        else:
            raise ValueError(segment)
    return out


def key_fields(name, count):
    return [test_key("key field", name, i) for i in range(count)]


PAIRWISE_SET = 2
PAIRWISE_A = int.from_bytes(test_key("pairwise private", "A"), "little") % ec_model.curve(PAIRWISE_SET).q
PAIRWISE_B = int.from_bytes(test_key("pairwise private", "B"), "little") % ec_model.curve(PAIRWISE_SET).q

# name, comment, input, network, count, sender, recipient, compressed,
# pairwise UKM (or None), file (True: the whole message kept; False: digest)
CASES = [
    ("ten", "10 bytes to recipient 1 in network 5: 58 bytes, AA 54.",
     "hex 00112233445566778899", 5, 20, 5, 1, False, None, True),
    ("long-network", "Network 100: the long form, a 60-byte header, byte 1 't'.",
     "text 1 1000", 100, 20, 1, 7, False, None, True),
    ("chunks", "Plain, three chunks, the last short and not a multiple of 8.",
     "random 3 40001 0 256", 5, 20, 1, 3, False, None, True),
    ("compressed", "Compressed over several chunks, the third one stored.",
     "text 4 17408 + random 5 8704 0 256 + text 6 20000 + hex 41", 5, 20, 1, 2, True, None, True),
    ("compressed-tiny", "Compressed, one byte: a chunk shorter than 8 bytes.",
     "hex 5a", 5, 20, 1, 2, True, None, True),
    ("broadcast", "Subscriber 1 to 0: the network entry.",
     "text 7 5000", 5, 20, 1, 0, False, None, True),
    ("pairwise", "A pairwise key (network 81, subscriber 1, count 2) with its UKM: +4.",
     "text 8 3000", 81, 2, 1, 1, False, "a", True),
    ("five-million", "5,000,000 bytes plain: 0xAC, one table entry, an 88-byte header.",
     "random 9 5000000 0 256", 5, 20, 5, 1, False, None, False),
    ("pairwise-rekeyed", "Compressed, re-keyed and pairwise: 0xB1.",
     "random 10 4010000 0 256", 81, 2, 1, 1, True, "b", False),
]


def case_keys(network, count, sender, recipient, ukm_label):
    """(message's UKM, sender's pair key, sender's buffer, recipient's buffer)."""
    if ukm_label is not None:
        ukm = test_key("ukm", ukm_label)
        key = pairwise_key(PAIRWISE_SET, PAIRWISE_A, PAIRWISE_B, ukm)
        assert key == pairwise_key(PAIRWISE_SET, PAIRWISE_B, PAIRWISE_A, ukm)
        return ukm, key, pairwise_buffer(key), pairwise_buffer(key)
    sending = test_network(network, count, sender)
    receiving = test_network(network, count, recipient if recipient != 0 else 2)
    _, _, keys = parse_installed(sending)
    return None, keys[recipient], sending, receiving


def write(folder):
    folder = pathlib.Path(folder)
    lines = [
        "# Encrypted messages written by scripts/netcrypt_model.py (write), an",
        "# independent model of the format, under the \"test\" main key (the",
        "# cipher engine's built-in records).",
        "# Sender, Receiver: the installed network keys (header and entries).",
        "# Pairwise: the two private scalars (set " + str(PAIRWISE_SET) + "), A sending.",
        "# KeyFields: the key fields in the order the message uses them.",
        "# File: the whole message; else Length, Head (its first 128 bytes) and",
        "# Digest (GOST R 34.11-94, CryptoPro set).",
        "",
    ]
    for (name, comment, spec, network, count, sender, recipient, compressed, ukm_label, whole) in CASES:
        data = data_of(spec)
        ukm, p, sending, receiving = case_keys(network, count, sender, recipient, ukm_label)
        fields = key_fields(name, 3)
        message = encode(data, network, sender, recipient, p, fields, compressed, ukm)
        own = 1 if ukm is not None else (recipient if recipient != 0 else 2)
        receiver_count = count if own == 1 else 1
        if ukm is not None:
            def keys_of(u):
                k = pairwise_key(PAIRWISE_SET, PAIRWISE_B, PAIRWISE_A, u)
                return [k, k, k]
        else:
            def keys_of(u):
                return parse_installed(receiving)[2]
        assert decode(message, own, receiver_count, keys_of) == data, name
        lines.append("# " + comment)
        lines.append("[" + name + "]")
        lines.append("Input = " + spec.strip())
        lines.append("Recipient = %d" % recipient)
        lines.append("Compressed = %d" % int(compressed))
        if ukm is not None:
            lines.append("Pairwise = %s %s" % (ec_model.le(PAIRWISE_A).hex(), ec_model.le(PAIRWISE_B).hex()))
            lines.append("Ukm = " + ukm.hex())
        lines.append("Sender = " + sending.hex())
        lines.append("Receiver = " + receiving.hex())
        lines.append("KeyFields = " + " ".join(f.hex() for f in fields))
        if whole:
            (folder / (name + ".CRY")).write_bytes(message)
            lines.append("File = " + name + ".CRY")
        else:
            lines.append("Length = %d" % len(message))
            lines.append("Head = " + message[:128].hex())
            lines.append("Digest = " + gost3411_model.digest(
                gost3411_model.SBOXES["cryptopro"], message).hex())
        lines.append("")
        print(name, len(message), message[:2].hex(), file=sys.stderr)
    (folder / "netcrypt_messages.txt").write_text("\n".join(lines))


def decode_file(gk, uz, installed, message, output):
    """Decodes under another main key: its S-box serves the whole message."""
    global SBOX
    import netkey_model
    sbox, key = netkey_model.read_main_key(gk, uz)
    (network, own, count), keys = netkey_model.open_installed((sbox, key), open(installed, "rb").read())
    SBOX = sbox
    data = decode(open(message, "rb").read(), own, count, lambda ukm: keys)
    open(output, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) == 7 and sys.argv[1] == "decode":
        decode_file(*sys.argv[2:])
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
