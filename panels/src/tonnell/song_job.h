// A kit being made from a song, shown in the drum-kit panel's header: the job is started by a
// picked file, followed through status requests (one outstanding at a time, one every 0.35 s at
// most) with a Stop button and a progress box, and its outcome goes to the status line. When no
// job runs the same place holds a link to the companion application's page. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "host/panel_host.h"
#include "json/value.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

inline constexpr const char* COMPANION_PAGE = "https://plenvor.audio/daw";
inline constexpr double JOB_POLL_INTERVAL = 0.35;

// Whether the job's "finished" is the JSON boolean false.
bool job_running(const std::optional<json::Value>& job);

// The status line for a finished job without an error: "Made {name}: {n} pads, {phrase}".
std::string job_made_text(const json::Value& job);

// Takes the job's replies ("tn_pick_extract", "tn_extract", "tn_extract_status").
void job_replies(host::PanelHost& host, TonnellState& st, std::string_view track, double now);
// Asks for the job's status when it is due.
void job_poll(host::PanelHost& host, ui::Ui& ui, TonnellState& st, double now);
// The job box with its Stop button, or the link, right-aligned at `right` on the header band from
// `top`; answers the header's next right edge.
float job_header(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, float right, float top);

}  // namespace plenvor::panels::tonnell
