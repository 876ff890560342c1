#!/usr/bin/env python3
"""Checks (and with --fix rewrites) the two naming habits of the code base.

Includes: a project header is included by its path from its module's source root, always with its
folder ("dsp/tap.h", "clap/instance.h", "host/wav.h"), never as a bare "tap.h" or through "../".
Constants: ALL_CAPS (`constexpr size_t BLOCK = 256;`), never kCamel (`kBlock`).

The check also fails on a header lying directly in a source root (it has no folder to be named by)
and on two headers that would be included by the same path.

Usage: house_style.py [--fix] [REPO]   (REPO defaults to the checkout this script lives in)

--fix rewrites every include of a project header to its path from its source root and renames every
kCamel constant declared in the project to ALL_CAPS, in every file that uses it. System and library
headers (<...>, and quoted names that are no project header) and names declared outside the project
(benchmark::kMillisecond) are left alone. Running it twice changes nothing the second time. What it
cannot decide (a bare name two headers answer to, a new name that is already taken) it prints and
leaves for a person.
"""
import os
import re
import sys
from collections import defaultdict

# The folders include paths start from, most specific first. A header's path is taken from the
# deepest of these that holds it: engine/src/dsp/tap.h is "dsp/tap.h", tests/clap/driver.h is
# "clap/driver.h", bench/block_run.h is "bench/block_run.h".
SOURCE_ROOTS = [
    'engine/src',
    'clap-plugins/src',
    'clap-plugins/include',
    'panels/src',
    'panels',
    'tools',
    'tests',
    '.',
]

# The folders compiled code lives in; everything else (build trees, data) is not looked at.
CODE_FOLDERS = ['engine', 'clap-plugins', 'panels', 'tools', 'tests', 'bench', 'wrapper']
CODE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')

# Headers that moved when the include style was settled, by their old paths, so that code written
# against the old places (a branch merged afterwards) is still rewritten to the new ones.
MOVED = {
    'engine/src/version.h': 'engine/src/engine/version.h',
    'panels/src/host/session.h': 'panels/src/host/song.h',
    'panels/harness/session.h': 'panels/harness/gui_session.h',
    'tools/host/session.h': 'tools/host/plugin_session.h',
}
CLAP_ROOT_HEADERS = [
    'bridge', 'c_text', 'desc', 'entry', 'extensions', 'guard', 'instance', 'main_thread',
    'param_callbacks', 'param_text', 'params', 'ports', 'process', 'saved_state', 'state', 'tails',
    'transport', 'workers',
]
for _name in CLAP_ROOT_HEADERS:
    MOVED[f'clap-plugins/src/{_name}.h'] = f'clap-plugins/src/clap/{_name}.h'
MOVED['panels/src/widgets/drag_maps.h'] = 'panels/src/param/drag_maps.h'

# Names that moved to another namespace with their header: code still naming them by the old one
# is rewritten to the new (drag mappings sit with the parameter controls, above the kit).
MOVED_NAMES = {
    'widgets': ('param', [
        'OffsetMap', 'Curve', 'offset_mapping', 'norm_f', 'denorm_f', 'norm_kavra', 'knob_map',
        'unum_map', 'vertical_map', 'horizontal_map', 'env_handle_map', 'skn_map', 'sf_filter_x_map',
        'sf_filter_y_map', 'sf_modulation_map', 'sf_controllers_map', 'sf_env_time_map',
        'sf_env_level_map', 'sf_mixer_map', 'sf_seq_value_map', 'sf_seq_step_map', 'freq_axis_map',
        'exp_vertical_map', 'comp_range_map', 'comp_x_map', 'comp_x_neg_map', 'comp_ratio_map',
        'clipper_map', 'sknob_map', 'list_map', 'tn_mic_map', 'tn_knob_map', 'tn_eq_map',
        'tn_start_map']),
}

