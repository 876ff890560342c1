/*
 * Draws the card shown in place of a missing kit, working only from the Missing record passed in
 * on each call. Its stage picks one of three layouts: failed with Retry and Browse kits,
 * unavailable with Browse kits alone, and otherwise a progress well. missing_texts,
 * missing_progress and missing_size derive the wording and numbers without drawing anything. The
 * buttons only send a command or set a flag in the panel state, so the card changes when a later
 * record arrives with another stage.
 */
#include "tonnell/missing_card.h"

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba CARD = rgb(0x10, 0x12, 0x15);
constexpr theme::Rgba STROKE = rgb(0x1E, 0x21, 0x26);
constexpr theme::Rgba WELL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba PRIMARY = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba SECONDARY = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr uint8_t PRIMARY_STYLE = 0, SECONDARY_STYLE = 1;

// Waiting, downloading and any stage not listed here read "Getting".
std::string_view verb(std::string_view stage) {
  if (stage == "verifying") return "Checking";
  if (stage == "unpacking") return "Unpacking";
  if (stage == "done") return "Loading";
  return "Getting";
}

// Only in these stages do the byte counts drive the progress well.
bool counting(std::string_view stage) { return stage == "waiting" || stage == "downloading"; }

// Counts 1048576 bytes to the megabyte and shows no decimals: 3145728 bytes give "3".
std::string megabytes(uint64_t bytes) { return kit::fixed(static_cast<double>(bytes) / 1048576.0, 0); }

}  // namespace

// The two end stages are handled first, as the verb form fits only a running installation. A
// failure without an error text leaves the line empty, and the card then skips drawing it.
MissingTexts missing_texts(const dsp::tonnell::Missing& m) {
  if (m.stage == "unavailable")
    return {m.name + " isn't installed on this computer.",
            "It isn't in the kit library either. Pick another kit; your pad settings stay."};
  if (m.stage == "failed")
    return {m.starter ? "Couldn't download the starter kit. Check your connection."
                      : "Couldn't download " + m.name + ". Check your connection.",
            m.error.value_or("")};
  return {std::string(verb(m.stage)) + " " + m.name + "\u2026",
          m.starter ? "Your first drum kit is downloading. It plays as soon as it lands."
                    : "This project's kit is downloading. It loads by itself when it lands."};
}

// Stages after the download show a full well. An unknown total gives 0 rather than a division by
// zero, and the cap holds if more bytes arrive than announced: 3 of 12 MB gives 0.25, 13 of 12
// gives 1.
float missing_progress(const dsp::tonnell::Missing& m) {
  if (!counting(m.stage)) return 1.0f;
  if (m.total == 0) return 0.0f;
  return std::min(static_cast<float>(static_cast<double>(m.bytes) / static_cast<double>(m.total)), 1.0f);
}

// A known total takes precedence, so nothing received of 12 MB reads "0 / 12 MB", not "starting".
std::string missing_size(uint64_t done, uint64_t total) {
  if (total > 0) return megabytes(done) + " / " + megabytes(total) + " MB";
  if (done > 0) return megabytes(done) + " MB";
  return "starting";
}

void missing_card(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& body, float width,
                  const dsp::tonnell::Missing& m) {
  ImDrawList* p = ui.painter;
  kit::fill(p, body, 4, WELL);
  // Keeps 20 points free on each side until the card reaches 460: a width of 400 gives 360.
  const float w = std::min(width - 40, 460.0f), h = 132;
  const ImVec2 c = body.GetCenter();
  const ImRect card(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
  kit::fill(p, card, 5, CARD);
  kit::stroke_inside(p, card, 5, 1, STROKE);
  const float L = card.Min.x + 18, R = card.Max.x - 18, T = card.Min.y + 16, B = card.Max.y - 16;
  const MissingTexts t = missing_texts(m);
  const widgets::Anchor left{Align::Start, Align::Centre};
  // Any stage other than the two end ones counts as running, including names not known here.
  const bool busy = m.stage != "unavailable" && m.stage != "failed";
  widgets::text(ui.cx, p, ImVec2(L, T + 10), left, t.title, busy ? 13 : 12.5f, PRIMARY);
  if (m.stage == "failed") {
    // The error text can be any length, so it is clipped to the card's inner width.
    if (!t.line.empty()) widgets::text_clipped(ui.cx, p, ImRect(L, T + 26, R, T + 42), t.line, DIM, 10.5f);
    const ImRect retry(L, B - 30, L + 96, B - 2);
    if (kit::button_at(ui, retry, "tn_retry", "Retry", kit::NO_ICON, PRIMARY_STYLE, true).clicked)
      host.command("tonnell_pack_install", json::Value{{"id", m.id}, {"wait", false}});
    const ImRect browse(retry.Max.x + 8, B - 30, retry.Max.x + 120, B - 2);
    if (kit::button_at(ui, browse, "tn_browse", "Browse kits", kit::NO_ICON, SECONDARY_STYLE, true).clicked)
      st.browser_open = true;
    // Both button layouts return before the repaint request, since nothing on them moves by
    // itself.
    return;
  }
  widgets::text(ui.cx, p, ImVec2(L, T + 30), left, t.line, 11, SECONDARY);
  if (!busy) {
    const ImRect browse(L, B - 30, L + 112, B - 2);
    if (kit::button_at(ui, browse, "tn_browse2", "Browse kits", kit::NO_ICON, PRIMARY_STYLE, true).clicked)
      st.browser_open = true;
    return;
  }
  // Progress arrives without any user input, so each drawing asks for the next one to keep the
  // well moving.
  ui.cx.request_repaint();
  const ImRect well(L, B - 26, R, B - 18);
  kit::fill(p, well, 4, WELL);
  const float share = missing_progress(m);
  // At the full card width the well is 460 - 36 = 424 points, so a share of 0.25 fills 106. A
  // share of 0 draws no fill at all.
  if (share > 0) kit::fill(p, ImRect(well.Min, ImVec2(L + (R - L) * share, well.Max.y)), 4, AMBER);
  widgets::num(ui.cx, p, ImVec2(R, B - 4), {Align::End, Align::Centre}, missing_size(m.bytes, m.total), 9.5f, DIM);
}

}  // namespace plenvor::panels::tonnell
