#!/usr/bin/env python3
"""An independent model of bytes 288-757 of the certificate-of-key record:
writes one file per case into the folder given (the fixtures the key
generation tests compare with)."""
import calendar
import sys
from pathlib import Path


def field(text, width):
    return text.encode("cp866")[:width].ljust(width, b" ")


def end_date(day, month, year):
    month, year = month + 3, year + 1
    if month > 12:
        month, year = month - 12, year + 1
    if month == 2:
        day = min(day, 28)
    if day == 31 and calendar.monthrange(year, month)[1] == 30:
        day = 30
    return day, month, year


def owner_part(name, position, code, organisation, day, month, year):
    created = "%02d.%02d.%04d" % (day, month, year)
    end = "%02d.%02d.%04d" % end_date(day, month, year)
    part = (field(name, 50) + field(position, 100) + field(code, 4) + field(organisation, 100) + b"ZARNS" +
            bytes([2]) + created.encode() + end.encode() + b" " * 140 + b" " * 50)
    assert len(part) == 470
    return part


CASES = {
    "ca_owner_30nov.bin": ("Иванов Иван Иванович", "Главный бухгалтер", "ABCD", "ООО \"Ромашка\"", 30, 11, 2026),
    "ca_owner_31jan.bin": ("Петров Пётр Петрович" * 3, "Д" * 120, "ЖЗИК", "Банк", 31, 1, 2027),
    "ca_owner_15may.bin": ("A B C", "", "12", "", 15, 5, 2026),
}

if __name__ == "__main__":
    out = Path(sys.argv[1])
    for name, args in CASES.items():
        (out / name).write_bytes(owner_part(*args))
