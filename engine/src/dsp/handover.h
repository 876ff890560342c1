// Handing a heavy object built off the audio thread (chord tables, and later kits, instruments,
// slicer sources, wavetables) to a processor, and getting it back to the main thread to be freed.
// This is the one way to do it:
//
//   main thread   box = hand_over(std::make_unique<Kit>(...));   the box the boundary carries
//                 instance.send_prebuilt(box);                    onto the prebuilt ring
//   audio thread  the boundary offers the box to install_prebuilt; the processor either keeps the
//                 object (Kept<T>::take, which leaves the object it replaces in the box) or copies
//                 what it needs out of handed<T>(box)
//                 the box always goes back on the return path (the returned ring, or a small
//                 store while that ring is full), whatever the processor answered
//   main thread   the returned box is freed with whatever it holds
//
// So the audio thread never frees: an object it replaces leaves in the box that brought its
// successor, and the object a processor keeps at the end is freed with the processor, which is
// itself always destroyed on the main thread.
#pragma once

#include <memory>
#include <utility>

#include "dsp/processor.h"

namespace plenvor::dsp {

// The box of an object of type T.
template <class T>
using Handed = PrebuiltOf<std::unique_ptr<T>>;

// [main-thread] Puts an object in a box for the prebuilt ring.
template <class T>
std::unique_ptr<Prebuilt> hand_over(std::unique_ptr<T> object) {
  return std::make_unique<Handed<T>>(std::move(object));
}

// [audio-thread] The object a box carries when it carries a T, else null (an empty box too).
template <class T>
T* handed(Prebuilt& box) {
  auto* typed = dynamic_cast<Handed<T>*>(&box);
  return typed ? typed->value.get() : nullptr;
}

// An object a processor keeps while it plays it.
template <class T>
class Kept {
 public:
  // [audio-thread] Takes the object of a box that carries a T, leaving the object kept until now
  // (or nothing) in the box for the trip back; answers whether it took one. Allocates and frees
  // nothing.
  bool take(Prebuilt& box) {
    auto* typed = dynamic_cast<Handed<T>*>(&box);
    if (!typed || !typed->value) return false;
    object_.swap(typed->value);
    return true;
  }

  T* get() { return object_.get(); }
  const T* get() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  std::unique_ptr<T> object_;
};

}  // namespace plenvor::dsp
