/*
 * Carries one kit-making job from picked file to outcome, keeping its latest status as a JSON
 * value in st.extract_job. The start step stores a placeholder shaped like a status reply, so
 * polling and drawing work before the first real answer arrives. Each status reply then replaces
 * that value, or ends the job and posts its outcome. Polling and the header share one test for a
 * running job, so clearing the value both stops the requests and brings back the link.
 */
#include "tonnell/song_job.h"

#include <algorithm>
#include <filesystem>

#include "host/link.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "text/utf8.h"
#include "tonnell/paint.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba CARD = rgb(0x10, 0x12, 0x15);
constexpr theme::Rgba STROKE = rgb(0x1E, 0x21, 0x26);
constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba SECONDARY = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba PRIMARY = rgb(0xD9, 0xDC, 0xE1);

// The entry `key` of an object, or null.
const json::Value& at(const json::Value& v, std::string_view key) {
  // Non-objects and missing keys share this one null, which outlives each call, so lookups can be
  // nested: a reply without "job" still yields null for "finished". Otherwise the result points
  // into v and is valid only as long as v is.
  static const json::Value NONE;
  if (!v.is_object()) return NONE;
  const auto it = v.find(key);
  return it == v.end() ? NONE : *it;
}

std::string text_of(const json::Value& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

std::string stem_of(const std::string& path) {
  return text::lossy_utf8(std::filesystem::path(path).stem().string());
}

void start(host::PanelHost& host, TonnellState& st, std::string_view track, const std::string& path, double now) {
  // "finished" is false from the outset, which makes job_running true and puts the Stop box on
  // screen at once.
  st.extract_job = json::Value{
      {"job", {{"finished", false}, {"stage", "starting"}, {"progress", 0.0}, {"source", stem_of(path)}}}};
  // Counts as a poll, so a job started at 10.00 s gets its first status request on the first frame
  // after 10.35 s.
  st.extract_polled_at = now;
  host.request("tn_extract", "tonnell_extract",
               json::Value{{"file", path}, {"track", std::string(track)}, {"wait", false}, {"hits", "auto"}});
}

// The job passed in must not lie inside st.extract_job, which is reset first; job_replies hands
// over a reference into its own reply. Only an outcome without an error string drops st.kits and
// closes the browser.
void finished(host::PanelHost& host, TonnellState& st, const json::Value& job) {
  st.extract_job.reset();
  const json::Value& error = at(job, "error");
  if (!error.is_string()) {
    st.kits.reset();
    st.browser_open = false;
    host.status(job_made_text(job), false);
  } else if (error.get<std::string>() == "cancelled") {
    host.status("Kit making stopped", false);
  } else {
    host.status(error.get<std::string>(), true);
  }
}

}  // namespace

bool job_running(const std::optional<json::Value>& job) {
  if (!job) return false;
  const json::Value& f = at(at(*job, "job"), "finished");
  return f.is_boolean() && !f.get<bool>();
}

std::string job_made_text(const json::Value& job) {
  const json::Value& name = at(job, "name");
  const json::Value& pads = at(at(job, "kit"), "pads");
  const size_t n = pads.is_array() ? pads.size() : 0;
  size_t k = 0;
  if (pads.is_array())
    for (const json::Value& pad : pads)
      if (at(pad, "plays") == "one") ++k;
  std::string phrase;
  // Pads whose "plays" is not "one" count as cycling. With 8 pads, 3 of them "one", the text ends
  // "3 play one hit, 5 cycle"; with no pads this first case wins.
  if (k == 0) phrase = "each cycles its hits";
  else if (k == n) phrase = "each plays its best hit";
  else phrase = std::to_string(k) + " play one hit, " + std::to_string(n - k) + " cycle";
  return "Made " + (name.is_string() ? name.get<std::string>() : std::string("the kit")) + ": " + std::to_string(n) +
         " pads, " + phrase;
}

