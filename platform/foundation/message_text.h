#pragma once
// Outside input named in a message on stderr: one line, bounded, with nothing a terminal acts on.

#include <cstddef>
#include <string>
#include <string_view>

namespace brellan::foundation {

// The text in double quotes: printable UTF-8 as it is; `"` and `\` escaped with a backslash;
// control characters (C0, DEL, C1), line separators and direction marks as \n, \t, \r or \xNN / \u{NN}; bytes that are not UTF-8 as
// \xNN. Past `maxBytes` of input the rest is left out and "…" ends the quote.
std::string quotedForMessage(std::string_view text, std::size_t maxBytes = 200);

}  // namespace brellan::foundation
