#!/usr/bin/env python3
"""Fails when the top-level folders of the given source roots include each other in a loop.

Each folder directly under a root (engine/src/commands, engine/src/sounds, ...) is one module; a
quoted #include from a file of one module to a file of another is an edge. A module may include
modules below it, never one that leads back to it. Usage: folder_loops.py ROOT...
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(roots):
    files = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith(('.h', '.cpp')):
                    files[os.path.normpath(os.path.join(folder, name))] = root

    def module(path):
        rel = os.path.relpath(path, files[path]).split(os.sep)
        return files[path] + ':' + (rel[0] if len(rel) > 1 else '.')

    def resolve(source, name):
        for base in [os.path.dirname(source)] + roots:
            path = os.path.normpath(os.path.join(base, name))
            if path in files:
                return path
        return None

    edges = defaultdict(set)
    example = {}
    for source in files:
        with open(source, encoding='utf-8', errors='replace') as text:
            for line in text:
                m = INCLUDE.match(line)
                target = resolve(source, m.group(1)) if m else None
                if target and module(source) != module(target):
                    a, b = module(source), module(target)
                    edges[a].add(b)
                    example.setdefault((a, b), f'{source} includes "{m.group(1)}"')

    # Strongly connected components (Tarjan), iteratively: every component of more than one module
    # is a loop.
    index, low, stack, on_stack, loops = {}, {}, [], set(), []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))

    for loop in loops:
        print('folders including each other: ' + ', '.join(loop))
        for a in loop:
            for b in sorted(edges[a]):
                if b in loop:
                    print(f'  {a} -> {b}: {example[(a, b)]}')
    return 1 if loops else 0


if __name__ == '__main__':
    sys.exit(main([os.path.normpath(r) for r in sys.argv[1:]]))
