#include "arranged/parts.h"

namespace tessivar {

Parts split_parts(const Performance& performance) {
  Parts parts;
  const auto& notes = performance.notes;
  parts.pitched.reserve(notes.size());
  for (std::uint32_t i = 0; i < notes.size(); ++i) {
    (notes[i].is_drum() ? parts.drums : parts.pitched).push_back(i);
  }
  return parts;
}

}  // namespace tessivar
