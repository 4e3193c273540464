#!/usr/bin/env python3
"""The installer for the Wine tests: the suite's templates, the test COM
server under the four names the installer registers, a file in a Cyrillic
folder and a larger file, stored in a RAR archive appended to Ostrel.exe.

Usage: make_test_installer.py OSTREL TEST_SERVER TEMPLATES STAGE OUT"""

import os
import shutil
import subprocess
import sys


def main(ostrel, server, templates, stage, out):
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(os.path.join(stage, "cert", "ключи"))
    for name in os.listdir(templates):
        shutil.copyfile(os.path.join(templates, name), os.path.join(stage, name))
    for name in ("Lumeron.dll", "Caskel.dll", "Lumeron64.dll", "Caskel64.dll", "Ferrow.exe", "Tollend.exe"):
        shutil.copyfile(server, os.path.join(stage, name))
    with open(os.path.join(stage, "cert", "ключи", "открытый.key"), "wb") as f:
        f.write("запись".encode("utf-8") * 100)
    with open(os.path.join(stage, "shablon.rtf"), "wb") as f:
        f.write(bytes(range(256)) * 2000)
    writer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "rar5_store.py")
    archive = out + ".rar"
    subprocess.run([sys.executable, writer, archive, stage], check=True)
    with open(out + ".part", "wb") as f:
        for part in (ostrel, archive):
            with open(part, "rb") as source:
                shutil.copyfileobj(source, f)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
