#!/usr/bin/env python3
"""An independent check that files hold strict DER (X.609), written apart
from the library it judges: definite minimal lengths, low tag numbers in one
octet, primitive strings, SET elements in ascending order, minimal INTEGERs,
BOOLEANs of 00 or FF, BIT STRINGs with clear unused bits, and no DEFAULT
value written (a BOOLEAN FALSE, a version v1, the GOST R 34.10-2001 default
encryption parameter set). Extension values (the OCTET STRING after an
extension's identifier) are checked as DER too.

    der_check.py FILE...      exit 0 when every file is strict DER
    der_check.py --self-test  the checker against encodings it must refuse
"""
import sys

# 1.2.643.2.2.31.1, the default of GostR3410-2001-PublicKeyParameters.
DEFAULT_CIPHER_SET = bytes.fromhex("06072a850302021f01")
STRING_TAGS = {3, 4, 12, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30}


class NotDer(Exception):
    pass


def header(data, at):
    """(identifier byte, tag number, constructed, contents start, contents end)."""
    if at >= len(data):
        raise NotDer("identifier past the end at %d" % at)
    first = data[at]
    tag = first & 0x1F
    at += 1
    if tag == 0x1F:
        tag = 0
        start = at
        while True:
            if at >= len(data):
                raise NotDer("tag past the end")
            byte = data[at]
            at += 1
            if at - start == 1 and byte == 0x80:
                raise NotDer("tag number with a leading zero group")
            tag = tag << 7 | byte & 0x7F
            if byte & 0x80 == 0:
                break
        if tag < 31:
            raise NotDer("tag number %d in the high form" % tag)
    if at >= len(data):
        raise NotDer("length past the end")
    octet = data[at]
    at += 1
    if octet == 0x80:
        raise NotDer("indefinite length at %d" % (at - 1))
    if octet & 0x80:
        n = octet & 0x7F
        if n == 0 or at + n > len(data):
            raise NotDer("bad long length")
        length = int.from_bytes(data[at:at + n], "big")
        if data[at] == 0 or length < 128:
            raise NotDer("length %d not in its shortest form" % length)
        at += n
    else:
        length = octet
    if at + length > len(data):
        raise NotDer("contents past the end")
    return first, tag, bool(first & 0x20), at, at + length


def elements(data, start, end):
    """The (start, end) of each element in data[start:end]."""
    out = []
    at = start
    while at < end:
        _, _, _, _, stop = header(data, at)
        if stop > end:
            raise NotDer("element past its parent")
        out.append((at, stop))
        at = stop
    return out


def check(data, start, end, depth=0):
    if depth > 64:
        raise NotDer("too deep")
    for at, stop in elements(data, start, end):
        first, tag, constructed, body, _ = header(data, at)
        universal = first & 0xC0 == 0
        contents = data[body:stop]
        if universal and constructed and tag in STRING_TAGS:
            raise NotDer("constructed string (tag %d)" % tag)
        if constructed:
            children = elements(data, body, stop)
            if universal and tag == 16:
                check_sequence(data, children, depth)
            check(data, body, stop, depth + 1)
            if universal and tag == 17:
                encodings = [bytes(data[a:b]) for a, b in children]
                if encodings != sorted(encodings):
                    raise NotDer("SET elements out of order at %d" % at)
            if first == 0xA0 and bytes(contents) == b"\x02\x01\x00" and at_tbs_start(data, at):
                raise NotDer("version v1 written (a DEFAULT)")
            continue
        if not universal:
            continue
        if tag == 1 and (len(contents) != 1 or contents[0] not in (0, 0xFF)):
            raise NotDer("BOOLEAN of %r" % bytes(contents))
        if tag == 1 and contents[0] == 0:
            raise NotDer("BOOLEAN FALSE written (a DEFAULT)")
        if tag in (2, 10):
            if not contents:
                raise NotDer("empty INTEGER")
            if len(contents) > 1 and (contents[0] == 0 and contents[1] < 0x80 or
                                      contents[0] == 0xFF and contents[1] >= 0x80):
                raise NotDer("INTEGER not minimal at %d" % at)
        if tag == 3:
            if not contents or contents[0] > 7 or (len(contents) == 1 and contents[0] != 0):
                raise NotDer("bad BIT STRING prefix")
            if len(contents) > 1 and contents[-1] & ((1 << contents[0]) - 1):
                raise NotDer("unused bits set")
        if tag == 5 and contents:
            raise NotDer("NULL with contents")


