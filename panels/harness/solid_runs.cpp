/*
 * Cuts the font-textured draw commands into runs, so that large untextured areas are drawn by a
 * shader without a texture lookup, and large opaque ones without blending as well. `split` swaps
 * the rewritten commands into the lists, the callbacks around a run call `begin_run` and `end_run`
 * while the lists are drawn, and `restore` puts the originals back. The shader program is made at
 * the first such run, when the ordinary program is current and can be asked for its attribute
 * places. If that fails, the runs are drawn the ordinary way.
 */
#include "harness/solid_runs.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

namespace plenvor::panels::harness {
namespace {

enum Kind { TEXTURED = 0, PLAIN = 1, OPAQUE = 2 };

// The vertex stage of Dear ImGui's OpenGL3 renderer, so that both place every vertex alike.
constexpr const char* VERTEX = R"(#version 330 core
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 UV;
in vec4 Color;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main()
{
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy,0,1);
}
)";

constexpr const char* FRAGMENT = R"(#version 330 core
in vec4 Frag_Color;
out vec4 Out_Color;
void main()
{
    Out_Color = Frag_Color;
}
)";

SolidRuns* owner(const ImDrawCmd* cmd) { return static_cast<SolidRuns*>(cmd->UserCallbackData); }
void begin_plain(const ImDrawList*, const ImDrawCmd* cmd) { owner(cmd)->begin_run(false); }
void begin_opaque(const ImDrawList*, const ImDrawCmd* cmd) { owner(cmd)->begin_run(true); }
void end_plain(const ImDrawList*, const ImDrawCmd* cmd) { owner(cmd)->end_run(false); }
void end_opaque(const ImDrawList*, const ImDrawCmd* cmd) { owner(cmd)->end_run(true); }

// A triangle counts as untextured only if all three corners sit exactly on `white`. ANDing the
// colours keeps full alpha only when every corner has it: alphas FF, FF and 80 give 80, so the
// triangle is PLAIN and still blended.
int kind_of(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, ImVec2 white) {
  const auto on_white = [white](const ImDrawVert& v) { return v.uv.x == white.x && v.uv.y == white.y; };
  if (!on_white(a) || !on_white(b) || !on_white(c)) return TEXTURED;
  return (a.col & b.col & c.col & IM_COL32_A_MASK) == IM_COL32_A_MASK ? OPAQUE : PLAIN;
}

// Answers 0 when the source does not compile, with the shader object already deleted.
unsigned compile(GLenum type, const char* source) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) glDeleteShader(s);
  return ok ? s : 0;
}

}  // namespace

void SolidRuns::split(ImDrawData& data, ImTextureID font, ImVec2 white) {
  // Once making the program has failed, the commands are left as they came.
  if (failed_) return;
  if (cmds_.size() < static_cast<size_t>(data.CmdListsCount)) cmds_.resize(data.CmdListsCount);
  // Turns areas in GUI units into pixels: at a framebuffer scale of 2 x 2, an area of 100 covers
  // 400 pixels.
  const float scale = data.FramebufferScale.x * data.FramebufferScale.y;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    ImDrawList& list = *data.CmdLists[n];
    ImVector<ImDrawCmd>& out = cmds_[n];
    out.resize(0);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // Callbacks and commands with another texture pass through unchanged and in their place, as
      // drawing order decides what covers what.
      if (cmd.UserCallback || cmd.TextureId != font) {
        out.push_back(cmd);
      } else {
        split_cmd(list, cmd, out, white, scale);
      }
    }
    list.CmdBuffer.swap(out);
  }
  swapped_ = true;
}

