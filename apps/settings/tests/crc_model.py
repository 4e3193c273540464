#!/usr/bin/env python3
"""The control value from a GOST R 34.11-94 digest given in hex (openssl's
byte order): its first 30 bytes, then their CRC-16 (reflected polynomial
0xA001, initial value 0x90F1, result inverted), low byte first."""
import sys


def crc16_compute(data):
    crc = 0x90F1
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def control_value(digest):
    head = digest[:30]
    crc = crc16_compute(head)
    return head + bytes([crc & 0xFF, crc >> 8])


if __name__ == "__main__":
    if sys.argv[1] == "crc":
        print("%04X" % crc16_compute(sys.argv[2].encode()))
    else:
        print(control_value(bytes.fromhex(sys.argv[2])).hex().upper())
