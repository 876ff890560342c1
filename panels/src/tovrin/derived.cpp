/*
 * Condenses a plugin slot's saved rig into the record the views draw from, and words that record
 * for the player. Two checks, first on the revision and then on a hash of the text, stand before
 * the parsing. The explanation of what is playing depends on the record alone, with the capture,
 * the missing report, the learned amp and the limit lines considered in that order.
 */
#include "tovrin/derived.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "dsp/tovrin/voicing.h"
#include "hash/siphash.h"
#include "theme/text_format.h"
#include "tovrin/rig_record.h"
#include "ui/galley.h"

namespace plenvor::panels::tovrin {
namespace rig = ::plenvor::tovrin;

uint64_t state_hash(const std::optional<std::string>& text) {
  hash::SipHasher13 h;
  if (text) h.write(*text);
  h.write_u8(0xFF);
  return h.finish();
}

void derive(Derived& d, const model::Plugin& plugin, uint64_t revision) {
  if (d.ready && d.slot_id == plugin.id && d.revision == revision) return;
  // Stored before the hash check, so unchanged text is hashed once per revision; otherwise every
  // later frame at this revision would hash it again.
  d.revision = revision;
  const uint64_t hash = state_hash(plugin.state);
  // The slot is compared as well as the hash, because two slots can hold identical text and the
  // record must carry the right id.
  if (d.ready && d.slot_id == plugin.id && hash == d.state_hash) return;
  std::optional<rig::Rig> parsed =
      rig::parse_rig(plugin.state ? std::optional<std::string_view>(*plugin.state) : std::nullopt);
  const rig::Rig r = parsed ? std::move(*parsed) : rig::starter(rig::Instrument::guitar, "crunch");
  // Built from scratch and moved in at the end, so the capture fields are unset for a rig without
  // a capture instead of keeping the previous rig's.
  Derived next;
  next.slot_id = plugin.id;
  next.name = r.name;
  next.voicing_label = std::string(rig::find_voicing(r.instrument, r.voicing).name);
  next.cab_db = r.cab_db;
  next.report = r.report;
  if (r.nam) {
    // One value more than 0.01 from zero means a cabinet is on; a flat or empty curve reads as
    // none.
    next.capture_cab = std::any_of(r.cab_db.begin(), r.cab_db.end(), [](float v) { return std::fabs(v) > 0.01f; });
    next.capture_summary =
        r.nam->about() + ", " + (next.capture_cab ? "with Tovrin's cabinet after it" : "with no cabinet added");
    next.capture_file = r.nam->file;
  }
  next.revision = revision;
  next.state_hash = hash;
  next.ready = true;
  next.has_target = r.target.has_value();
  next.instrument = static_cast<uint8_t>(r.instrument);
  // The codes that playing and what_plays test: 1 for a solo learned amp, 0 for another learned
  // amp, 2 for none.
  next.learned = r.learned ? (r.learned->solo ? 1 : 0) : 2;
  d = std::move(next);
}

std::string whole(double v) {
  char buf[32];
  // With the default rounding mode 86.5 gives "86" and 87.5 gives "88".
  std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(v));
  return buf;
}

namespace {

// The limit sentences double as flags: playing recognises a reason by its opening words, so
// rewording them in the report would send it to a later case.
bool any_limit_starts(const rig::Report& report, std::string_view prefix) {
  return std::any_of(report.limits.begin(), report.limits.end(),
                     [&](const std::string& l) { return std::string_view(l).starts_with(prefix); });
}

std::string scores_sentence(const rig::Report& r) {
  // Both scores must be positive, or the sentence is left out. Callers then end in a space, which
  // what_plays trims.
  if (!(r.score_parametric > 0 && r.score_learned > 0)) return "";
  return "Quick match " + whole(r.score_parametric) + ", learned amp " + whole(r.score_learned) + ".";
}

}  // namespace

std::pair<std::string, std::string> playing(const Derived& d, std::string_view word) {
  if (d.capture_summary)
    return {"NAM capture",
            *d.capture_summary + ". Gain drives it harder or softer; the tone knobs and cabinet work around it."};
  if (!d.report)
    return {"A starting rig", d.voicing_label + " voicing with a generic cabinet. Nothing has been captured into it yet."};
  const rig::Report& r = *d.report;
  // Both learned cases return before the limit lines are looked at, so those lines only explain
  // why a quick match plays.
  if (d.learned == 0)
    return {"Learned amp, from the DI of the same take",
            "Learned by comparing your DI with the record directly: the closest a match gets. " + scores_sentence(r)};
  if (d.learned == 1)
    return {"Learned amp, read from the section by the trained model",
            "On real amps with a known answer it comes out closer than the quick match far more often than not, "
            "from clean to high gain, so it is what plays. It is not scored: A/B it against the record."};
  if (any_limit_starts(r, "A saturated tone"))
    return {"Quick match",
            "A saturated tone (crunch or more): here the fitted gain stages measure as close as the learned amp or "
            "closer, so the quick match plays, with its gain set from the learned reading. " +
                scores_sentence(r)};
  if (any_limit_starts(r, "Learning the amp did not") || any_limit_starts(r, "The learned amp did not"))
    return {"Quick match",
            "The learned amp did not come out closer on this section, so the quick match plays. " + scores_sentence(r)};
  if (any_limit_starts(r, "Too little of the"))
    return {"Quick match", "Too little of the " + std::string(word) + " in the section to learn the amp from."};
  if (r.learn == "off")
    return {"Quick match", "A fitted amp and cabinet. Learning the amp was switched off for this capture."};
  return {"Quick match", "A fitted amp and cabinet. The amp was not learned from this section."};
}

float advice_height(ui::Context& cx, std::string_view text, float width) {
  // Colour does not affect the size, so black will do. The 10.5 size must stay equal to the one
  // limits draws with, or its fit test goes wrong.
  theme::TextFormat f = theme::weighted(theme::rgb(0, 0, 0), 10.5f, 0);
  f.line_height = 10.5f * 1.42f;
  ui::Wrap wrap;
  wrap.width = std::max(width, 10.0f);
  return ui::layout(cx, text, f, wrap).size.y;
}

}  // namespace plenvor::panels::tovrin
