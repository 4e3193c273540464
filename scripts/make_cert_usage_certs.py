#!/usr/bin/env python3
"""Makes self-signed GOST R 34.10-2001 certificates with OpenSSL's GOST
engine (`openssl req -x509 -engine gost`) carrying the subject's and the
issuer's signature tools and certificate policies, and writes beside them
the three usage lists a reader must give for each, in code page 1251 as
Python's codec encodes the texts ('?' for a character 1251 lacks).

usage: make_cert_usage_certs.py <folder>
Writes <name>.der for each certificate and cert_usage.txt (records of
Name, File, Subject, Issuer, Policies: the lists in hex)."""
import os
import subprocess
import sys
import tempfile

LIST_MAX = 200
NOTICE = "1.3.6.1.5.5.7.2.2"
CPS = "1.3.6.1.5.5.7.2.1"

# name: (subject tool or None, issuer tools, policies); a policy is
# (identifier, notice text or None, CPS URI or None).
CERTIFICATES = {
    "full": (
        "СКЗИ «Ёлка-2» № 3, €5 ⌘ \U0001D538 ё",
        ["Средство ЭП «Фобрикс»", "Средство УЦ", "Сертификат № СФ/124-1",
         "Заключение № СФ/128-2"],
        [("1.2.643.100.113.1", None, None),
         ("1.2.643.100.113.2", "Политика №1 для Ё и ё", "http://ca.example/cps")],
    ),
    "subject_only": ("Signing tool 1.0", [], []),
    "no_usage": (None, [], []),
    "overflow": (
        None,
        ["A" * 90, "Б" * 90, "C" * 30, "D" * 10],
        [],
    ),
}


def encode(text):
    return text.encode("cp1251", errors="replace")


def usage_lists(subject, issuer, policies):
    def build(texts):
        out = b""
        for text in texts:
            if text and len(out) + len(text) + 2 <= LIST_MAX:
                out += text + b"\0"
        return out + b"\0"

    policy_texts = []
    for oid, notice, cps in policies:
        policy_texts.append(oid.encode())
        if cps:
            policy_texts.append(CPS.encode())
        if notice:
            policy_texts += [NOTICE.encode(), encode(notice)]
    return (build([encode(subject)] if subject else []),
            build([encode(t) for t in issuer]),
            build(policy_texts))


def config(subject, issuer, policies):
    lines = ["[req]", "distinguished_name = dn", "prompt = no", "utf8 = yes",
             "string_mask = utf8only", "x509_extensions = ext", "[dn]", "CN = Тест", "[ext]",
             "subjectKeyIdentifier = hash"]
    sections = []
    if subject:
        lines.append(f"1.2.643.100.111 = ASN1:FORMAT:UTF8,UTF8String:{subject}")
    if issuer:
        lines.append("1.2.643.100.112 = ASN1:SEQUENCE:issuer_tools")
        sections += ["[issuer_tools]"] + [f"t{i} = FORMAT:UTF8,UTF8String:{t}" for i, t in enumerate(issuer)]
    if policies:
        names = []
        for i, (oid, notice, cps) in enumerate(policies):
            if notice is None and cps is None:
                names.append(oid)
                continue
            names.append(f"@pol{i}")
            sections += [f"[pol{i}]", f"policyIdentifier = {oid}"]
            if cps:
                sections.append(f"CPS.1 = \"{cps}\"")
            if notice:
                sections += [f"userNotice.1 = @notice{i}", f"[notice{i}]", f"explicitText = \"UTF8:{notice}\""]
        lines.append("certificatePolicies = " + ", ".join(names))
    return "\n".join(lines + sections) + "\n"


def make(folder, name, spec, work):
    conf = os.path.join(work, name + ".cnf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(config(*spec))
    der = os.path.join(folder, name + ".der")
    subprocess.run(["openssl", "req", "-x509", "-engine", "gost", "-newkey", "gost2001", "-pkeyopt",
                    "paramset:A", "-nodes", "-keyout", os.path.join(work, name + ".key"), "-config", conf,
                    "-days", "365", "-outform", "DER", "-out", der],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return usage_lists(*spec)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    records = []
    with tempfile.TemporaryDirectory() as work:
        for name, spec in CERTIFICATES.items():
            subject, issuer, policies = make(folder, name, spec, work)
            records.append(f"Name = {name}\nFile = {name}.der\nSubject = {subject.hex()}\n"
                           f"Issuer = {issuer.hex()}\nPolicies = {policies.hex()}\n")
    with open(os.path.join(folder, "cert_usage.txt"), "w", encoding="utf-8") as f:
        f.write("# Made by scripts/make_cert_usage_certs.py with OpenSSL's GOST engine.\n\n")
        f.write("\n".join(records))


if __name__ == "__main__":
    main()
