#!/usr/bin/env python3
"""The 77 characters of the Java binding's code-page table, in the order the
table lists them, with the bytes Python's own cp1251 and cp866 codecs give
for each ("none" where the codec has no byte for it).

usage: make_codepage_vectors.py <folder>   (writes codepage_table.txt)"""
import os
import sys

SMALL = "абвгдеёжзийклмнопрстуфхцчшщьыъэюя"
CAPITAL = SMALL.upper()
CHARACTERS = "ЄєЇїЎў°•·№¤" + SMALL + CAPITAL


def byte_in(codec, character):
    try:
        return character.encode(codec).hex()
    except UnicodeEncodeError:
        return "none"


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    assert len(CHARACTERS) == 77
    with open(os.path.join(folder, "codepage_table.txt"), "w", encoding="utf-8") as f:
        f.write("# Made by scripts/make_codepage_vectors.py from Python's codecs.\n\n")
        for i, c in enumerate(CHARACTERS):
            f.write(f"Index = {i}\nUtf8 = {c.encode('utf-8').hex()}\n"
                    f"Cp1251 = {byte_in('cp1251', c)}\nCp866 = {byte_in('cp866', c)}\n\n")


if __name__ == "__main__":
    main()
