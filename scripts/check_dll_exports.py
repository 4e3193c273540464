#!/usr/bin/env python3
"""Compares a Windows DLL's export directory (as `objdump -p` prints it)
with the library's export table: every row built for that target exported
by its name at its ordinal, and nothing else.

    check_dll_exports.py <dll> <exports.txt> <32|64>
"""
import re
import subprocess
import sys


def table_rows(path, bits):
    rows = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        ordinal, name, flags = int(line[0]), line[1], line[2:]
        if "pending" in flags or ("x86" in flags and bits != 32) or ("x64" in flags and bits != 64):
            continue
        # Exported by ordinal alone: no name in the directory's name table
        # (the export test reaches it by its ordinal).
        if "ordinal_only" in flags:
            continue
        rows[name] = ordinal
    return rows


def dll_exports(path):
    text = subprocess.run(["objdump", "-p", path], check=True, capture_output=True, text=True).stdout
    base = re.search(r"^Ordinal Base\s+(\d+)", text, re.M)
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    if base is None or len(table) != 2:
        sys.exit(f"{path}: no export directory in objdump's output")
    exports = {}
    for line in table[1].splitlines()[1:]:
        match = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
        if match is None:
            break
        exports[match.group(2)] = int(match.group(1)) + int(base.group(1))
    return exports


def main():
    dll, table, bits = sys.argv[1], sys.argv[2], int(sys.argv[3])
    expected, found = table_rows(table, bits), dll_exports(dll)
    problems = []
    for name, ordinal in sorted(expected.items(), key=lambda row: row[1]):
        if name not in found:
            problems.append(f"missing: {name} @{ordinal}")
        elif found[name] != ordinal:
            problems.append(f"{name} at ordinal {found[name]}, the table says {ordinal}")
    for name in sorted(set(found) - set(expected)):
        problems.append(f"not in the table: {name} @{found[name]}")
    for problem in problems:
        print(f"{dll}: {problem}")
    print(f"{dll}: {len(found)} exports, {len(expected)} expected, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