# The include folders each part of the tree compiles with, the present ones and those it had
# before (so that a bare name written against those still resolves), in the compiler's order.
SEARCH = [
    ('engine/', ['engine/src']),
    ('clap-plugins/', ['clap-plugins/src', 'clap-plugins/include', 'engine/src', 'panels/src', 'panels',
                       'panels/harness']),
    ('panels/src/', ['panels/src', 'engine/src']),
    ('panels/harness/', ['panels', 'panels/harness', 'panels/src', 'engine/src']),
    ('tools/host/', ['tools', 'tools/host', 'clap-plugins/include', 'engine/src/hash', 'engine/src',
                     'panels', 'panels/harness']),
    ('tools/', ['tools', 'tools/host', 'engine/src', 'clap-plugins/src', 'clap-plugins/include']),
    ('tests/gui/', ['tests', 'tests/gui', 'clap-plugins/src', 'clap-plugins/include', 'engine/src',
                    'panels/src', 'panels', 'panels/harness', 'tools', 'tools/host']),
    ('tests/panels/', ['tests', 'tests/panels', 'panels', 'panels/harness', 'panels/src', 'engine/src']),
    ('tests/', ['tests', 'clap-plugins/src', 'clap-plugins/include', 'engine/src', 'panels/src',
                'tools', 'tools/host']),
    ('bench/', ['.', 'bench', 'tests', 'tests/panels', 'panels', 'panels/harness', 'panels/src',
                'clap-plugins/src', 'clap-plugins/include', 'engine/src']),
    ('wrapper/', ['.', 'wrapper', 'clap-plugins/src', 'clap-plugins/include', 'engine/src']),
]

INCLUDE = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"', re.M)
KCAMEL_NAME = r'k[A-Z][A-Za-z0-9_]*'
UPPER_NAME = r'[A-Z][A-Z0-9_]*'


def declaration_patterns(name):
    """A declaration of a constant: const or constexpr, a type, then the name, then `=`, `{`, `(`,
    `;` or an array's bounds (scope and template arguments may span lines); the further names of
    one declaration (`constexpr float LO = 16, kHi = 24000;`); an enumerator."""
    return (re.compile(r'\b(?:constexpr|const)\b[^;{}()=]*?\b(' + name +
                       r')\s*(?:\[[^\]]*\]\s*)*(?:=|\{|\(|;)'),
            re.compile(r',\s*(' + name + r')\s*(?:\[[^\]]*\]\s*)*(?:=(?!=)|\{)'),
            re.compile(r'(?:^|,)\s*(' + name + r')\b'))


STATEMENT = re.compile(r'\b(?:constexpr|const)\b[^;]*;')
ENUM_BODY = re.compile(r'\benum\b[^{;]*\{([^}]*)\}')
KCAMEL = re.compile(r'\bk[A-Z][A-Za-z0-9_]*\b')
# Namespaces whose kCamel names are theirs, not ours.
FOREIGN = re.compile(r'(?:benchmark|testing|std|ImGui|Counter)::$')


