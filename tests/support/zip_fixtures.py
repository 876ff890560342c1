#!/usr/bin/env python3
"""Writes ZIP archives made by Python's zipfile (an archiver other than ours) into OUTDIR, for
the ZIP reader's tests: an ordinary archive of stored and deflated entries in folders, and ones the
reader must refuse (bzip2, lzma, ZIP64, a symbolic link). Usage: zip_fixtures.py OUTDIR"""
import os
import random
import sys
import zipfile


def main(out):
    rnd = random.Random(45)
    noise = bytes(rnd.getrandbits(8) for _ in range(70000))
    with zipfile.ZipFile(os.path.join(out, 'plain.zip'), 'w') as z:
        z.writestr('Kit/', b'')
        z.writestr('Kit/kit.json', b'{"name": "Oak"}', zipfile.ZIP_DEFLATED)
        z.writestr('Kit/samples/noise.bin', noise, zipfile.ZIP_STORED)
        z.writestr('Kit/samples/ramp.bin', bytes(i % 251 for i in range(300000)), zipfile.ZIP_DEFLATED)
        z.writestr('Kit/empty.txt', b'', zipfile.ZIP_DEFLATED)
        z.writestr('caf\u00e9.txt', 'd\u00e9j\u00e0'.encode(), zipfile.ZIP_DEFLATED)
    for name, method in (('bzip2.zip', zipfile.ZIP_BZIP2), ('lzma.zip', zipfile.ZIP_LZMA)):
        with zipfile.ZipFile(os.path.join(out, name), 'w') as z:
            z.writestr('kit.json', b'{}' * 100, method)
    with zipfile.ZipFile(os.path.join(out, 'zip64.zip'), 'w') as z:
        with z.open('kit.json', 'w', force_zip64=True) as f:
            f.write(b'{}')
    with zipfile.ZipFile(os.path.join(out, 'link.zip'), 'w') as z:
        info = zipfile.ZipInfo('kit.json')
        info.create_system = 3
        info.external_attr = 0o120777 << 16
        z.writestr(info, b'/etc/passwd')


if __name__ == '__main__':
    main(sys.argv[1])
