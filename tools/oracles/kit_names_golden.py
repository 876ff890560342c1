#!/usr/bin/env python3
"""Display names from kit ids and folder names from kit names, as Python's own Unicode case
mapping makes them (str.upper, str.lower, str.strip), for the kit library's tests.
Writes tests/data/tonnell_kit_names.json: [[text, name_from_id(text), slugify(text)], ...]."""
import json
import os
import re

TEXTS = [
    'dune-hall', '__a--b', '--', '_-_', '', 'a', 'ßig-room', 'éclair_kit', 'ǆemo-kit', 'ﬁsh_tank',
    'ŉ-x', 'İstanbul kit', 'Big Room Kit!', 'Café 2', '  Ωmega  ', 'ΣΑΣ kit', 'x\u00a0y', 'Ⅻ-kit',
    'already-slug', '  --Trim me--  ', 'UPPER_lower-Mixed', '808 & 909', 'tab\tkit', 'ﬀ', 'straße',
]


def name_from_id(text):
    return ' '.join(p[0].upper() + p[1:] for p in re.split('[-_]', text) if p)


def slugify(text):
    out = ''
    for c in text.strip().lower():
        if c.isascii() and c.isalnum():
            out += c
        elif out and not out.endswith('-'):
            out += '-'
    return out.rstrip('-')


def main():
    rows = [[t, name_from_id(t), slugify(t)] for t in TEXTS]
    path = os.path.join(os.path.dirname(__file__), '..', '..', 'tests', 'data', 'tonnell_kit_names.json')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('[\n' + ',\n'.join(json.dumps(r, ensure_ascii=False) for r in rows) + '\n]\n')


if __name__ == '__main__':
    main()
