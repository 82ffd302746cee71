#pragma once

#include <stdexcept>

namespace tessivar {

// Every failure of the reader, the conversion and the writer: a message for the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tessivar
