/*
 * Converts between instruments and their words, with an exact reading for rig text and a lenient
 * one for command arguments.
 */
#include "tovrin/instrument.h"

#include <string>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::tovrin {

std::string_view instrument_word(Instrument instrument) {
  return instrument == Instrument::bass ? "bass" : "guitar";
}

std::optional<Instrument> instrument_from_word(std::string_view word) {
  if (word == "guitar") return Instrument::guitar;
  if (word == "bass") return Instrument::bass;
  return std::nullopt;
}

std::optional<Instrument> parse_instrument(std::string_view text) {
  // " Bass Guitar " becomes "bass guitar" and matches; spaces inside are kept, so a doubled one
  // does not.
  const std::string word = text::to_lower(text::trim(text));
  if (word == "gtr" || word == "guitar" || word == "electric guitar") return Instrument::guitar;
  if (word == "bass" || word == "bass guitar") return Instrument::bass;
  return std::nullopt;
}

}  // namespace plenvor::tovrin
