/*
 * Lays text out by counting characters and multiplying by one advance. Measuring turns tabs into
 * spaces, splits the text at newlines and lets the breaker wrap each paragraph when a width is
 * given. Each line is kept with the rest of its paragraph until the number of visible lines is
 * known, because the cut line may take in text from the lines below it. The shown lines then go to
 * the layout, which stacks them from the top.
 */
#include "platform/ui/text/fixed_advance_text_measurer.h"

#include <algorithm>

namespace brellan::ui {

namespace {

constexpr const char* ellipsis = "\xE2\x80\xA6";  // U+2026
// Absorbs rounding: 3 * 0.1 comes out just above 0.3 and must still fit in 0.3.
constexpr double tolerance = 1e-9;

// A character with an advance starts at byte i: the directional isolate marks (U+2066 to U+2069) have
// none, as in Pango.
bool advancesAt(const std::string& text, std::size_t i) {
  // A UTF-8 continuation byte never starts a character, so "é" counts once.
  if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) return false;
  const bool isolateMark = text.compare(i, 2, "\xE2\x81") == 0 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 2]) >= 0xA6 && static_cast<unsigned char>(text[i + 2]) <= 0xA9;
  return !isolateMark;
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) count += advancesAt(text, i) ? 1 : 0;
  return count;
}

// The first `count` characters of text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Stops where the next advancing character starts, so no code point is split and isolate marks
    // after the last one taken stay with it.
    if (advancesAt(text, i) && seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string trimTrailing(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class FixedAdvanceLayout final : public TextLayout {
 public:
  FixedAdvanceLayout(std::vector<std::string> lines, bool truncated, double advance, double lineHeight,
                     std::size_t bytes) {
    double widest = 0;
    double top = 0;
    std::vector<TextLine> drawn;
    for (const std::string& line : lines) {
      const double width = static_cast<double>(characters(line)) * advance;
      widest = std::max(widest, width);
      drawn.push_back({line, {0, top, width, lineHeight}});
      top += lineHeight;
    }
    drawnLines_ = TextLines(std::move(drawn));
    size_ = {widest, static_cast<double>(lines.size()) * lineHeight};
    lines_ = std::move(lines);
    truncated_ = truncated;
    laidOutBytes_ = bytes;
    resolvedFamily_ = "FixedAdvance";
  }
};

struct Breaker {
  double advance;
  std::optional<double> width;

  bool fits(const std::string& line) const {
    // Trailing spaces may hang past the width; without a width every line fits.
    return !width || static_cast<double>(characters(trimTrailing(line))) * advance <= *width + tolerance;
  }

  // A paragraph's lines: words (with the spaces after them) while they fit, a too-wide word between characters.
  std::vector<std::string> wrap(const std::string& paragraph) const {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < paragraph.size()) {
      std::size_t end = paragraph.find(' ', start);
      end = end == std::string::npos ? paragraph.size() : paragraph.find_first_not_of(' ', end);
      if (end == std::string::npos) end = paragraph.size();
      std::string word = paragraph.substr(start, end - start);
      start = end;
      if (fits(line + word)) {
        line += word;
        continue;
      }
      if (!line.empty()) lines.push_back(trimTrailing(line));
      line.clear();
      while (!fits(word)) {
        // A word can only fail to fit when width is set, so it is read without a check. Taking at
        // least one character keeps the loop moving. With advance 5 and width 12, "abcdef" becomes
        // "ab", "cd" and "ef".
        const std::size_t room = std::max<std::size_t>(1, static_cast<std::size_t>((*width + tolerance) / advance));
        const std::string head = firstCharacters(word, room);
        lines.push_back(head);
        word = word.substr(head.size());
      }
      line = word;
    }
    // Pushed even when empty, so a blank paragraph still takes up one line of height.
    lines.push_back(trimTrailing(line));
    return lines;
  }

  // The longest start of text that fits with "…" after it; at least "…".
  std::string truncated(const std::string& text) const {
    const std::string whole = trimTrailing(text);
    if (!width) return whole + ellipsis;
    for (std::size_t count = characters(whole); count > 0; --count) {
      // Trimmed again so that no space stands before the ellipsis: "ab cdef" becomes "ab c…" in
      // five characters and "ab…" in four.
      const std::string candidate = trimTrailing(firstCharacters(whole, count)) + ellipsis;
      if (fits(candidate)) return candidate;
    }
    return ellipsis;
  }
};

}  // namespace

std::shared_ptr<const TextLayout> FixedAdvanceTextMeasurer::measure(const TextRequest& request) const {
  const double advance = advance_ * request.font.size();
  const double lineHeight = lineHeight_ * request.font.size();
  const bool oneLine = request.lineLimit == 1;
  std::string text = request.text;
  for (char& c : text) {
    if (c == '\t' || (oneLine && c == '\n')) c = ' ';
  }
  const Breaker breaker{advance, request.width};
  // Not even one character fits, so the ellipsis stands alone, though it is wider than the
  // proposal.
  if (request.width && !text.empty() && advance > *request.width + tolerance) {
    return std::make_shared<FixedAdvanceLayout>(std::vector<std::string>{ellipsis}, true, advance, lineHeight,
                                                text.size());
  }

  // Every line with the rest of its paragraph from where it starts, for the cut.
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    if (request.width && !oneLine) {
      std::size_t offset = 0;
      for (const std::string& line : breaker.wrap(paragraph)) {
        // wrap drops trailing spaces, so each line is looked up from the end of the one before: in
        // "ab cd efg" at five characters, "efg" is found at 6, not 5.
        offset = paragraph.find(line, offset);
        lines.emplace_back(line, paragraph.substr(offset));
        offset += line.size();
      }
    } else {
      lines.emplace_back(trimTrailing(paragraph), paragraph);
    }
    // After a final newline start equals text.size(), and one more round adds an empty line.
    if (end >= text.size()) break;
    start = end + 1;
  }

  std::size_t visible = lines.size();
  // A limit of zero or less still shows one line.
  if (request.lineLimit) visible = std::min(visible, static_cast<std::size_t>(std::max(1, *request.lineLimit)));
  if (request.height) {
    const auto fitting = static_cast<std::size_t>((*request.height + tolerance) / lineHeight);
    visible = std::min(visible, std::max<std::size_t>(1, fitting));
  }
  std::vector<std::string> shown;
  bool cut = false;
  for (std::size_t i = 0; i < visible; ++i) {
    const bool last = i == visible - 1;
    if ((last && visible < lines.size()) || !breaker.fits(lines[i].first)) {
      // When lines are left out, the rest of the paragraph is cut instead of the wrapped line:
      // "abcde fg hijk" at five characters and two lines ends in "fg h…", not "fg…". Otherwise the
      // line itself was too wide, as an unwrapped single line can be.
      shown.push_back(breaker.truncated(last && visible < lines.size() ? lines[i].second : lines[i].first));
      cut = true;
    } else {
      shown.push_back(lines[i].first);
    }
  }
  return std::make_shared<FixedAdvanceLayout>(std::move(shown), cut, advance, lineHeight, text.size());
}

}  // namespace brellan::ui
