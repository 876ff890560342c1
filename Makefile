# The two commands of the README: `make run` and `make test`.
SHELL := /bin/bash
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)
CLAP_DIR ?= $(HOME)/.clap

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The test programs' precompiled headers: without these ccache compiles their files afresh each time.
export CCACHE_SLOPPINESS := pch_defines,time_macros

.PHONY: run test deps configure build apps install bench bench-peers bench-panels format clean tsan asan fuzz wavetables-check calibrate

deps:
	@bash scripts/install-deps.sh

# WERROR=1 (as CI sets it) turns compiler warnings into errors.
configure: deps
	cmake --preset $(PRESET) -DPLENVOR_WERROR=$(if $(WERROR),ON,OFF) >/dev/null

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Only the bundles and plenvor-host, for `make run` and `make install`.
apps: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target plenvor-apps

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The concurrency tests under ThreadSanitizer (CI runs these too): one program built from the test
# files that hold them, and nothing else.
TSAN_TESTS ?= Concurrent|Stress|TwoThreads|AnotherThread
tsan: deps
	cmake --preset tsan -DPLENVOR_TSAN_TESTS='$(TSAN_TESTS)' >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target concurrency_tests
	ctest --preset tsan -j $(JOBS) -R '$(TSAN_TESTS)'
# Every test under AddressSanitizer and UBSan, unoptimised: any finding fails its test. ASAN_PROGRAMS
# narrows it to the named test programs and what they need (CI runs engine_tests|clap_tests).
ASAN_PROGRAMS ?=
asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS) $(if $(ASAN_PROGRAMS),--target $(subst |, ,$(ASAN_PROGRAMS)))
	ctest --preset asan -j $(JOBS) $(if $(ASAN_PROGRAMS),-L '^($(ASAN_PROGRAMS))$$')

# Coverage-guided fuzzing (clang's libFuzzer, ASan and UBSan) of the readers of outside data, each
# target for FUZZ_SECONDS from its seed corpus; what it learns stays in build/fuzz/corpus.
FUZZ_SECONDS ?= 180
FUZZ_TARGETS := $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t && echo "fuzzing $$t for $(FUZZ_SECONDS) s" && \
	  build/fuzz/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/ build/fuzz/corpus/$$t tests/fuzz/seeds/$$t || exit 1; \
	done

# Every factory wavetable (and the user tables of the test data) built and checked with numpy:
# band limits at every level, the loudness rule, the recipes' edge cases (tools/oracles).
wavetables-check: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target plenvor-wavetable
	/usr/bin/python3 tools/oracles/wavetable_check.py $(BUILD)/tools/wavetables/plenvor-wavetable \
	  --user tests/data/ulvo_user_tables.jsonl

# Installed bundles are stripped of their debug information; the build tree keeps it.
install: apps
	@mkdir -p $(CLAP_DIR)
	@for b in $(BUILD)/bundles/*.clap; do install -s -m 755 "$$b" $(CLAP_DIR)/ && echo "installed $(CLAP_DIR)/$$(basename $$b)"; done

# The demo: tone bursts over a -50 dBFS noise floor, through the installed gate; then the starter
# content (a drum kit, an instrument and a recording made from the suite's own sounds, put in the
# user's folders unless something of the same name is there) and every instrument played once.
HOST := $(BUILD)/tools/host/plenvor-host
DEMO := $(BUILD)/demo

run: install
	@mkdir -p $(DEMO)
	@$(HOST) burst --out $(DEMO)/noisy.wav
	$(HOST) render $(CLAP_DIR)/plenvor-gate.clap --in $(DEMO)/noisy.wav --param threshold_db=-30 --out $(DEMO)/out.wav
	@echo "before the gate:" && $(HOST) levels $(DEMO)/noisy.wav
	@echo "after the gate:" && $(HOST) levels $(DEMO)/out.wav
	@$(BUILD)/tools/starter/plenvor-starter
	@bash scripts/demo-instruments.sh $(BUILD) $(CLAP_DIR) $(DEMO)

# The benchmarks run the build that `make install` installs: the same preset, the same flags.
bench: build
	@set -e; for b in $(BUILD)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" --benchmark_min_time=0.2; fi; done

format:
	@git ls-files '*.h' '*.cpp' | xargs -r clang-format -i

clean:
	rm -rf build

# Each effect's bundle through CLAP beside the open-source LV2 peers that are installed (the optional
# benchmark packages of scripts/install-deps.sh): one table, blocks of 256, 128, 64 and 16. It times the bundles
# as `make install` put them in CLAP_DIR; ROWS picks rows by the start of their labels.
bench-peers: install
	cmake --build --preset $(PRESET) -j $(JOBS) --target bench_peers
	$(BUILD)/bench/bench_peers --bundles=$(CLAP_DIR) $(ROWS)

# Each editor's headless frame time with its live content (a markdown table), then its CPU share at
# rest (open, untouched, a test tone running) under a virtual X server, Mesa's software renderer on
# the editor's thread: 3 s to settle, then 10 s measured. PANELS picks plug-in ids (all of them by
# default); RUNS=3 takes each frame time as the median of three interleaved runs.
bench-panels: apps
	cmake --build --preset $(PRESET) -j $(JOBS) --target bench_panel_frames
	@bash scripts/panel_frames.sh $(BUILD)/bench/bench_panel_frames $(PANELS)
	@bash scripts/bench_panels.sh $(HOST) $(BUILD)/bundles $(PANELS)

# The factory presets' levels: every preset of engine/src/dsp/ulvo/presets/text rendered and
# measured (libebur128), the level field of every header rewritten in place and the report
# tools/ulvo_calibrate/report.tsv written. Rerun after changing a sound, then commit both.
calibrate: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target plenvor-ulvo-calibrate
	$(BUILD)/tools/ulvo_calibrate/plenvor-ulvo-calibrate engine/src/dsp/ulvo/presets/text \
	  tools/ulvo_calibrate/report.tsv $(JOBS)