_tbs_starts = set()


def at_tbs_start(data, at):
    return at in _tbs_starts


def check_sequence(data, children, depth):
    if children:
        _tbs_starts.add(children[0][0])  # a [0] first in a SEQUENCE is a version
    # GostR3410-2001-PublicKeyParameters with its default third identifier.
    if len(children) == 3 and all(data[a] == 6 for a, _ in children):
        if bytes(data[children[2][0]:children[2][1]]) == DEFAULT_CIPHER_SET:
            raise NotDer("default encryption parameter set written")
    # Extension: identifier, [critical], extnValue whose contents are DER.
    if 2 <= len(children) <= 3 and data[children[0][0]] == 6 and data[children[-1][0]] == 4:
        a, b = children[-1]
        _, _, _, body, stop = header(data, a)
        if len(children) == 2 or data[children[1][0]] == 1:
            check(data, body, stop, depth + 1)


def check_bytes(data):
    _tbs_starts.clear()
    data = bytes(data)
    if not data:
        raise NotDer("empty")
    _, _, _, _, stop = header(data, 0)
    if stop != len(data):
        raise NotDer("bytes after the value")
    check(data, 0, len(data))


SELF_TEST = [
    # (why it must be refused, hex)
    ("long length for 3 bytes", "30 81 03 02 01 05"),
    ("length with a leading zero", "04 82 00 80" + " 00" * 128),
    ("indefinite length", "30 80 02 01 05 00 00"),
    ("low tag in the high form", "9F 05 01 00"),
    ("INTEGER with a redundant zero", "02 02 00 7F"),
    ("INTEGER with a redundant FF", "02 02 FF 80"),
    ("BOOLEAN FALSE", "30 03 01 01 00"),
    ("BOOLEAN 01", "30 03 01 01 01"),
    ("SET out of order", "31 06 02 01 05 02 01 04"),
    ("constructed OCTET STRING", "24 04 04 02 AA BB"),
    ("unused bits set", "03 02 01 01"),
    ("version v1", "30 08 A0 03 02 01 00 02 01 01"),
    ("default cipher set", "30 1B 06 07 2A 85 03 02 02 23 01 06 07 2A 85 03 02 02 1E 01"
                           " 06 07 2A 85 03 02 02 1F 01"),
    ("extension value not DER", "30 0C 06 03 55 1D 13 04 05 30 03 01 01 00"),
    ("trailing bytes", "02 01 05 00"),
]
SELF_ACCEPT = [
    "30 06 02 01 05 02 01 7F",
    "31 06 02 01 04 02 01 05",
    "02 02 00 80",
    "9F 28 00",
    "30 0A A0 03 02 01 02 02 03 00 FF 10",
    "30 0F 06 03 55 1D 13 01 01 FF 04 05 30 03 01 01 FF",
    "03 03 07 00 80",
]


def self_test():
    failures = 0
    for why, text in SELF_TEST:
        try:
            check_bytes(bytes.fromhex(text))
            print("not refused: %s" % why)
            failures += 1
        except NotDer:
            pass
    for text in SELF_ACCEPT:
        try:
            check_bytes(bytes.fromhex(text))
        except NotDer as error:
            print("refused %s: %s" % (text, error))
            failures += 1
    print("self-test: %d failure(s)" % failures)
    return 1 if failures else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    status = 0
    for path in arguments:
        with open(path, "rb") as f:
            data = f.read()
        try:
            check_bytes(data)
            print("%s: DER" % path)
        except NotDer as error:
            print("%s: not DER: %s" % (path, error))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
