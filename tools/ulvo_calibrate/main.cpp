// plenvor-ulvo-calibrate TEXT_DIR REPORT [JOBS]: reads the synthesizer's factory preset text from
// its category files in TEXT_DIR (engine/src/dsp/ulvo/presets/text), renders every preset through
// the engine, sets each header's level so that the preset's maximum momentary loudness lands on
// its target, rewrites the level field of every header in those files and writes a report (one
// line per preset: loudness, peak, level) to REPORT. Rebuild afterwards: the text is compiled in.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/vocabulary.h"
#include "ulvo_calibrate/render.h"

namespace {

using namespace plenvor;
using presets_t = std::vector<dsp::ulvo::presets::Preset>;

constexpr std::string_view OPEN = "R\"PRESETS(";
constexpr std::string_view CLOSE = ")PRESETS\"";
constexpr int PASSES = 5;
constexpr double LEVEL_MIN = -36.0, LEVEL_MAX = 24.0;

struct Calibrated {
  double level = -6.0;
  ulvo_calibrate::Measure m;
  double target = ulvo_calibrate::HELD_TARGET_LUFS;
  double at_2s = 0.0, at_2_5s = 0.0;  // dB against the loudest moment
};

void measure_at(Calibrated& c, const dsp::ParamMap& params) {
  const auto take = ulvo_calibrate::render(ulvo_calibrate::with_level(params, c.level));
  c.m = ulvo_calibrate::measure(take);
  const auto envelope = ulvo_calibrate::envelope_db(take);
  c.at_2s = ulvo_calibrate::below_peak_db(envelope, 2.0);
  c.at_2_5s = ulvo_calibrate::below_peak_db(envelope, 2.5);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The preset text of a category file: what stands between its raw-string delimiters.
std::optional<std::pair<size_t, size_t>> text_span(const std::string& file) {
  const size_t open = file.find(OPEN);
  const size_t close = file.rfind(CLOSE);
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  return std::pair{open + OPEN.size(), close};
}

double rounded(double level) {
  const double r = std::round(std::clamp(level, LEVEL_MIN, LEVEL_MAX) * 10.0) / 10.0;
  return r == 0.0 ? 0.0 : r;
}

// Renders at the preset's level, then moves the level by the loudness error until it lands (the
// output stage after the level is linear up to the soft clip, so this converges in a pass or two).
Calibrated calibrate(const dsp::ulvo::presets::Preset& preset) {
  Calibrated c;
  c.level = dsp::ulvo::value(preset.params, *dsp::ulvo::index("level_db"));
  for (int pass = 0; pass < PASSES; ++pass) {
    measure_at(c, preset.params);
    c.target = ulvo_calibrate::target_lufs(preset, c.m);
    if (!c.m.finite || c.m.max_momentary < -120.0) return c;
    const double next = rounded(c.level + c.target - c.m.max_momentary);
    if (std::fabs(next - c.level) < 0.05) return c;
    c.level = next;
  }
  measure_at(c, preset.params);
  return c;
}

std::vector<Calibrated> calibrate_all(const presets_t& list, unsigned jobs) {
  std::vector<Calibrated> out(list.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      for (size_t i = next++; i < list.size(); i = next++) out[i] = calibrate(list[i]);
    });
  for (auto& w : workers) w.join();
  return out;
}

std::string level_text(double level) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", level);
  return buf;
}

// The header line with its fifth field set to the level (added when it is missing).
std::string with_level_field(std::string_view line, double level) {
  std::vector<std::string> fields;
  for (size_t start = 1;;) {
    const size_t bar = line.find('|', start);
    std::string_view piece = line.substr(start, bar == std::string_view::npos ? line.npos : bar - start);
    const size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
    fields.emplace_back(a == piece.npos ? "" : piece.substr(a, b - a + 1));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  fields.resize(std::max<size_t>(fields.size(), 5));
  fields[4] = level_text(level);
  std::string out = "=";
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? " | " : " ") + fields[i];
  return out;
}

std::string relevelled(std::string_view text, const std::map<std::string, double>& levels) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    std::string replaced(line);
    if (line.starts_with("=")) {
      const size_t bar = line.find('|');
      std::string name(line.substr(1, bar == line.npos ? line.npos : bar - 1));
      name.erase(0, name.find_first_not_of(" \t"));
      name.erase(name.find_last_not_of(" \t") + 1);
      if (const auto it = levels.find(name); it != levels.end()) replaced = with_level_field(line, it->second);
    }
    out += replaced;
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

int write_report(const std::string& path, const presets_t& list, const std::vector<Calibrated>& done) {
  std::ofstream out(path, std::ios::binary);
  out << "# name\tcategory\tkind\ttarget_lufs\tlevel_db\tmax_momentary_lufs\tsample_peak_dbfs\tnote_rms_dbfs\tdb_at_2s\tdb_at_2.5s\n";
  char buf[256];
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& m = done[i].m;
    std::snprintf(buf, sizeof buf, "\t%s\t%.1f\t%.1f\t%.2f\t%.2f\t%.1f\t%.1f\t%.1f\n", m.hit ? "hit" : "held",
                  done[i].target, done[i].level, m.max_momentary, 20.0 * std::log10(std::max(m.peak, 1e-10)),
                  m.note_rms_db, done[i].at_2s, done[i].at_2_5s);
    out << list[i].name << '\t' << list[i].category << buf;
  }
  if (!out.flush()) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: plenvor-ulvo-calibrate TEXT_DIR REPORT [JOBS]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const unsigned jobs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
  std::map<std::string, std::string> files;
  std::string joined;
  for (std::string_view category : dsp::ulvo::presets::TEXT_CATEGORIES) {
    const auto path = dir / (std::string(category) + ".cpp");
    auto file = read_file(path);
    const auto span = file ? text_span(*file) : std::nullopt;
    if (!span) {
      std::fprintf(stderr, "%s: no preset text\n", path.c_str());
      return 1;
    }
    joined.append(*file, span->first, span->second - span->first).append("\n");
    files.emplace(path.string(), std::move(*file));
  }
  auto list = dsp::ulvo::presets::parse_src(joined);
  if (!list) {
    std::fprintf(stderr, "%s\n", list.error().message.c_str());
    return 1;
  }
  dsp::ulvo::warm();
  const auto done = calibrate_all(*list, jobs);
  std::map<std::string, double> levels;
  for (size_t i = 0; i < list->size(); ++i) levels[(*list)[i].name] = done[i].level;
  for (auto& [path, file] : files) {
    const auto span = *text_span(file);
    const std::string text = relevelled(std::string_view(file).substr(span.first, span.second - span.first), levels);
    std::ofstream(path, std::ios::binary) << file.substr(0, span.first) << text << file.substr(span.second);
  }
  std::printf("calibrated %zu presets\n", list->size());
  return write_report(argv[2], *list, done);
}
