// What the plug-in boundary tells a host about every parameter of every plug-in (flags, range,
// names, the texts of sample values and what those texts read back as), held to a recorded table,
// so that a change in how parameters are described cannot move what hosts see.
//
// To record the table again after a deliberate change: PLENVOR_WRITE_PARAM_FACTS=1 clap_tests
// --gtest_filter=ParamFacts.*, then review the difference before committing it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "clap/param_callbacks.h"
#include "clap/params.h"

namespace {

using plenvor::clap::ParamDef;
using plenvor::clap::ParamKind;
using plenvor::clap::Table;
namespace params = plenvor::clap::params;

const std::string FACTS = std::string(PLENVOR_TEST_DATA) + "/clap_param_facts.txt";

std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The values sampled for one parameter: the ends, the default, the quarters and, for a stepped
// parameter of a few values, each whole value.
std::vector<double> samples(const ParamDef& d) {
  std::vector<double> out = {d.min, d.max, d.def};
  for (double q : {0.25, 0.5, 0.75}) out.push_back(d.min + q * (d.max - d.min));
  if (d.kind != ParamKind::Continuous && d.max - d.min <= 64.0)
    for (double v = std::ceil(d.min); v <= d.max; v += 1.0) out.push_back(v);
  return out;
}

void describe(std::ostream& out, const Table& t) {
  for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
    const ParamDef& d = t.defs[pos];
    out << t.plugin_id << ' ' << d.name << " id=" << d.id << " flags=" << plenvor::clap::param_flags(d.kind)
        << " range=" << number(d.min) << ".." << number(d.max) << " def=" << number(d.def) << " display=\""
        << d.display_name << "\" module=\"" << d.module << "\" main_thread=" << d.main_thread << '\n';
    if (d.value_names) {
      out << "  names:";
      for (const std::string& n : *d.value_names) out << " \"" << n << '"';
      out << '\n';
    }
    out << "  texts:";
    for (double v : samples(d)) {
      const std::string text = t.value_to_text(pos, v);
      const std::optional<double> back = t.text_to_value(pos, text);
      out << ' ' << number(v) << "=\"" << text << "\"->" << (back ? number(*back) : "none");
    }
    out << '\n';
  }
}

TEST(ParamFacts, EveryPluginReportsItsRecordedParameterFacts) {
  std::ostringstream now;
  for (uint32_t row = 0; row < plenvor::clap::ROW_COUNT; ++row) describe(now, params::table(row));
  if (std::getenv("PLENVOR_WRITE_PARAM_FACTS")) std::ofstream(FACTS) << now.str();
  std::ifstream in(FACTS);
  ASSERT_TRUE(in) << FACTS;
  std::stringstream recorded;
  recorded << in.rdbuf();
  // Line by line, so that a failure names the parameter.
  std::istringstream a(now.str()), b(recorded.str());
  std::string got, want;
  size_t line = 0;
  while (std::getline(b, want)) {
    ++line;
    ASSERT_TRUE(std::getline(a, got)) << "missing line " << line << ": " << want;
    ASSERT_EQ(got, want) << "line " << line;
  }
  EXPECT_FALSE(std::getline(a, got)) << "extra line: " << got;
}

}  // namespace
