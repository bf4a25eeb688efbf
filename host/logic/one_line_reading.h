#pragma once
// A text as it is read outside the widget's own drawing (a tooltip, assistive technology, a status bar):
// one line of a bounded number of characters. Those readers take a text whole, and a hostile file's
// texts can be megabytes long or a million lines tall.

#include <cstddef>
#include <string>

namespace brellan::host {

inline constexpr std::size_t maxReadCharacters = 1000;

// Tabs and line breaks become spaces; past maxReadCharacters characters the rest is cut, ending in "…".
std::string readAsOneLine(const std::string& text);

}  // namespace brellan::host