void SolidRuns::split_cmd(const ImDrawList& list, const ImDrawCmd& cmd, ImVector<ImDrawCmd>& out, ImVec2 white,
                          float scale) {
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  // Each stretch of like triangles in turn: an opaque stretch of a tile or more is drawn opaque; the
  // plain stretches between (with small opaque ones) draw as one plain run when large enough.
  unsigned open = 0;  // where the open plain run begins; everything before it is pushed
  float open_area = 0;
  // Ends the open run at index `at`; below the minimum area, switching programs is not worth it
  // and the run stays textured.
  const auto close = [&](unsigned at) {
    push_run(out, cmd, open, at, open_area * scale >= PLAIN_MIN_AREA ? PLAIN : TEXTURED);
    open = at, open_area = 0;
  };
  for (unsigned t = 0; t + 2 < cmd.ElemCount;) {
    const int kind = kind_of(vtx[idx[t]], vtx[idx[t + 1]], vtx[idx[t + 2]], white);
    unsigned end = t;
    float area = 0;
    for (; end + 2 < cmd.ElemCount && kind_of(vtx[idx[end]], vtx[idx[end + 1]], vtx[idx[end + 2]], white) == kind;
         end += 3) {
      const ImVec2 a = vtx[idx[end]].pos, b = vtx[idx[end + 1]].pos, c = vtx[idx[end + 2]].pos;
      // Half the cross product of two edges, whichever way the triangle winds: (0,0), (10,0),
      // (0,10) gives 50.
      area += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    // Example: text at indices 0 to 30, a tiny opaque box to 36, text to 60. The box only adds to
    // `open_area`; at 36 `close` pushes 30 to 36 as textured, `push_run` joins it to the text
    // before, and the text after joins too, leaving one command.
    if (kind == TEXTURED || (kind == OPAQUE && area * scale >= OPAQUE_MIN_AREA)) {
      close(t);
      push_run(out, cmd, t, end, kind);
      open = end;
    } else {
      open_area += area;
    }
    t = end;
  }
  close(cmd.ElemCount);
}

// Indices [from, to) of the command, drawn as `kind` says.
void SolidRuns::push_run(ImVector<ImDrawCmd>& out, const ImDrawCmd& cmd, unsigned from, unsigned to, int kind) {
  // `close` often ends a run where it began, for instance when a command starts with text.
  if (to <= from) return;
  ImDrawCmd part = cmd;
  part.IdxOffset = cmd.IdxOffset + from;
  part.ElemCount = to - from;
  // Textured parts follow each other as one command, as they came.
  ImDrawCmd* last = out.Size ? &out.back() : nullptr;
  // Joining is right only if the indices follow on directly and texture, vertex offset and clip
  // rectangle are the same, since a command has one of each.
  if (kind == TEXTURED && last && !last->UserCallback && last->IdxOffset + last->ElemCount == part.IdxOffset &&
      last->TextureId == part.TextureId && last->VtxOffset == part.VtxOffset &&
      std::memcmp(&last->ClipRect, &part.ClipRect, sizeof(ImVec4)) == 0) {
    last->ElemCount += part.ElemCount;
    return;
  }
  if (kind == TEXTURED) {
    out.push_back(part);
    return;
  }
  ImDrawCmd call = cmd;
  call.ElemCount = 0;
  // The callbacks find this object through the command, so it must stay where it is until the
  // lists are drawn.
  call.UserCallbackData = this;
  call.UserCallback = kind == OPAQUE ? begin_opaque : begin_plain;
  out.push_back(call);
  out.push_back(part);
  call.UserCallback = kind == OPAQUE ? end_opaque : end_plain;
  out.push_back(call);
}

void SolidRuns::restore(ImDrawData& data) {
  if (!swapped_) return;
  for (int n = 0; n < data.CmdListsCount; ++n) data.CmdLists[n]->CmdBuffer.swap(cmds_[n]);
  swapped_ = false;
}

void SolidRuns::begin_run(bool opaque) {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  // Without a program nothing has been changed yet, so the run goes on with the ordinary shader
  // and blending.
  if (!program_ && !make_program(static_cast<unsigned>(current))) return;
  if (static_cast<unsigned>(current) != program_) ordinary_ = static_cast<unsigned>(current);
  float proj[16];
  // Uniforms belong to a program, so the projection is copied over for each run; it may differ
  // from the one last used.
  glGetUniformfv(ordinary_, glGetUniformLocation(ordinary_, "ProjMtx"), proj);
  glUseProgram(program_);
  glUniformMatrix4fv(proj_, 1, GL_FALSE, proj);
  if (opaque) glDisable(GL_BLEND);
}

void SolidRuns::end_run(bool opaque) {
  // Matches the early return in `begin_run`, where no state was switched.
  if (!program_) return;
  glUseProgram(ordinary_);
  if (opaque) glEnable(GL_BLEND);
}

bool SolidRuns::make_program(unsigned like) {
  // Being set first, this covers the failing paths below, and `split` then stops making runs.
  failed_ = true;  // until it is made
  const unsigned vs = compile(GL_VERTEX_SHADER, VERTEX), fs = compile(GL_FRAGMENT_SHADER, FRAGMENT);
  if (vs && fs) {
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // The vertex arrays are set up for the ordinary shader's attribute places.
    for (const char* name : {"Position", "UV", "Color"}) {
      const GLint at = glGetAttribLocation(like, name);
      if (at >= 0) glBindAttribLocation(program_, static_cast<GLuint>(at), name);
    }
    glLinkProgram(program_);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) glDeleteProgram(program_), program_ = 0;
  }
  // The linked program no longer needs these handles; OpenGL keeps an attached shader until its
  // program is deleted.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!program_) return false;
  proj_ = glGetUniformLocation(program_, "ProjMtx");
  failed_ = false;
  return true;
}

// Needs the OpenGL context current. With `program_` back at 0, a later run makes a new program.
void SolidRuns::release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

}  // namespace plenvor::panels::harness
