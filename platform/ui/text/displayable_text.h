#pragma once
// Text that every stage can hand on: the dump writes it as JSON, the text engine shapes it.

#include "platform/ui/view/text_range.h"

#include <string>
#include <vector>

namespace brellan::ui {

// The text as the engine takes it: valid UTF-8, with NUL characters and invalid bytes replaced by U+FFFD
// (Pango would otherwise stop at a NUL or warn on stderr, and the JSON dump could not be written).
std::string displayableText(std::string text);
// The same for a text with ranges in it (isolated parts): each part is made displayable on its own and
// the ranges are moved to where their parts are in the result.
std::string displayableText(const std::string& text, std::vector<TextRange>& ranges);

}  // namespace brellan::ui
