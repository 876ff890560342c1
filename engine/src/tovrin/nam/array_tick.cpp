/*
 * Runs one sample through an array whose channel count and gating by_shape has turned into
 * template arguments. The layers update the same two register sets in order, and the outputs are
 * written only after the last layer.
 */
#include "tovrin/nam/array_tick.h"

#include <algorithm>

#include "tovrin/nam/array_layer.h"
#include "tovrin/nam/clones.h"
#include "tovrin/nam/product.h"

namespace plenvor::tovrin::nam {

namespace {

using namespace layer_lanes;

template <size_t C, bool G>
NAM_FMA_CLONES void array_tick(Array& a, uint64_t n, float x, const float* in, size_t m, const float* head_in,
                                float* head_out, float* out) {
  Rows<C> r, head;
  enter_array(a, in, m, head_in, r, head);
  const AnyAct act{a.activation};
  for (Layer& l : a.layers) layer<C, G>(view_of(l), act, n, x, r, head);
  leave_array(a, r, head, head_out, out);
}

}  // namespace

bool fixed_array_tick(Array& a, uint64_t n, float x, const float* in, size_t m, const float* head_in,
                      float* head_out, float* out) {
  return by_shape(a, [&]<size_t C, bool G>(std::integral_constant<size_t, C>, std::bool_constant<G>) {
    array_tick<C, G>(a, n, x, in, m, head_in, head_out, out);
  });
}

bool has_fixed_path(const Array& a) {
  // The callback is empty because just by_shape's answer, whether it knows the shape, is wanted.
  return by_shape(a, [](auto, auto) {});
}

}  // namespace plenvor::tovrin::nam
