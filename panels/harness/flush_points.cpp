/*
 * Splits a frame's commands into pieces by adding callback commands that call glFlush, and later
 * takes them out again. Between place and restore the member buffers hold the lists' own commands,
 * so both calls need the same draw data.
 */
#include "harness/flush_points.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>

namespace plenvor::panels::harness {
namespace {

void flush(const ImDrawList*, const ImDrawCmd*) { glFlush(); }

}  // namespace

void FlushPoints::place(ImDrawData& data) {
  unsigned total = 0;
  for (int n = 0; n < data.CmdListsCount; ++n)
    for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) total += cmd.ElemCount;
  // Rounded up so that at most PIECES pieces come out: 40000 indices give pieces of 10000, while
  // 10000 indices give 4000, since a quarter would fall below MIN_INDICES.
  const unsigned piece = std::max(MIN_INDICES, (total + PIECES - 1) / PIECES);
  if (total <= piece) return;
  if (cmds_.size() < static_cast<size_t>(data.CmdListsCount)) cmds_.resize(data.CmdListsCount);
  unsigned since = 0;  // indices since the last flush, across lists
  for (int n = 0; n < data.CmdListsCount; ++n) {
    ImVector<ImDrawCmd>& out = cmds_[n];
    out.resize(0);
    for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
      out.push_back(cmd);
      since += cmd.ElemCount;
      if (since < piece || cmd.UserCallback) continue;
      ImDrawCmd call = cmd;
      call.ElemCount = 0;
      call.UserCallback = flush;
      call.UserCallbackData = nullptr;
      out.push_back(call);
      since = 0;
    }
    data.CmdLists[n]->CmdBuffer.swap(out);
  }
  swapped_ = true;
}

void FlushPoints::restore(ImDrawData& data) {
  if (!swapped_) return;
  for (int n = 0; n < data.CmdListsCount; ++n) data.CmdLists[n]->CmdBuffer.swap(cmds_[n]);
  swapped_ = false;
}

}  // namespace plenvor::panels::harness
