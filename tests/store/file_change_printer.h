#pragma once
// How a FileChange shows in a failed assertion: its reason's number and its words.

#include <ostream>

#include "store/file_change.h"

namespace brellan {

inline void PrintTo(const FileChange& change, std::ostream* out) {
  *out << "FileChange{reason " << static_cast<int>(change.reason) << ", \"" << describe(change) << "\"}";
}

}  // namespace brellan
