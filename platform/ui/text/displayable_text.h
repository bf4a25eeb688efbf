#pragma once
// Text that every stage can hand on: the dump writes it as JSON, the text engine shapes it.

#include <string>

namespace brellan::ui {

// The text as the engine takes it: valid UTF-8, with NUL characters and invalid bytes replaced by U+FFFD
// (Pango would otherwise stop at a NUL or warn on stderr, and the JSON dump could not be written).
std::string displayableText(std::string text);

}  // namespace brellan::ui
