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

}  // namespace plenvor::panels::kavra
