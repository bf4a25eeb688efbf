#pragma once
// Limits on the JSON text of the shared files. Anything beyond them fails to decode.

#include <cstddef>

namespace brellan {

// Longest text accepted, in bytes (16 MiB; a snapshot of 10,000 sessions is about 3 MB).
inline constexpr std::size_t maxJSONDocumentBytes = 16u * 1024u * 1024u;

// Deepest nesting of arrays and objects accepted; the top-level object is depth 1.
inline constexpr std::size_t maxJSONNestingDepth = 64;

}  // namespace brellan