void job_replies(host::PanelHost& host, TonnellState& st, std::string_view track, double now) {
  // A pick that failed or gave no string starts nothing and shows no message.
  if (auto r = host.reply("tn_pick_extract"); r && r->ok() && r->value().is_string())
    start(host, st, track, r->value().get<std::string>(), now);
  // Success needs no handling, since the placeholder stands until a status reply replaces it.
  if (auto r = host.reply("tn_extract"); r && !r->ok()) {
    st.extract_job.reset();
    host.status(r->error().message, true);
  }
  if (auto r = host.reply("tn_extract_status")) {
    // Cleared before the error check, or a failed status request would block polling for the next
    // job too.
    st.extract_polling = false;
    if (!r->ok()) {
      st.extract_job.reset();
      host.status(r->error().message, true);
      return;
    }
    // Both references point into the reply, so the move into st.extract_job has to come after
    // their last use.
    const json::Value& job = at(r->value(), "job");
    const json::Value& done = at(job, "finished");
    if (done.is_boolean() && done.get<bool>()) finished(host, st, job);
    else st.extract_job = std::move(r->value());
  }
}

void job_poll(host::PanelHost& host, ui::Ui& ui, TonnellState& st, double now) {
  if (!job_running(st.extract_job)) return;
  // Keeps frames coming while the job runs, so the interval can elapse and replies are collected
  // without user input.
  ui.cx.request_repaint();
  if (st.extract_polling || now - st.extract_polled_at <= JOB_POLL_INTERVAL) return;
  st.extract_polling = true;
  st.extract_polled_at = now;
  host.request("tn_extract_status", "tonnell_extract_status", json::Value::object());
}

float job_header(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, float right, float top) {
  ImDrawList* p = ui.painter;
  const float mid = top + 23;
  if (!job_running(st.extract_job)) {
    const ImRect link = host::link(ui, {Align::End, Align::Centre}, "Kits from songs", COMPANION_PAGE, "tn_extract",
                                   ImVec2(right, mid), SECONDARY, PRIMARY);
    mark(p, ImRect(link.Min.x - 19, mid - 7, link.Min.x - 5, mid + 7), AMBER);
    return link.Min.x - 36;
  }
  const ImRect stop(right - 52, top + 12, right, top + 34);
  const ui::Response r = ui::interact(ui, stop, ui.make_id("tn_extract_cancel"), ui::CLICK);
  kit::tbtn_at(ui, stop, r, "Stop", false, AMBER);
  // Only sends the request; the box stays until job_replies clears the job.
  if (r.clicked) host.command("tonnell_extract_cancel", json::Value::object());
  const ImRect box(right - 282, top + 12, right - 60, top + 34);
  kit::fill(p, box, 3, CARD);
  kit::stroke_inside(p, box, 3, 1, STROKE);
  mark(p, ImRect(box.Min.x + 5, mid - 7, box.Min.x + 19, mid + 7), AMBER);
  const json::Value& job = at(*st.extract_job, "job");
  widgets::text_clipped(ui.cx, p, ImRect(box.Min.x + 24, box.Min.y, box.Max.x - 6, box.Max.y - 3),
                        text_of(at(job, "source")) + ": " + text_of(at(job, "stage")), SECONDARY, 10.5f);
  const json::Value& progress = at(job, "progress");
  const float share = progress.is_number() ? std::clamp(progress.get<float>(), 0.0f, 1.0f) : 0.0f;
  // The track is 192 wide inside the 222 wide box, so a progress of 0.25 fills 48 of it.
  const float x0 = box.Min.x + 24, length = box.GetWidth() - 30, y1 = box.Max.y - 4;
  p->AddRectFilled(ImVec2(x0, y1 - 1.5f), ImVec2(x0 + length, y1), theme::to_im(STROKE));
  if (share > 0) p->AddRectFilled(ImVec2(x0, y1 - 1.5f), ImVec2(x0 + length * share, y1), theme::to_im(AMBER));
  return box.Min.x - 14;
}

}  // namespace plenvor::panels::tonnell
