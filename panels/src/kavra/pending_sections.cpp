// The sections still to come: each shows an empty card with its name until it is built.
#include "kavra/kit.h"
#include "kavra/sections.h"

namespace plenvor::panels::kavra {

namespace {

void pending_card(ui::Ui& ui, const ImRect& rect, std::string_view name) { card(ui, rect, name, AMBER); }

}  // namespace

void kavra_browser(host::PanelHost&, ui::Ui& ui, const ImRect& body, std::string_view, KavraUi&,
                   std::string_view) {
  pending_card(ui, body, "PRESETS");
}

void sf_pattern(host::PanelHost&, ui::Ui& ui, const ImRect& rect, const model::Plugin&, KavraUi&,
                const dsp::FxTap*) {
  pending_card(ui, rect, "PATTERN");
}

}  // namespace plenvor::panels::kavra
