#!/usr/bin/env python3
"""Writes the crypto core's 69-byte key file of a given GOST R 34.10-2001
private key, bound to the fixture master key of the signature-key tests
(core/signkey/tests: MASTER, whose record mask.key opens under the main key
of core/mainkey/tests/data). A master-bound key keeps the private key as it
is, XORed with the master key, so any key OpenSSL made can live in one:

  0 (private key, identifier field) XOR master (64)   64 letter   65 check value (4)

  suite_key_file.py --private <64 hex digits, as `openssl pkey -text` prints
                    them> --set <A|B|C|XA|XB> --id <text> <out>
  suite_key_file.py --openssl-key <key.pem> --id <text> <out>

The second form asks `openssl pkey -text` for the key (OPENSSL_CONF must
load the GOST engine, as the fixture scripts' configuration does).
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "core", "signkey", "tests"))
from gen_signkey_fixtures import MASTER, check, id_field  # noqa: E402
import ec_model  # noqa: E402  (on the path through gen_signkey_fixtures)

# The file's letter and the curve of each parameter set: the key-exchange
# sets use the curves of A and C.
LETTERS = {"A": "A", "B": "B", "C": "C", "XA": "X", "XB": "Y"}
CURVES = {"A": "A", "B": "B", "C": "C", "XA": "A", "XB": "C"}
OPENSSL_SETS = {"CryptoPro-A": "A", "CryptoPro-B": "B", "CryptoPro-C": "C", "CryptoPro-XchA": "XA",
                "CryptoPro-XchB": "XB"}


def from_openssl(path):
    text = subprocess.run(["openssl", "pkey", "-in", path, "-text", "-noout"], check=True, capture_output=True,
                          text=True).stdout
    private = re.search(r"Private key:\s*([0-9A-Fa-f]+)", text).group(1)
    name = re.search(r"id-GostR3410-2001-(\S+)-ParamSet", text).group(1)
    return private, OPENSSL_SETS[name]


def key_file(private_hex, parameter_set, identifier):
    d = int(private_hex, 16)
    q = ec_model.curve(CURVES[parameter_set]).q
    if not 0 < d < q:
        raise SystemExit("the private key is not below the curve's order")
    private = d.to_bytes(32, "little")
    field = id_field(identifier)
    if len(field) != 32:
        raise SystemExit("the identifier takes at most 32 bytes")
    stored = bytes(a ^ b for a, b in zip(private + field, MASTER))
    return stored + LETTERS[parameter_set].encode() + check(private, field)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--private")
    parser.add_argument("--set", choices=sorted(LETTERS))
    parser.add_argument("--openssl-key")
    parser.add_argument("--id", required=True)
    parser.add_argument("out")
    args = parser.parse_args()
    if args.openssl_key:
        private, parameter_set = from_openssl(args.openssl_key)
    elif args.private and args.set:
        private, parameter_set = args.private, args.set
    else:
        parser.error("give --openssl-key, or --private and --set")
    content = key_file(private, parameter_set, args.id)
    with open(args.out, "wb") as f:
        f.write(content)


if __name__ == "__main__":
    main()
