#include "model/new_id.h"

#include <random>

namespace plenvor::model {
namespace {

constexpr std::string_view ALPHABET = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr int LENGTH = 6;

// A small random source per thread, seeded from the operating system at its first use.
std::mt19937& random_source() {
  thread_local std::mt19937 source{std::random_device{}()};
  return source;
}

}  // namespace

std::string new_id(std::string_view prefix) {
  std::uniform_int_distribution<size_t> pick(0, ALPHABET.size() - 1);
  std::string id(prefix);
  id += '_';
  for (int i = 0; i < LENGTH; ++i) id += ALPHABET[pick(random_source())];
  return id;
}

}  // namespace plenvor::model
