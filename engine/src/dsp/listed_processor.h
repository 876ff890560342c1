// A processor whose settings all follow from its parameter list's values: a whole map and a single
// change by list position both land in the values it last used, and then one function derives the
// settings from them, so the two paths cannot differ and a change needs no look-up by name.
#pragma once

#include <cstdint>
#include <iterator>

#include "dsp/param_list.h"
#include "dsp/processor.h"

namespace plenvor::dsp {

// `Derived` declares `void apply_values()` (reading `values_`) and befriends this class.
template <class Derived, const auto& LIST>
class ListedProcessor : public Processor {
 public:
  void set_params(const ParamMap& params) override {
    values_.read(params);
    self().apply_values();
  }
  bool set_param_real(uint32_t index, double value) override {
    if (!values_.set(index, value)) return false;
    self().apply_values();
    return true;
  }

 protected:
  LastValues<std::size(LIST)> values_{LIST};

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace plenvor::dsp
