#!/usr/bin/env python3
"""The stored-only RAR 5.0 writer's archives read back by libarchive's
bsdtar (an independent reader): every file byte for byte, folders as
folders, a Cyrillic name, and an empty file."""

import hashlib
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
writer = os.path.join(here, "..", "rar5_store.py")


def digests(root):
    out = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            out[os.path.relpath(path, root)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return out


def main():
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")
        os.makedirs(os.path.join(source, "cert"))
        os.makedirs(os.path.join(source, "sub", "папка"))
        open(os.path.join(source, "empty.dat"), "wb").close()
        open(os.path.join(source, "sub", "папка", "файл.txt"), "wb").write("Привет".encode("utf-8"))
        open(os.path.join(source, "big.bin"), "wb").write(os.urandom(300000))
        archive = os.path.join(work, "payload.rar")
        subprocess.run([sys.executable, writer, archive, source], check=True)
        listed = subprocess.run(["bsdtar", "-tf", archive], check=True, capture_output=True, text=True).stdout
        target = os.path.join(work, "target")
        os.makedirs(target)
        subprocess.run(["bsdtar", "-xf", archive, "-C", target], check=True)
        failures = []
        if digests(source) != digests(target):
            failures.append("files differ after the round trip")
        if not os.path.isdir(os.path.join(target, "cert")):
            failures.append("the empty folder did not come back")
        if "sub/папка/файл.txt" not in listed.splitlines():
            failures.append("the Cyrillic name is not listed: " + listed)
        for failure in failures:
            print(failure)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
