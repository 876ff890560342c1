// The views still to come: each shows an empty card with its name until it is built.
#include "ulvo/style/paint.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

void pending_card(ui::Ui& ui, const ImRect& rect, std::string_view name) {
  style::section(ui.cx, ui.painter, rect, name, "", style::ACCENT);
}

void ulvo_synth(const ViewArgs& v) { pending_card(v.ui, v.rect, "SYNTH"); }
void ulvo_compact(const ViewArgs& v) { pending_card(v.ui, v.rect, "SYNTH"); }
void ulvo_fxrack(const ViewArgs& v) { pending_card(v.ui, v.rect, "FX"); }
void ulvo_env_card(const ViewArgs& v) { pending_card(v.ui, v.rect, "ENVELOPES"); }
void ulvo_lfo_card(const ViewArgs& v) { pending_card(v.ui, v.rect, "LFOS"); }
void ulvo_matrix(const ViewArgs& v) { pending_card(v.ui, v.rect, "MODULATION"); }
void ulvo_sources(const ViewArgs&, std::span<const uint32_t>) {}

}  // namespace plenvor::panels::ulvo
