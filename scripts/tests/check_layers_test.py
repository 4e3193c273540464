#!/usr/bin/env python3
"""The layer check passes a tree that includes only downward and names the
file and line of an include planted from a lower layer into a higher one."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent


def run(root):
    return subprocess.run([sys.executable, str(SCRIPTS / "check_layers.py"), str(root)],
                          capture_output=True, text=True)


def write(root, relative, text):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def main():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "scripts").mkdir()
        shutil.copy(SCRIPTS / "layers.txt", root / "scripts" / "layers.txt")
        write(root, "platform/file.h", "#pragma once\n")
        write(root, "base/bytes.h", '#include "platform/file.h"\n')
        write(root, "core/cr_api.h", "#pragma once\n")
        write(root, "core/api/exports.cpp", '#include "core/cr_api.h"\n#include "base/bytes.h"\n')
        write(root, "core/api/tests/exports_test.cpp", '#include "core/api/exports.cpp"\n')
        clean = run(root)
        assert clean.returncode == 0, clean.stdout

        write(root, "base/planted.h", '#pragma once\n#include "core/api/call_frame.h"\n')
        planted = run(root)
        assert planted.returncode == 1, planted.stdout
        assert "base/planted.h:2: layer base includes core/api/call_frame.h of layer core/api" in planted.stdout, \
            planted.stdout

        # Libraries above the core reach it only through its C interface.
        (root / "base/planted.h").unlink()
        write(root, "cms/sign.cpp", '#include "core/cr_api.h"\n#include "core/pubkey/key_objects.h"\n')
        sideways = run(root)
        assert sideways.returncode == 1 and "cms/sign.cpp:2:" in sideways.stdout, sideways.stdout
        assert "cms/sign.cpp:1:" not in sideways.stdout, sideways.stdout

        # The programs' shared operations stand below every program: they
        # may use the libraries and common/, never a program's folder.
        (root / "cms/sign.cpp").unlink()
        write(root, "tools/console/main.cpp", '#include "operations/files/signing.h"\n')
        write(root, "operations/files/signing.h", '#include "cms/cms_api.h"\n#include "core/binding/core_table.h"\n')
        downward = run(root)
        assert downward.returncode == 0, downward.stdout
        write(root, "operations/keys/prompter.h", '#pragma once\n#include "tools/console/console_io.h"\n')
        upward = run(root)
        assert upward.returncode == 1, upward.stdout
        assert ("operations/keys/prompter.h:2: layer operations includes tools/console/console_io.h of layer tools"
                in upward.stdout), upward.stdout
    print("check_layers_test: 5 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
