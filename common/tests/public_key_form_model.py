#!/usr/bin/env python3
"""An independent model of the printed public-key form, written apart from
the C++ filler it judges: the template's source is searched as text, each
marker replaced once, in order.

    public_key_form_model.py TEMPLATE OUT RECORD_HEX DIGEST_HEX IDENTIFIER NUMBER_HEX|- FIO POSITION ORGANISATION

IDENTIFIER and the owner's texts are given in UTF-8 and written in code page
1251; the record is 256 bytes, the digest's first 8 bytes are used, the
carrier number is 8 bytes or "-" for none. Exits 1 with the format error
number on standard output when a marker is missing.
"""
import sys


def letters(text):
    """Words as the template writes them: bytes from 0x80 as \\'xx."""
    return "".join("\\'%02x" % b if b >= 0x80 else chr(b) for b in text.encode("cp1251"))


def all_hex(data):
    return "".join("\\'%02x" % b for b in data)


def safe(data):
    out = ""
    for b in data:
        if chr(b) in "\\{}":
            out += "\\" + chr(b)
        elif b >= 0x80 or b < 0x20:
            out += "\\'%02x" % b
        else:
            out += chr(b)
    return out


def fill(source, record, digest, identifier, number, fio, position, organisation):
    def once(marker, replacement, error):
        nonlocal source
        at = source.find(marker)
        if at < 0:
            raise SystemExit(error)
        source = source[:at] + replacement + source[at + len(marker):]

    for i in range(16):
        once("12 34 56 78 " * 3 + "12 34 56 78", " ".join("%02X" % b for b in record[16 * i:16 * i + 16]), i + 1)
    for marker, text in (("_FIO_", fio), ("_Dolzhnost_", position), ("_Organizatsija_", organisation)):
        if marker in source:
            once(marker, "\\lang1049\\f0" + all_hex(text.encode("cp1251")) + "\\lang1033\\f1 ", 0)
    once("1234 5678 1234 5678", " ".join("%02X%02X" % (digest[i], digest[i + 1]) for i in range(0, 8, 2)), 20)
    ident = identifier.encode("cp1251")
    once(letters("Идентификатор: _идентификатор_будет_здесь_"), letters("Идентификатор: ") + all_hex(ident), 100)
    tablet = ""
    if number is not None:
        tablet = (letters("Номер таблетки: ") + "%02X " % number[0] + "".join("%02X" % b for b in number[1:7])
                  + " %02X\n" % number[7])
    once(letters("Номер таблетки: _номер_будет_здесь_"), tablet, 101)
    once(letters("_номер_будет_здесь_"), safe(ident[:8]), 21)
    return source


def main():
    (template, out, record, digest, identifier, number, fio, position, organisation) = sys.argv[1:10]
    with open(template, "rb") as f:
        source = f.read().decode("latin-1")
    try:
        filled = fill(source, bytes.fromhex(record), bytes.fromhex(digest), identifier,
                      None if number == "-" else bytes.fromhex(number), fio, position, organisation)
    except SystemExit as error:
        print(error.code)
        return 1
    with open(out, "wb") as f:
        f.write(filled.encode("latin-1"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
