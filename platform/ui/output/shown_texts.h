#pragma once
// What a laid-out tree reads on the screen, beside the hit regions and the accessibility tree, for a host
// that must know when its picture next reads differently: every text in painting order as shown (the
// localized, formatted string, never the drawn lines), each with the date of its relative time when it
// is one (Text::relativeTo), from which the host learns when that wording changes.

#include <optional>
#include <string>
#include <vector>

namespace brellan::ui {

struct LaidOutNode;

struct ShownText {
  std::string text;
  std::optional<double> relativeTo;  // seconds from 2001-01-01; none for a text that does not run with the clock

  friend bool operator==(const ShownText&, const ShownText&) = default;
};

// Empty texts included: a text that becomes empty (or stops being so) reads differently too.
std::vector<ShownText> shownTexts(const LaidOutNode& root);

}  // namespace brellan::ui