def split_code(text):
    """The text as (kind, piece) pairs, kind being 'code', 'comment' or 'string' (C++ literals,
    raw strings included; a quote between digits is a digit separator)."""
    out, i, n, start = [], 0, len(text), 0

    def flush(end, kind='code'):
        if end > start:
            out.append((kind, text[start:end]))

    while i < n:
        c = text[i]
        if c == '/' and text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
        elif c == '/' and text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delim = text[i + 2:open_paren]
            end = text.find(')' + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            end = i + 1
            while end < n and text[end] != c and text[end] != '\n':
                end += 2 if text[end] == '\\' else 1
            end = min(end + 1, n)
        else:
            i += 1
            continue
        flush(i)
        kind = 'comment' if c == '/' else 'string'
        out.append((kind, text[i:end]))
        i = start = end
    flush(n)
    return out


def code_words(source, text):
    if not source.endswith(CODE_SUFFIXES):
        return set(re.findall(r'\w+', '\n'.join(l for l in text.splitlines() if not l.lstrip().startswith('#'))))
    return set(re.findall(r'\w+', ''.join(p for k, p in split_code(text) if k == 'code')))


def include_runs(text):
    """Runs of consecutive quoted-include lines, as (first, last) line indexes."""
    lines = text.split('\n')
    runs, start = [], None
    for i, line in enumerate(lines + ['']):
        if INCLUDE.match(line):
            start = i if start is None else start
        elif start is not None:
            runs.append((start, i))
            start = None
    return runs


def keep_sorted(old, new):
    """`new` with each run of quoted includes that was in order in `old` put in order again."""
    old_lines, new_lines = old.split('\n'), new.split('\n')
    if len(old_lines) != len(new_lines):
        return new
    for first, last in include_runs(old):
        if old_lines[first:last] == sorted(old_lines[first:last]):
            new_lines[first:last] = sorted(new_lines[first:last])
    return '\n'.join(new_lines)


def norm(path):
    return os.path.normpath(path).replace(os.sep, '/')


class Tree:
    def __init__(self, repo):
        self.repo = repo
        self.files = []
        for top in CODE_FOLDERS:
            for folder, dirs, names in os.walk(os.path.join(repo, top)):
                dirs[:] = sorted(d for d in dirs if d not in ('data', 'seeds'))
                for name in sorted(names):
                    if name.endswith(CODE_SUFFIXES) or name == 'CMakeLists.txt' or name.endswith('.cmake'):
                        self.files.append(norm(os.path.relpath(os.path.join(folder, name), repo)))
        self.headers = {f for f in self.files if f.endswith(('.h', '.hpp'))}

    def read(self, rel):
        with open(os.path.join(self.repo, rel), encoding='utf-8') as f:
            return f.read()

    def write(self, rel, text):
        with open(os.path.join(self.repo, rel), 'w', encoding='utf-8') as f:
            f.write(text)

    # ---- includes ----

    @staticmethod
    def root_of(header):
        for root in SOURCE_ROOTS:
            if root == '.' or header.startswith(root + '/'):
                return root
        return '.'

    def spelling(self, header):
        root = self.root_of(header)
        return header if root == '.' else header[len(root) + 1:]

    def existing(self, path):
        path = norm(path)
        if path in self.headers:
            return path
        moved = MOVED.get(path)
        return moved if moved in self.headers else None

    def resolve(self, source, name):
        """The project header `name` means in `source`, or None; a list when it is ambiguous."""
        here = self.existing(os.path.join(os.path.dirname(source), name))
        if here:
            return here
        for prefix, dirs in SEARCH:
            if source.startswith(prefix):
                # The first folder that holds it, as the compiler looks.
                for d in dirs:
                    hit = self.existing(os.path.join(d, name))
                    if hit:
                        return hit
                break
        found = []
        for root in SOURCE_ROOTS:
            hit = self.existing(os.path.join(root, name))
            if hit and hit not in found:
                found.append(hit)
        if not found and '/' not in name:
            # Any project header of that name, wherever the search tables above fall short.
            found = sorted(h for h in self.headers if os.path.basename(h) == name)
            found += sorted(new for old, new in MOVED.items()
                            if os.path.basename(old) == name and new in self.headers and new not in found)
        if not found:
            return None
        if len(found) == 1:
            return found[0]
        # A path spelt from its own root is what it means, whatever other roots hold.
        exact = [h for h in found if self.spelling(h) == name]
        return exact[0] if len(exact) == 1 else found

    def check_includes(self, fix, problems):
        for source in self.files:
            if not source.endswith(CODE_SUFFIXES):
                continue
            text = self.read(source)
            changed = False

            def replace(m):
                nonlocal changed
                name = m.group(2)
                target = self.resolve(source, name)
                if target is None:
                    return m.group(0)
                if isinstance(target, list):
                    problems.append(f'{source}: "{name}" could be any of {", ".join(target)}')
                    return m.group(0)
                want = self.spelling(target)
                if want == name:
                    return m.group(0)
                if fix:
                    changed = True
                    return f'{m.group(1)}"{want}"'
                problems.append(f'{source}: #include "{name}" should be #include "{want}"')
                return m.group(0)

            new = INCLUDE.sub(replace, text)
            if changed and new != text:
                self.write(source, keep_sorted(text, new))

    def check_layout(self, problems):
        by_spelling = defaultdict(list)
        for header in sorted(self.headers):
            if header.startswith('tests/fuzz/') or header.startswith('tools/oracles/'):
                continue
            spelling = self.spelling(header)
            by_spelling[spelling].append(header)
            if '/' not in spelling:
                problems.append(f'{header}: lies directly in {self.root_of(header)}; give it a folder')
        for spelling, headers in sorted(by_spelling.items()):
            if len(headers) > 1:
                problems.append(f'"{spelling}" names {len(headers)} headers: {", ".join(headers)}; '
                                'rename all but one')

    def check_moved_names(self, fix, problems):
        for old_ns, (new_ns, names) in MOVED_NAMES.items():
            pattern = re.compile(r'(?<![\w:])' + old_ns + r'::(' + '|'.join(names) + r')\b')
            for source in self.files:
                if not source.endswith(CODE_SUFFIXES):
                    continue
                text = self.read(source)
                pieces, found = [], False
                for kind, piece in split_code(text):
                    if kind == 'code' and pattern.search(piece):
                        found = True
                        piece = pattern.sub(new_ns + r'::\1', piece)
                    pieces.append(piece)
                if not found:
                    continue
                if fix:
                    self.write(source, ''.join(pieces))
                else:
                    problems.append(f'{source}: names {old_ns}::... that are now {new_ns}::...')

    # ---- constants ----

    def declared_constants(self, name=KCAMEL_NAME):
        first, further, enumerator = declaration_patterns(name)
        names = defaultdict(set)
        for source in self.files:
            text = self.read(source)
            if source.endswith(CODE_SUFFIXES):
                text = ''.join(p if k == 'code' else ' ""' if k == 'string' else ' '
                               for k, p in split_code(text))
            for m in first.finditer(text):
                names[m.group(1)].add(source)
            for statement in STATEMENT.finditer(text):
                for m in further.finditer(statement.group(0)):
                    names[m.group(1)].add(source)
            for body in ENUM_BODY.finditer(text):
                for m in enumerator.finditer(body.group(1)):
                    names[m.group(1)].add(source)
        return names

    @staticmethod
    def all_caps(name):
        body = name[1:]
        body = re.sub(r'([a-z0-9])([A-Z])', r'\1_\2', body)
        body = re.sub(r'([A-Z]+)([A-Z][a-z])', r'\1_\2', body)
        return body.upper()

    def check_constants(self, fix, problems):
        declared = self.declared_constants()
        texts = {source: self.read(source) for source in self.files}
        words = {source: code_words(source, text) for source, text in texts.items()}
        # Uses of a constant renamed already (code written before the rename, merged after it):
        # a kCamel name declared nowhere whose ALL_CAPS form is one of ours.
        ours = self.declared_constants(UPPER_NAME)
        renames = {}
        for source, text in texts.items():
            if not source.endswith(CODE_SUFFIXES) or not any(KCAMEL.fullmatch(w) for w in words[source]):
                continue
            for kind, piece in split_code(text):
                for m in KCAMEL.finditer(piece) if kind == 'code' else ():
                    name = m.group(0)
                    if (name in declared or self.all_caps(name) not in ours or
                            FOREIGN.search(piece[max(0, m.start() - 20):m.start()])):
                        continue
                    renames[name] = self.all_caps(name)
                    if not fix:
                        problems.append(f'{source}: {name} is now {renames[name]}')
        if not fix:
            renames = {}
        for name, where in sorted(declared.items()):
            new = self.all_caps(name)
            taken = [s for s in texts if name in words[s] and new in words[s]]
            if taken:
                problems.append(f'{name} (declared in {", ".join(sorted(where))}) cannot become {new}: '
                                f'{", ".join(sorted(taken))} already use{"s" if len(taken) == 1 else ""} '
                                'that name; choose one by hand')
                continue
            if not fix:
                problems.append(f'{name} (declared in {", ".join(sorted(where))}) should be {new}')
                continue
            renames[name] = new
        if not renames:
            return
        pattern = re.compile(r'\b(' + '|'.join(sorted(renames, key=len, reverse=True)) + r')\b')
        for source, text in texts.items():
            if not renames.keys() & words[source]:
                continue

            def replace(m, piece=''):
                if FOREIGN.search(piece[max(0, m.start() - 20):m.start()]):
                    return m.group(0)
                return renames[m.group(1)]
            if source.endswith(CODE_SUFFIXES):
                # Names in code, and in the comments of a file that uses them in code; never in
                # strings ("1 kHz").
                used = renames.keys() & words[source]
                pieces = []
                for kind, piece in split_code(text):
                    if kind == 'code':
                        piece = pattern.sub(lambda m, p=piece: replace(m, p), piece)
                    elif kind == 'comment':
                        piece = pattern.sub(lambda m: renames[m.group(1)] if m.group(1) in used else m.group(0), piece)
                    pieces.append(piece)
                new = ''.join(pieces)
            else:
                new = pattern.sub(lambda m: replace(m, text), text)
            if new != text:
                self.write(source, new)


def main(argv):
    fix = '--fix' in argv
    args = [a for a in argv if a != '--fix']
    repo = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    tree = Tree(repo)
    problems = []
    tree.check_constants(fix, problems)
    tree = Tree(repo)
    tree.check_includes(fix, problems)
    tree.check_moved_names(fix, problems)
    tree.check_layout(problems)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} house-style problem(s); `python3 scripts/house_style.py --fix` rewrites '
              'includes and constants (see CONTRIBUTING.md, "Names and includes")')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
