/*
 * Reads and writes the shape of a network and derives two sizes from it: the receptive field and
 * the number of weights. Parsing sets no upper limits, so callers must bound the numbers before
 * relying on the arithmetic, as Model::unpack does.
 */
#include "tovrin/neural/net.h"

#include "tovrin/fields.h"

namespace plenvor::tovrin::neural::net {

using json::Value;

std::optional<uint64_t> Arch::receptive() const {
  if (kind != Kind::tcn) return std::nullopt;
  uint64_t sum = 0;
  for (uint64_t d : dilations) sum += d;
  // The zero case keeps the unsigned kernel - 1 from wrapping. Kernel 3 with dilations 1, 2 and 4
  // gives 1 + 2 x 7 = 15.
  return kernel == 0 ? 1 : 1 + (kernel - 1) * sum;
}

// Fixes where the cabinet taps begin in the stored weights, so a changed formula would make
// existing weights fail the length check. With width 8 and one input, a gru needs 8 x (3 + 24 + 5)
// + 1 = 257 floats; a tcn with kernel 3 and two layers needs 8 x (1 + 2 x 26 + 1) + 1 = 433.
uint64_t Arch::network_count() const {
  const uint64_t w = width, i = inputs, k = kernel, l = dilations.size();
  if (kind == Kind::gru) return w * (3 * i + 3 * w + 5) + 1;
  return w * (i + l * (w * k + 2) + 1) + 1;
}

Value arch_json(const Arch& a) {
  Value o = Value::object();
  o["kind"] = a.kind == Kind::gru ? "gru" : "tcn";
  o["inputs"] = a.inputs;
  o["width"] = a.width;
  // Written for a gru as well, so that an Arch compares equal after being read back.
  o["kernel"] = a.kernel;
  o["dilations"] = a.dilations;
  return o;
}

namespace {

Result<Kind> kind_of(const Value& v, std::string_view key) {
  auto word = fields::text(v, key);
  if (!word) return word.error();
  if (*word == "tcn") return Kind::tcn;
  if (*word == "gru") return Kind::gru;
  return Error{"unknown variant `" + *word + "`, expected `tcn` or `gru`"};
}

Result<uint64_t> count(const Value& v, std::string_view key) { return fields::whole(v, key, UINT64_MAX); }
Result<std::vector<uint64_t>> counts(const Value& v, std::string_view key) {
  return fields::wholes(v, key, UINT64_MAX);
}

// The array form: the values in written order, the optional ones at the end.
Result<Arch> arch_from_array(const Value& v) {
  if (v.size() < 3 || v.size() > 5) return Error{"invalid length " + std::to_string(v.size()) + ", expected struct Arch"};
  Arch a;
  auto kind = kind_of(v[0], "kind");
  auto inputs = count(v[1], "inputs");
  auto width = count(v[2], "width");
  // Errors are returned in written order, so a bad kind is reported ahead of a bad width.
  if (!kind) return kind.error();
  if (!inputs) return inputs.error();
  if (!width) return width.error();
  a.kind = *kind;
  a.inputs = *inputs;
  a.width = *width;
  if (v.size() > 3) {
    auto kernel = count(v[3], "kernel");
    if (!kernel) return kernel.error();
    a.kernel = *kernel;
  }
  if (v.size() > 4) {
    auto dilations = counts(v[4], "dilations");
    if (!dilations) return dilations.error();
    a.dilations = std::move(*dilations);
  }
  return a;
}

}  // namespace

Result<Arch> arch_from_json(const Value& v) {
  if (v.is_array()) return arch_from_array(v);
  if (!v.is_object()) return fields::wrong_type(v, "struct Arch");
  Arch a;
  Error failed;
  fields::Reader in{v, &failed};
  in.field("kind", true, a.kind, kind_of);
  in.field("inputs", true, a.inputs, count);
  in.field("width", true, a.width, count);
  in.field("kernel", false, a.kernel, count);
  in.field("dilations", false, a.dilations, counts);
  if (!in.ok()) return failed;
  return a;
}

}  // namespace plenvor::tovrin::neural::net
