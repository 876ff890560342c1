#!/usr/bin/env python3
"""Makes a kit pack from a kit folder for a packs base folder: writes OUT/<id>.zip (the kit's files
under one folder named by the id, deflated; no links) and puts the pack's entry, with its size and
SHA-256, into OUT/index.json (made when absent, an earlier entry of the same id replaced).

Serve OUT over HTTPS, or use it as it is through a file:// base, and set PLENVOR_PACKS_URL to it.
Usage: make_pack.py KIT_FOLDER OUT_FOLDER [--id ID]"""
import argparse
import hashlib
import json
import os
import re
import sys
import zipfile

ID = re.compile(r'^[A-Za-z0-9_-][A-Za-z0-9._-]*$')


def pack_id(folder, given):
    text = given or os.path.basename(os.path.normpath(folder))
    if not ID.match(text) or text in ('.', '..'):
        sys.exit('make_pack: the pack id %r may hold only letters, digits, "-", "_" and "." (not first)' % text)
    return text


def write_archive(folder, path, pid):
    with zipfile.ZipFile(path + '.part', 'w', zipfile.ZIP_DEFLATED) as z:
        for top, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if not os.path.islink(os.path.join(top, d)))
            for name in sorted(files):
                full = os.path.join(top, name)
                if os.path.islink(full) or not os.path.isfile(full):
                    continue
                z.write(full, pid + '/' + os.path.relpath(full, folder).replace(os.sep, '/'))
    os.replace(path + '.part', path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('kit')
    parser.add_argument('out')
    parser.add_argument('--id')
    args = parser.parse_args()
    with open(os.path.join(args.kit, 'kit.json'), encoding='utf-8') as f:
        manifest = json.load(f)
    pid = pack_id(args.kit, args.id)
    os.makedirs(args.out, exist_ok=True)
    archive = os.path.join(args.out, pid + '.zip')
    write_archive(args.kit, archive, pid)
    with open(archive, 'rb') as f:
        data = f.read()
    entry = {'id': pid, 'name': manifest.get('name') or pid}
    for key in ('category', 'tags', 'about', 'license', 'credit'):
        if key in manifest:
            entry[key] = manifest[key]
    entry['bytes'] = len(data)
    entry['sha256'] = hashlib.sha256(data).hexdigest()
    index_path = os.path.join(args.out, 'index.json')
    index = []
    if os.path.exists(index_path):
        with open(index_path, encoding='utf-8') as f:
            index = json.load(f)
    index = [p for p in index if p.get('id') != pid] + [entry]
    with open(index_path + '.part', 'w', encoding='utf-8') as f:
        json.dump(index, f, ensure_ascii=False, indent=2)
        f.write('\n')
    os.replace(index_path + '.part', index_path)
    print('%s: %d bytes, sha256 %s' % (archive, len(data), entry['sha256']))


if __name__ == '__main__':
    main()
