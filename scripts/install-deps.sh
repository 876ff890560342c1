#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: only packages that are missing are installed. With --bench-peers, also the optional
# packages of `make bench-peers` (liblilv and the open-source LV2 plug-ins it times ours against);
# neither the build nor the tests need them.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache make pkg-config binutils
  # engine
  nlohmann-json3-dev libutf8proc-dev libfftw3-dev libavformat-dev libavcodec-dev libavutil-dev
  # kit packs: HTTPS downloads, SHA-256, deflate
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  # user kits: the FLAC encoder
  libflac++-dev
  # panel toolkit: Dear ImGui with its OpenGL3 and FreeType back ends, fonts
  libimgui-dev libstb-dev libfreetype-dev libfontconfig-dev fonts-inter fonts-dejavu-core
  # headless drawing of panels: EGL on Mesa without a window, PNG files
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libspng-dev
  # the editor window: X11 (Xlib, its input method and cursors)
  libx11-dev
  # tests, benchmarks and the test host
  libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
  # the editor in a real X server: a virtual display, and input through its test extension
  xvfb xauth libxtst-dev
  # fuzz targets (make fuzz): clang with libFuzzer and the sanitizer run-time
  clang-14 libclang-rt-14-dev
  # reference data scripts (tools/oracles; CI uses their committed outputs)
  python3-numpy python3-scipy libebur128-dev aubio-tools espeak-ng
  # reading back the MIDI files plenvor-host writes (the chord instrument's bundle tests)
  python3-mido
  # audio file fixtures made at test time, and the reference decoder they are checked against
  ffmpeg sox flac lame vorbis-tools
  # kit pack archives made and checked by the tests and scripts/make_pack.py (unzip -p is the
  # reference the ZIP reader is held to); the throwaway certificates of the download tests
  unzip zip openssl
  # make bench-panels: the frame benchmark's JSON made into the README's table
  jq
)
bench_peers=(
  liblilv-dev lv2-dev x42-plugins lsp-plugins-lv2 zam-plugins calf-plugins dragonfly-reverb-lv2
  synthv1-lv2 zynaddsubfx-lv2 swh-lv2 amsynth guitarix-lv2 samplv1-lv2
  drumgizmo drumkv1-lv2
)
if [ "${1:-}" = "--bench-peers" ]; then
  packages+=("${bench_peers[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Plenvor needs these Debian packages; install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
