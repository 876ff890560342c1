// Lines for the user from an instrument that has nothing to play: why (no kit, a missing folder,
// a manifest that does not read, a recording that is gone). The plug-in boundary makes one per
// instance and sends what it is told to the host's log; processors that can find themselves with
// nothing to play offer `TellsWhy` beside `Processor` to be given it.
//
// Any thread but the audio thread: `say` locks and allocates.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plenvor::dsp {

class Notices {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit Notices(Sink sink) : sink_(std::move(sink)) {}
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;

  // Passes the line on, unless it repeats the line said last (a state applied again says the
  // same thing again).
  void say(std::string_view line);
  // Forgets the last line, so that the next one is said even when it repeats it.
  void forget();
  // Drops the sink: lines said afterwards (by a loader outliving its instance) go nowhere.
  void close();

 private:
  std::mutex mutex_;
  Sink sink_;
  std::string last_;
};

using NoticesRef = std::shared_ptr<Notices>;

// What a processor that may have nothing to play offers beside `Processor`.
class TellsWhy {
 public:
  virtual ~TellsWhy() = default;
  // [main-thread, before set_state] Where to say why.
  virtual void set_notices(NoticesRef notices) = 0;
};

// Says `line` through `notices` when there are any.
inline void say(const NoticesRef& notices, std::string_view line) {
  if (notices) notices->say(line);
}

}  // namespace plenvor::dsp
