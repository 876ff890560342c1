#include "json/error.h"

namespace plenvor::json {

std::string Error::message() const {
  return what + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

}  // namespace plenvor::json
