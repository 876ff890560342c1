// The sections still to come: each shows an empty card with its name until it is built.
#include "kavra/kit.h"
#include "kavra/sections.h"

namespace plenvor::panels::kavra {

namespace {

void pending_card(ui::Ui& ui, const ImRect& rect, std::string_view name) { card(ui, rect, name, AMBER); }

}  // namespace

void kavra_full(host::PanelHost& host, ui::Ui& ui, const ImRect& body, const model::Plugin& snapshot,
                KavraUi& state, const dsp::FxTap* tap, bool live) {
  const float w = body.GetWidth(), h = body.GetHeight();
  const ImRect top(body.Min.x, body.Min.y, body.Max.x, body.Min.y + 0.56f * h);
  const float wo = 0.3f * w;
  sf_oscillators(host, ui, ImRect(top.Min.x, top.Min.y, top.Min.x + wo, top.Max.y), snapshot, tap, live);
  sf_filter(host, ui, ImRect(top.Min.x + wo + 8, top.Min.y, top.Max.x, top.Max.y), snapshot, state, tap, live,
            true);
  const ImRect low(body.Min.x, top.Max.y + 8, body.Max.x, body.Max.y);
  sf_envelopes(host, ui, ImRect(low.Min.x, low.Min.y, low.Min.x + 0.4f * w, low.Max.y), snapshot, tap);
  sf_pattern(host, ui, ImRect(low.Min.x + 0.4f * w + 8, low.Min.y, low.Max.x, low.Max.y), snapshot, state,
             tap);
}

void kavra_browser(host::PanelHost&, ui::Ui& ui, const ImRect& body, std::string_view, KavraUi&,
                   std::string_view) {
  pending_card(ui, body, "PRESETS");
}

void sf_pattern(host::PanelHost&, ui::Ui& ui, const ImRect& rect, const model::Plugin&, KavraUi&,
                const dsp::FxTap*) {
  pending_card(ui, rect, "PATTERN");
}

void sf_envelopes(host::PanelHost&, ui::Ui& ui, const ImRect& rect, const model::Plugin&, const dsp::FxTap*) {
  pending_card(ui, rect, "ENVELOPES");
}

}  // namespace plenvor::panels::kavra
