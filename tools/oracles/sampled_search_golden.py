#!/usr/bin/env python3
"""Search forms of instrument names and lower-cased sort keys as Python makes them: the text
lower-cased with str.lower, keeping only characters for which str.isalnum holds. For the
multi-sampled instrument library's tests. Writes tests/data/sampled_search_forms.json:
[[text, search_form(text)], ...]."""
import json
import os

TEXTS = [
    'Grand Piano', 'grand-piano', 'GRAND_PIANO', 'Upright Piano #2', '--', '', 'Café Strings',
    'ÆTHER pad', 'Straße Bass', 'ΣΑΣ Choir', 'İstanbul Saz', 'Ⅻ Bells', '808 & 909', 'x\u00a0y',
    'ﬁddle', 'Koto（箏）', 'naïve guitar', 'tab\tharp', 'Ǆemo', 'Ωmega Organ',
]


def search_form(text):
    return ''.join(c for c in text.lower() if c.isalnum())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, '..', '..', 'tests', 'data', 'sampled_search_forms.json')
    with open(out, 'w', encoding='utf-8') as f:
        json.dump([[t, search_form(t)] for t in TEXTS], f, ensure_ascii=False, indent=0)
        f.write('\n')


if __name__ == '__main__':
    main()
