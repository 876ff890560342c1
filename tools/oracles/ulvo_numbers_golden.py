#!/usr/bin/python3
"""Number texts of the wavetable synthesizer's descriptions: each value's shortest round-trip
digits as Python's repr gives them, written in plain decimal (no exponent, no trailing zeros, no
point for a whole number).

    /usr/bin/python3 tools/oracles/ulvo_numbers_golden.py > tests/data/ulvo_number_texts.tsv

Each line holds repr(value), a tab and the plain text.
"""
from decimal import Decimal

VALUES = [
    0.0, -0.0, 3.0, -6.0, 0.125, 2.5, 0.1, 0.2 + 0.1, 1 / 3, -2 / 3, 4.98, 1234.5, 1e-7, 1.5e-7,
    123456789.125, 1e15, 1e16, 1e22, 2.0 ** 60, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308,
    0.000123, 99.99999999999999, 100.0, -1500.0, 20000.0, 3.14159, 1e21 + 2 ** 20, 0.30000000000000004,
]


def plain(v):
    text = format(Decimal(repr(v)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


for v in VALUES:
    print(f"{v!r}\t{plain(v)}")
