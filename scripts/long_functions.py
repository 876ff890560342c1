#!/usr/bin/env python3
"""Fails when a function in the given source folders is longer than the limit (150 lines).

A function's length runs from the line its body opens on to the line it closes on; a lambda
counts inside the function that holds it. Brace-initialised data (`= {`, tables) is not a
function. Usage: long_functions.py [--limit N] [--allow NAME]... ROOT...
"""
import argparse
import os
import re
import sys

CONTROL = {'if', 'for', 'while', 'switch', 'catch', 'do', 'else', 'try', 'return'}


def blank_out(text):
    """The text with comments, string and character literals turned into spaces, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_end = text.find('(', i + 2)
            delim = text[i + 2:open_end]
            j = text.find(')' + delim + '"', open_end)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            # A quote after a digit is a digit separator (1'000), not a literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(' ' * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def head_of(code, brace):
    """The text before an opening brace back to the previous statement or block boundary."""
    k = brace - 1
    depth = 0
    while k >= 0:
        ch = code[k]
        if ch in ')]':
            depth += 1
        elif ch in '([':
            depth -= 1
        elif depth == 0 and ch in ';{}':
            break
        k -= 1
    return code[k + 1:brace]


def is_function(head):
    text = ' '.join(head.split())
    if '(' not in text:
        return False
    # Drop preprocessor lines that end up before a body.
    text = re.sub(r'#[^\n]*', '', text)
    first = re.match(r'[A-Za-z_]\w*', text)
    if first and first.group(0) in CONTROL:
        return False
    # Data: `T name[] = {`, `x = f({` and the like; a member initialiser list ends in `)` or `}`.
    before_paren = text.split('(', 1)[0]
    if '=' in before_paren and 'operator' not in before_paren:
        return False
    return text.rstrip().endswith((')', 'const', 'noexcept', 'override', 'final', 'mutable')) or \
        re.search(r'\)\s*(const\s*)?(noexcept\s*)?->\s*[\w:<>,\s*&]+$', text) is not None or \
        re.search(r'\)\s*:\s*.*[)}]$', text) is not None


def name_of(head):
    text = ' '.join(head.split())
    # For a constructor with an initialiser list, the name comes before the list.
    m = re.search(r'([~\w:]+(?:<[^()]*>)?(?:operator\s*[^\s(]+)?)\s*\(', text)
    return m.group(1) if m else text[:60]


def long_functions(path, limit):
    with open(path, encoding='utf-8', errors='replace') as f:
        code = blank_out(f.read())
    found = []
    stack = []  # (position of '{', inside a function already)
    line = 1
    lines_at = []
    for i, ch in enumerate(code):
        if ch == '\n':
            line += 1
        elif ch == '{':
            inside = stack[-1][1] if stack else False
            counted = not inside and is_function(head_of(code, i))
            stack.append((i, inside or counted, counted, line))
        elif ch == '}' and stack:
            start, _, counted, first = stack.pop()
            if counted and line - first + 1 > limit:
                found.append((first, line - first + 1, name_of(head_of(code, start))))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--limit', type=int, default=150)
    parser.add_argument('--allow', action='append', default=[],
                        help='a function name (as printed) left long for now')
    parser.add_argument('roots', nargs='+')
    args = parser.parse_args()
    bad = []
    allowed = []
    for root in args.roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp', '.hpp', '.cc')):
                    continue
                path = os.path.join(folder, name)
                for first, length, fname in long_functions(path, args.limit):
                    entry = f'{path}:{first}: {fname} is {length} lines (limit {args.limit})'
                    (allowed if fname in args.allow else bad).append(entry)
    for entry in allowed:
        print('left long for now:', entry)
    for entry in bad:
        print(entry)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
