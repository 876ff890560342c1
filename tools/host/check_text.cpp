#include "host/check_text.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plenvor::host {
namespace {

constexpr size_t TEXT_SIZE = 256;

// Values worth showing as text: the ends, the default, the middle, random ones inside the range,
// and two beyond it (every step of a short stepped range).
std::vector<double> probe_values(const clap_param_info& p, Rng& rng) {
  const double span = p.max_value - p.min_value;
  std::vector<double> values = {p.min_value,        p.max_value,
                                p.default_value,    p.min_value + span / 2,
                                p.min_value - span, p.max_value + span};
  const bool stepped = p.flags & CLAP_PARAM_IS_STEPPED;
  if (stepped && span <= 32) {
    for (double v = p.min_value; v <= p.max_value; v += 1.0) values.push_back(v);
    return values;
  }
  std::uniform_real_distribution<double> inside(p.min_value, p.max_value);
  for (int i = 0; i < 8; ++i) values.push_back(stepped ? std::round(inside(rng)) : inside(rng));
  return values;
}

// How far the value a text shows may lie from the value it was made from: half a unit of the
// text's last decimal, scaled by the ratio of value to number shown (a kHz or s display).
double shown_resolution(const std::string& text, double value) {
  size_t at = text.find_first_of("0123456789");
  if (at == std::string::npos) return 0.0;
  while (at > 0 && (text[at - 1] == '.' || text[at - 1] == '-' || text[at - 1] == '+')) --at;
  const char* start = text.c_str() + at;
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  const char* point = static_cast<const char*>(std::memchr(start, '.', static_cast<size_t>(end - start)));
  const int decimals = point ? static_cast<int>(end - point - 1) : 0;
  const double scale = number != 0.0 && value != 0.0 ? std::fabs(value / number) : 1.0;
  return 0.5 * std::pow(10.0, -decimals) * scale;
}

// For every parameter and every probe value v, cleaned by the plug-in through a flush to c: the
// text of c reads back to a value inside the range that the text shows (exactly c when stepped),
// and reading the text of that value gives it again.
void round_trip(const Target& t, Rng& rng, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  auto* params = params_of(*fresh, f);
  if (!params) return;
  const clap_plugin* plugin = fresh->plugin();
  for (const auto& p : t.params) {
    std::vector<std::pair<clap_id, double>> probes;
    for (double v : probe_values(p, rng)) probes.emplace_back(p.id, v);
    const std::vector<double> cleaned = set_and_read(*fresh, probes, f);
    for (double c : cleaned) {
      const std::string at = param_name(t, p.id) + " at " + std::to_string(c);
      char text[TEXT_SIZE] = "";
      if (!f.expect(params->value_to_text(plugin, p.id, c, text, sizeof text) && text[0], at + ": no text"))
        continue;
      double read = NAN;
      if (!f.expect(params->text_to_value(plugin, p.id, text, &read),
                    at + ": its text '" + text + "' does not read back"))
        continue;
      f.expect(read >= p.min_value && read <= p.max_value, at + ": '" + text + "' reads outside the range");
      const double slack = p.flags & CLAP_PARAM_IS_STEPPED ? 0.0 : shown_resolution(text, read) * (1 + 1e-9);
      f.expect(std::fabs(read - c) <= slack,
               at + ": '" + text + "' reads back as " + std::to_string(read) + ", not the value it shows");
      char again[TEXT_SIZE] = "";
      double reread = NAN;
      f.expect(params->value_to_text(plugin, p.id, read, again, sizeof again) &&
                   params->text_to_value(plugin, p.id, again, &reread) && reread == read,
               at + ": the text of " + std::to_string(read) + " does not read back to it");
    }
  }
}

// Texts that are no value of any parameter, and a text buffer too small for the text.
void refusals(const Target& t, Rng&, Findings& f) {
  auto fresh = t.fresh(f);
  if (!fresh) return;
  auto* params = params_of(*fresh, f);
  if (!params) return;
  const clap_plugin* plugin = fresh->plugin();
  const char* garbage[] = {"", "   ", "abc", "--1", "e", ".", "+", "x1", "\xff\xfe"};
  for (const auto& p : t.params) {
    for (const char* text : garbage) {
      double value = 12345.0;
      const bool read = params->text_to_value(plugin, p.id, text, &value);
      // A list may name a value so ("e" for the key of E): then it is no garbage for that one.
      char shown[TEXT_SIZE] = "";
      if (read) params->value_to_text(plugin, p.id, value, shown, sizeof shown);
      f.expect(!read || (text[0] != '\0' && strcasecmp(shown, text) == 0),
               param_name(t, p.id) + ": the text '" + text + "' reads as " + std::to_string(value));
    }
    char full[TEXT_SIZE] = "";
    params->value_to_text(plugin, p.id, p.default_value, full, sizeof full);
    for (uint32_t capacity = 0; capacity <= 5; ++capacity) {
      char buffer[64];
      std::memset(buffer, 'Z', sizeof buffer);
      params->value_to_text(plugin, p.id, p.default_value, buffer, capacity);
      bool untouched = true;
      for (size_t i = capacity; i < sizeof buffer; ++i) untouched = untouched && buffer[i] == 'Z';
      const std::string where = param_name(t, p.id) + " with room for " + std::to_string(capacity) + " bytes";
      f.expect(untouched, where + ": wrote past the room given");
      if (capacity == 0 || !std::memchr(buffer, '\0', capacity)) {
        f.expect(capacity == 0, where + ": the text has no NUL");
        continue;
      }
      f.expect(std::strncmp(buffer, full, std::strlen(buffer)) == 0, where + ": not the start of the text");
    }
  }
}

}  // namespace

std::vector<Check> text_checks() {
  return {{"value texts: value -> text -> value lands where the text shows, for every parameter", round_trip},
          {"value texts: garbage refused, small text buffers respected", refusals}};
}

}  // namespace plenvor::host
