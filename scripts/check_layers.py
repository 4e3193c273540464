#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository)
The layers and what each may include are declared in scripts/layers.txt.
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"}
EXEMPT_TOP = {"testing", "bench", "fuzz", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(path):
    allowed = {}
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, below = line.partition(":")
        name = name.strip()
        for lower in below.split():
            if lower not in allowed:
                raise SystemExit(f"{path}: {name} names {lower}, which is not declared above it")
        allowed[name] = set(below.split())
    # What a layer may reach: itself and, transitively, what it names.
    reach = {}
    for name in allowed:
        seen, todo = {name}, list(allowed[name])
        while todo:
            lower = todo.pop()
            if lower not in seen:
                seen.add(lower)
                todo.extend(allowed[lower])
        reach[name] = seen
    return reach


def layer_of(relative, layers):
    parts = relative.split("/")
    for n in range(len(parts) - 1, 0, -1):
        prefix = "/".join(parts[:n])
        if prefix in layers:
            return prefix
    return None


def exempt(relative):
    parts = relative.split("/")
    return parts[0] in EXEMPT_TOP or "tests" in parts[:-1]


def check(root):
    layers = read_layers(root / "scripts" / "layers.txt")
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if exempt(relative):
            continue
        own = layer_of(relative, layers)
        if own is None:
            faults.append(f"{relative}: in no declared layer")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = layer_of(match.group(1), layers)
            if target is None:
                continue
            if target not in layers[own]:
                faults.append(f"{relative}:{number}: layer {own} includes {match.group(1)} of layer {target}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault)
    print(f"layer check: {len(faults)} upward include(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
