#!/usr/bin/env python3
"""Makes the suite's installer: Ostrel.exe with the deliverables appended as
a stored RAR 5.0 archive. Both builds' libraries go in (a 64-bit system
registers both extensions, and testhash.cmd checks every library); the
programs come from the build the installer is for. Each program and
library gets its ".hsh", made by the shipped file-hash checker itself.

Usage: make-installer.py --ostrel EXE --own-bin DIR --other-bin DIR
                         --hasher COMMAND --out EXE [--stage DIR]
--own-bin is the bin folder of the installer's own build (win64 for a
64-bit installer), --other-bin that of the other one. --hasher is the
command that starts Valtrum.exe (e.g. "build/win64/wine-run.sh
build/win64/bin/Valtrum.exe"); it runs in the stage folder."""

import argparse
import os
import shlex
import shutil
import subprocess
import sys

# Archive name -> file name in a build's bin folder, per build.
LIBRARIES_64 = {"zarn_viz64.dll": "zarn_viz64.dll", "Derkel64.dll": "Derkel64.dll",
                "Sigmora64.dll": "Sigmora64.dll", "zud64.dll": "Zud64.dll",
                "Lumeron64.dll": "Lumeron64.dll", "Caskel64.dll": "Caskel64.dll"}
LIBRARIES_32 = {"zarn_adm.dll": "zarn_adm.dll", "Derkel.dll": "Derkel.dll", "Sigmora.dll": "Sigmora.dll",
                "Zez.dll": "Zez.dll", "Lumeron.dll": "Lumeron.dll", "Caskel.dll": "Caskel.dll"}
PROGRAMS = ["quillmark.exe", "Ferrow.exe", "Tollend.exe", "Valtrum.exe"]

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TEMPLATES = os.path.join(ROOT, "installer", "payload")
PRINTOUT_TEMPLATE = os.path.join(ROOT, "common", "resources", "shablon.rtf")
HASH_TEXT_CHARS = 64


def bitness(path):
    """32 or 64, from the PE header's machine field."""
    with open(path, "rb") as f:
        header = f.read(4096)
    pe = int.from_bytes(header[0x3C:0x40], "little")
    if header[:2] != b"MZ" or header[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"not a Windows program: {path}")
    machine = int.from_bytes(header[pe + 4:pe + 6], "little")
    return {0x8664: 64, 0x14C: 32}.get(machine) or sys.exit(f"unknown machine {machine:#x}: {path}")


def stage_files(args, stage):
    own_bits = bitness(args.ostrel)
    bins = {own_bits: args.own_bin, 96 - own_bits: args.other_bin}
    picked = {}
    for bits, table in ((64, LIBRARIES_64), (32, LIBRARIES_32)):
        for name, built in table.items():
            picked[name] = (os.path.join(bins[bits], built), bits)
    for name in PROGRAMS:
        picked[name] = (os.path.join(args.own_bin, name), own_bits)
    missing = [source for source, _ in picked.values() if not os.path.isfile(source)]
    if missing:
        sys.exit("missing deliverables (build both win64 and win32 first):\n  " + "\n  ".join(missing))
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    for name, (source, bits) in picked.items():
        if bitness(source) != bits:
            sys.exit(f"{source} is not a {bits}-bit build")
        shutil.copyfile(source, os.path.join(stage, name))
    for name in os.listdir(TEMPLATES):
        shutil.copyfile(os.path.join(TEMPLATES, name), os.path.join(stage, name))
    shutil.copyfile(PRINTOUT_TEMPLATE, os.path.join(stage, "shablon.rtf"))
    return sorted(picked)


def make_hashes(hasher, stage, names):
    for name in names:
        try:
            os.remove(os.path.join(stage, name + ".hsh"))
        except FileNotFoundError:
            pass
    subprocess.run(shlex.split(hasher) + ["/calc"] + names, cwd=stage, check=True)
    for name in names:
        with open(os.path.join(stage, name + ".hsh"), "rb") as f:
            text = f.read()
        if len(text) != HASH_TEXT_CHARS or not all(chr(c) in "0123456789ABCDEF" for c in text):
            sys.exit(f"{name}.hsh is not a hash text: {text[:80]!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--ostrel", "--own-bin", "--other-bin", "--hasher", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--stage")
    args = parser.parse_args()
    stage = args.stage or args.out + ".stage"
    names = stage_files(args, stage)
    make_hashes(args.hasher, stage, names)
    archive = args.out + ".rar"
    subprocess.run([sys.executable, os.path.join(HERE, "rar5_store.py"), archive, stage], check=True)
    with open(args.out + ".part", "wb") as out:
        for part in (args.ostrel, archive):
            with open(part, "rb") as source:
                shutil.copyfileobj(source, out)
    os.remove(archive)
    os.replace(args.out + ".part", args.out)


if __name__ == "__main__":
    main()
