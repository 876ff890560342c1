#!/usr/bin/env python3
"""house_style.py on a small tree: what the check reports, what --fix rewrites and what it leaves."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'house_style.py')

TREE = {
    'engine/src/dsp/tap.h': '#pragma once\nnamespace dsp {\nconstexpr int kTapCount = 4, kMaxTaps = 8;\n}\n',
    'engine/src/dsp/run.cpp': (
        '#include "tap.h"\n'
        '#include <vector>\n'
        '#include "imgui.h"\n'
        '// kTapCount taps; "1 kHz" in a comment stays\n'
        'static const char* const kUnit = "1 kHz kTapCount";\n'
        'enum Mode { kIdle = 0, kBusy };\n'
        'int run() { return dsp::kTapCount + kMaxTaps + kIdle + kBusy; }\n'
        'auto unit = benchmark::kMillisecond;\n'),
    'engine/src/dsp/clash.cpp': '#include "dsp/tap.h"\nconstexpr int kLimit = 1;\nconstexpr int LIMIT = 2;\n',
    'engine/src/version.h': '#pragma once\n',
    'engine/src/engine/home.cpp': '#include "../dsp/tap.h"\n#include "version.h"\n',
    'tools/host/plugin_session.h': '#pragma once\n',
    'tools/host/main.cpp': '#include "wav.h"\n#include "session.h"\n#include "result/result.h"\n',
    'tools/host/wav.h': '#pragma once\n',
    'engine/src/result/result.h': '#pragma once\n',
}

FIXED = {
    'engine/src/dsp/tap.h': '#pragma once\nnamespace dsp {\nconstexpr int TAP_COUNT = 4, MAX_TAPS = 8;\n}\n',
    'engine/src/dsp/run.cpp': (
        '#include "dsp/tap.h"\n'
        '#include <vector>\n'
        '#include "imgui.h"\n'
        '// TAP_COUNT taps; "1 kHz" in a comment stays\n'
        'static const char* const UNIT = "1 kHz kTapCount";\n'
        'enum Mode { IDLE = 0, BUSY };\n'
        'int run() { return dsp::TAP_COUNT + MAX_TAPS + IDLE + BUSY; }\n'
        'auto unit = benchmark::kMillisecond;\n'),
    # LIMIT is taken in the file that declares kLimit: left for a person.
    'engine/src/dsp/clash.cpp': '#include "dsp/tap.h"\nconstexpr int kLimit = 1;\nconstexpr int LIMIT = 2;\n',
    'engine/src/engine/home.cpp': '#include "dsp/tap.h"\n#include "version.h"\n',
    'tools/host/main.cpp': '#include "host/wav.h"\n#include "host/plugin_session.h"\n#include "result/result.h"\n',
}


def run(repo, *args):
    return subprocess.run([sys.executable, SCRIPT, *args, repo], capture_output=True, text=True)


class HouseStyle(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.repo = self.dir.name
        for path, text in TREE.items():
            os.makedirs(os.path.join(self.repo, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(self.repo, path), 'w') as f:
                f.write(text)

    def tearDown(self):
        self.dir.cleanup()

    def read(self, path):
        with open(os.path.join(self.repo, path)) as f:
            return f.read()

    def test_check_names_each_fault_and_changes_nothing(self):
        out = run(self.repo)
        self.assertEqual(out.returncode, 1)
        for expected in ['#include "tap.h" should be #include "dsp/tap.h"',
                         '#include "../dsp/tap.h" should be #include "dsp/tap.h"',
                         '#include "wav.h" should be #include "host/wav.h"',
                         'kTapCount (declared in engine/src/dsp/tap.h) should be TAP_COUNT',
                         'kMaxTaps', 'kIdle', 'kBusy', 'kUnit',
                         'kLimit (declared in engine/src/dsp/clash.cpp) cannot become LIMIT',
                         'engine/src/version.h: lies directly in engine/src']:
            self.assertIn(expected, out.stdout)
        self.assertNotIn('kMillisecond', out.stdout)
        self.assertNotIn('imgui.h', out.stdout)
        for path, text in TREE.items():
            self.assertEqual(self.read(path), text, path)

    def test_fix_rewrites_ours_leaves_the_rest_and_is_idempotent(self):
        run(self.repo, '--fix')
        for path, text in FIXED.items():
            self.assertEqual(self.read(path), text, path)
        before = {path: self.read(path) for path in TREE}
        again = run(self.repo, '--fix')
        self.assertEqual({path: self.read(path) for path in TREE}, before)
        # What is left is what needs a person: the taken name and the header without a folder.
        left = [line for line in again.stdout.splitlines() if 'house-style problem(s)' not in line]
        self.assertEqual(len(left), 2, again.stdout)
        self.assertEqual(again.returncode, 1)

    def test_a_moved_header_is_found_by_its_old_name(self):
        # engine/src/version.h moved into engine/; code written against the old place follows it.
        os.makedirs(os.path.join(self.repo, 'engine/src/engine'), exist_ok=True)
        os.rename(os.path.join(self.repo, 'engine/src/version.h'),
                  os.path.join(self.repo, 'engine/src/engine/version.h'))
        run(self.repo, '--fix')
        self.assertEqual(self.read('engine/src/engine/home.cpp'),
                         '#include "dsp/tap.h"\n#include "engine/version.h"\n')

    def test_code_written_before_a_rename_follows_it(self):
        run(self.repo, '--fix')
        with open(os.path.join(self.repo, 'engine/src/dsp/late.cpp'), 'w') as f:
            f.write('#include "tap.h"\nint late() { return dsp::kTapCount + benchmark::kTapCount; }\n')
        self.assertIn('engine/src/dsp/late.cpp: kTapCount is now TAP_COUNT', run(self.repo).stdout)
        run(self.repo, '--fix')
        self.assertEqual(self.read('engine/src/dsp/late.cpp'),
                         '#include "dsp/tap.h"\nint late() { return dsp::TAP_COUNT + benchmark::kTapCount; }\n')


if __name__ == '__main__':
    unittest.main()
