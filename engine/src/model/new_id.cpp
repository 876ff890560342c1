/*
 * Glues the prefix, an underscore and six random picks together; with 31 letters that is 31^6,
 * about 887 million, ids per prefix, and repeats are not checked for.
 */
#include "model/new_id.h"

#include <random>

#include "random/thread_source.h"

namespace plenvor::model {
namespace {

constexpr std::string_view ALPHABET = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr int LENGTH = 6;

}  // namespace

std::string new_id(std::string_view prefix) {
  std::uniform_int_distribution<size_t> pick(0, ALPHABET.size() - 1);
  std::string id(prefix);
  id += '_';
  for (int i = 0; i < LENGTH; ++i) id += ALPHABET[pick(random::thread_source())];
  return id;
}

}  // namespace plenvor::model
