#!/usr/bin/env python3
"""Writes the rows of the Java natives into the crypto core's export table:
one native `Java_torvex_Zarn4_<name>` (each '_' written "_1") for every cr_
function of the table but cr_set_procent_callback and cr_sign_hfile. The
64-bit builds give them the ordinals that the other rows leave free between
20 and 151, the 32-bit build 1001 onwards, both in the C-locale order of the
cr_ names.

usage: gen_java_exports.py [--check] [core/exports.txt]
With --check nothing is written; the exit status is 1 when the table's rows
differ from what this script would write."""
import os
import sys

BEGIN = "# Java natives, written by scripts/gen_java_exports.py (do not edit by hand)."
END = "# End of the Java natives."
WITHOUT_NATIVE = {"cr_set_procent_callback", "cr_sign_hfile"}
FREE_FIRST, FREE_LAST, FIRST_32 = 20, 151, 1001


def split_table(lines):
    if BEGIN in lines:
        start, end = lines.index(BEGIN), lines.index(END)
        return lines[:start], lines[end + 1:]
    return lines, []


def rows(lines):
    for line in lines:
        fields = line.split("#", 1)[0].split()
        if fields:
            yield int(fields[0]), fields[1]


def native_rows(table_rows):
    used = {ordinal for ordinal, _ in table_rows}
    names = sorted(name for _, name in table_rows if name.startswith("cr_") and name not in WITHOUT_NATIVE)
    free = [o for o in range(FREE_FIRST, FREE_LAST + 1) if o not in used]
    if len(free) != len(names):
        sys.exit(f"{len(names)} natives but {len(free)} free ordinals in {FREE_FIRST}..{FREE_LAST}")
    natives = ["Java_torvex_Zarn4_" + name.replace("_", "_1") for name in names]
    out = [BEGIN, "# 64-bit builds:"]
    out += [f"{o:<5} {n} x64" for o, n in zip(free, natives)]
    out.append("# The 32-bit build:")
    out += [f"{FIRST_32 + i:<5} {n} x86" for i, n in enumerate(natives)]
    out.append(END)
    return out


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    path = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core", "exports.txt")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    before, after = split_table(lines)
    wanted = before + native_rows(list(rows(before + after))) + after
    if check:
        if wanted != lines:
            print(f"{path}: the Java natives' rows are not current; run scripts/gen_java_exports.py")
            return 1
        return 0
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(wanted) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
