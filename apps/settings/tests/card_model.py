#!/usr/bin/env python3
"""An independent model of the settings program's key and certificate
cards, written apart from the C++ it judges: the template's source is
searched as text, each marker replaced once, in order; the certificate
card's markers may be broken by line breaks, which go with them.

    card_model.py key  TEMPLATE OUT RECORD DIGEST_HEX
    card_model.py cert TEMPLATE OUT RECORD DIGEST_HEX SIGNATURE_LINE

RECORD is a 288-byte (key) or 864-byte (certificate) record file, its text
fields in code page 866; DIGEST_HEX the first 8 bytes of the digest of its
first 256 bytes; SIGNATURE_LINE UTF-8. Exits with the format error number
when a marker is missing.
"""
import re
import sys


def letters(text):
    return "".join("\\'%02x" % b if b >= 0x80 else chr(b) for b in text.encode("cp1251"))


def all_hex(data):
    return "".join("\\'%02x" % b for b in data)


def field(record, offset, size):
    raw = record[offset:offset + size].split(b"\0")[0].rstrip(b" ")
    return raw.decode("cp866").encode("cp1251")


def main():
    kind, template, out, record_file, digest_hex = sys.argv[1:6]
    source = open(template, "rb").read().decode("latin-1")
    record = open(record_file, "rb").read()
    digest = bytes.fromhex(digest_hex)

    def once(marker, replacement, error, broken=False):
        nonlocal source
        if broken:
            pattern = "[\r\n]*".join(re.escape(c) for c in marker)
            found = re.search(pattern, source)
            if not found:
                raise SystemExit(error)
            source = source[:found.start()] + replacement + source[found.end():]
            return
        at = source.find(marker)
        if at < 0:
            raise SystemExit(error)
        source = source[:at] + replacement + source[at + len(marker):]

    for i in range(16):
        once("12 34 56 78 " * 3 + "12 34 56 78", " ".join("%02X" % b for b in record[16 * i:16 * i + 16]), i + 1)
    once("1234 5678 1234 5678", " ".join("%02X%02X" % (digest[i], digest[i + 1]) for i in range(0, 8, 2)), 20)
    if kind == "key":
        ident = field(record, 256, 32)
        once("\\par " + letters("Идентификатор: _идентификатор_будет_здесь_"),
             "\\par " + letters("Идентификатор: ") + all_hex(ident), 100)
        once("\\par " + letters("Номер таблетки: _номер_будет_здесь_"), "", 101)
    else:
        older = 0x20 < record[547] < 0x80
        values = [
            ("_идентификатор_будет_здесь_____", field(record, 256, 32)),
            ("_фамилия_и_имя_владельца_сертификата_будет_здесь__", field(record, 288, 50)),
            ("_должность_владельца_будет_здесь_", field(record, 338, 100)),
            ("_код_здесь_", field(record, 438, 4)),
            ("_ПО_здесь_", field(record, 542, 5)),
            ("_дата_начала_", field(record, 548, 10)),
            ("_дата_окончания_", field(record, 558, 10)),
            ("_наименование_и_адрес_центра_будет_здесь_", b"" if older else field(record, 568, 140)),
            ("_сведения_об_отношениях_будет_здесь_всего_50_букв_", b"" if older else field(record, 708, 50)),
            ("_идентификатор_максимум_32_символа_а_также_результаты_подписи_", sys.argv[6].encode("cp1251")),
        ]
        for code, (words, value) in enumerate(values, 100):
            once(letters(words), all_hex(value), code, broken=True)
    open(out, "wb").write(source.encode("latin-1"))


main()
