#include "platform/ui/pango/pango_text.h"

#include "platform/ui/pango/font_resolver.h"
#include "platform/ui/text/displayable_text.h"
#include "platform/ui/pango/shaped_lines.h"
#include "platform/ui/pango/text_layout_cache.h"

#include <pango/pangocairo.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brellan::ui {

namespace {

constexpr const char* ellipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::string_view firstStrongIsolate = "\xE2\x81\xA8";  // U+2068
constexpr std::string_view popDirectionalIsolate = "\xE2\x81\xA9";  // U+2069

// Whether any letter of the text is written right to left or is a direction control: without one, every
// letter of a left-to-right paragraph stays at its level and in its place, isolated or not.
bool mayTurnAround(const std::string& text) {
  for (const char* at = text.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
    if (static_cast<unsigned char>(*at) < 0x80) continue;  // ASCII is all left to right or neutral
    switch (u_charDirection(static_cast<UChar32>(g_utf8_get_char(at)))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE: return true;
      default: break;
    }
  }
  return false;
}

// The text as Pango takes it: each isolated part between U+2068 and U+2069, so that data in a
// right-to-left script keeps its own direction without turning the line around it. A text with nothing
// to turn around is left unmarked, as it would read the same: the marks have no glyph in the app's
// faces, and Pango would look up a face of its own to size a box for them.
std::string withIsolateMarks(const std::string& text, const std::vector<TextRange>& isolates) {
  if (isolates.empty() || !mayTurnAround(text)) return text;
  std::string marked;
  marked.reserve(text.size() + isolates.size() * 6);
  std::size_t done = 0;
  for (const TextRange& range : isolates) {
    const std::size_t begin = std::clamp(range.begin, done, text.size());
    const std::size_t end = std::clamp(range.end, begin, text.size());
    marked.append(text, done, begin - done);
    marked += firstStrongIsolate;
    marked.append(text, begin, end - begin);
    marked += popDirectionalIsolate;
    done = end;
  }
  marked.append(text, done, std::string::npos);
  return marked;
}

// A line as it reads: without the marks withIsolateMarks added.
std::string withoutIsolateMarks(std::string line) {
  for (const std::string_view mark : {firstStrongIsolate, popDirectionalIsolate}) {
    for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at)) line.erase(at, mark.size());
  }
  return line;
}

// A cut line's start with "…" after it: an isolate the cut left open is closed first, so the "…" follows
// the line's direction and not that of the isolated part.
std::string withEllipsis(const std::string& start) {
  std::string line = start;
  std::ptrdiff_t open = 0;
  for (std::size_t at = 0; (at = line.find("\xE2\x81", at)) != std::string::npos; at += 3) {
    if (at + 2 >= line.size()) break;
    const auto third = static_cast<unsigned char>(line[at + 2]);
    if (third >= 0xA6 && third <= 0xA8) ++open;       // U+2066 to U+2068 open an isolate
    if (third == 0xA9 && open > 0) --open;            // U+2069 closes one
  }
  for (; open > 0; --open) line += popDirectionalIsolate;
  return line + ellipsis;
}

struct Style {
  PangoFontDescription* description;
  bool monospacedDigit;
};

LayoutPtr makeLayout(const Style& style, const std::string& text) {
  return brellan::ui::makeLayout(style.description, style.monospacedDigit, text);
}

double toPoints(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

double lineWidth(const Style& style, const std::string& text) {
  LayoutPtr layout = makeLayout(style, text);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return toPoints(logical.width);
}

// The width of "…" in a style, kept per thread for the font set in effect: every narrowed text asks for it.
double ellipsisWidthOf(const Style& style) {
  thread_local std::unordered_map<std::string, double> widths;
  thread_local std::uint64_t generation = 0;
  if (const std::uint64_t current = fontSetGeneration(); current != generation) {
    widths.clear();
    generation = current;
  }
  char* described = pango_font_description_to_string(style.description);
  std::string key = std::string(described) + (style.monospacedDigit ? "|tnum" : "");
  g_free(described);
  if (const auto found = widths.find(key); found != widths.end()) return found->second;
  const double width = lineWidth(style, ellipsis);
  widths.emplace(std::move(key), width);
  return width;
}

std::string trimTrailing(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

// The widths of a shaped line's clusters in the text's order, so that the width of any start of the
// text can be summed. A position on the line would not serve: in a right-to-left run the start of the
// text lies at the right, and a start's end is no measure of its width.
class ClusterWidths {
 public:
  void add(int index, int width) { clusters_.push_back({index, width}); }

  void finish() {
    std::sort(clusters_.begin(), clusters_.end());
    double sum = 0;
    sums_.clear();
    for (const auto& [index, width] : clusters_) sums_.push_back(sum += toPoints(width));
  }

  // The width of the clusters that start before byte `end`.
  double widthBefore(std::size_t end) const {
    const auto after = std::lower_bound(clusters_.begin(), clusters_.end(), std::pair{static_cast<int>(end), INT32_MIN});
    return after == clusters_.begin() ? 0.0 : sums_[static_cast<std::size_t>(after - clusters_.begin()) - 1];
  }

 private:
  std::vector<std::pair<int, int>> clusters_;
  std::vector<double> sums_;
};

ClusterWidths clusterWidthsOf(PangoLayout* layout) {
  ClusterWidths widths;
  PangoLayoutIter* iterator = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_cluster_extents(iterator, nullptr, &logical);
    widths.add(pango_layout_iter_get_index(iterator), logical.width);
  } while (pango_layout_iter_next_cluster(iterator));
  pango_layout_iter_free(iterator);
  widths.finish();
  return widths;
}

// The last visible line: the longest start of the rest of its paragraph that, with "…" after it, fits in
// width; at least "…".
std::string truncatedLine(const Style& style, std::string text, std::optional<double> width) {
  if (const std::size_t paragraphEnd = text.find('\n'); paragraphEnd != std::string::npos) text.resize(paragraphEnd);
  if (!width) return withEllipsis(trimTrailing(text));
  if (ellipsisWidthOf(style) > *width) return ellipsis;
  if (lineWidth(style, withEllipsis(trimTrailing(text))) <= *width + 1e-9) return withEllipsis(trimTrailing(text));
  // Byte offsets where a cut may fall (grapheme boundaries), and the width of the text up to each, read
  // from one shaped line; the best cut found that way is then checked by measuring it for real.
  LayoutPtr layout = makeLayout(style, text);
  int attributeCount = 0;
  const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout.get(), &attributeCount);
  std::vector<std::size_t> cuts;
  const char* begin = text.c_str();
  const char* cursor = begin;
  for (int i = 0; i < attributeCount; ++i) {
    if (attributes[i].is_cursor_position && cursor != begin) cuts.push_back(static_cast<std::size_t>(cursor - begin));
    if (*cursor == '\0') break;
    cursor = g_utf8_next_char(cursor);
  }
  const double ellipsisWidth = ellipsisWidthOf(style);
  const ClusterWidths clusters = clusterWidthsOf(layout.get());
  auto estimate = [&](std::size_t cut) {
    return clusters.widthBefore(trimTrailing(text.substr(0, cut)).size()) + ellipsisWidth;
  };
  // The longest cut whose estimate fits: low counts the cuts known to fit.
  std::size_t low = 0;
  std::size_t high = cuts.size();
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (estimate(cuts[middle - 1]) <= *width + 1e-9) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  for (std::size_t fitting = low; fitting > 0; --fitting) {
    std::string candidate = withEllipsis(trimTrailing(text.substr(0, cuts[fitting - 1])));
    if (lineWidth(style, candidate) <= *width + 1e-9) return candidate;
  }
  return ellipsis;
}

// What of a text can ever be shown, so that no more than that reaches the engine: Pango's cost grows
// with the square of a paragraph it wraps, and a hostile file can hold a title of megabytes.
//  - At most `lines` paragraphs (the line limit; a text without one gets maxLinesWithoutLimit).
//  - At most `lines` times the characters a line can show: no glyph that shows is narrower than a fifth
//    of its font's size (spaces and dots are about a quarter), so a line of width w holds fewer than
//    w / (size / 5) characters, and no line of the widget is wider than widestLine.
//  - A one-line text is one paragraph: its newlines become spaces; tabs become spaces in every text (the
//    widget has no tab stops, and Pango warns for each tab it cannot place).
// `cut` tells that something was left out, so the last shown line ends in "…".
struct ShownPart {
  std::string text;
  bool cut = false;
};

constexpr int maxLinesWithoutLimit = 100;
constexpr double widestLine = 800;  // points; the widest family is 768 points wide
constexpr double narrowestGlyph = 1.0 / 5;  // of the font's size

std::size_t charactersPerLine(const TextRequest& request) {
  const double width = std::clamp(request.width.value_or(widestLine), 0.0, widestLine);
  const double fitting = std::ceil(width / (std::max(1.0, request.font.size()) * narrowestGlyph));
  return std::max<std::size_t>(1, static_cast<std::size_t>(fitting));
}

// `text` is the request's, with its isolate marks in place.
ShownPart shownPart(const TextRequest& request, const std::string& text) {
  const int lines = std::max(1, request.lineLimit.value_or(maxLinesWithoutLimit));
  const bool oneLine = lines == 1;
  // Unwrapped (no width), a paragraph is one line; wrapped, the lines may all come from one paragraph.
  const std::size_t perLine = charactersPerLine(request);
  const std::size_t maxCharacters = request.width ? static_cast<std::size_t>(lines) * perLine : perLine;
  ShownPart part;
  std::size_t characters = 0;  // in the text (wrapped) or in the paragraph (unwrapped)
  int paragraphs = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (startsCharacter && ++characters > maxCharacters) {
      part.cut = true;
      if (request.width || oneLine) break;
      // Unwrapped: the rest of this paragraph is past any line; the next one starts afresh.
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      --i;
      characters = 0;
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (oneLine) {
        part.text += ' ';
        continue;
      }
      if (c == '\n') {
        if (++paragraphs > lines) {
          part.cut = true;
          break;
        }
        if (!request.width) characters = 0;
      }
    }
    part.text += c == '\t' ? ' ' : c;
  }
  return part;
}

// The request's text with its isolate marks, as far as shownPart can read it: a wrapped or one-line text
// is read no further than its first characters (each mark counts as one, as it did in the text), so a
// title of megabytes is not copied whole to be marked.
std::string markedText(const TextRequest& request) {
  const int lines = std::max(1, request.lineLimit.value_or(maxLinesWithoutLimit));
  if (!request.width && lines != 1) return withIsolateMarks(request.text, request.isolates);
  const std::size_t perLine = charactersPerLine(request);
  const std::size_t readable = (request.width ? static_cast<std::size_t>(lines) * perLine : perLine) + 1;
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < request.text.size(); ++end) {
    const bool startsCharacter = (static_cast<unsigned char>(request.text[end]) & 0xC0) != 0x80;
    if (startsCharacter && characters++ == readable) break;
  }
  if (end == request.text.size()) return withIsolateMarks(request.text, request.isolates);
  return withIsolateMarks(request.text.substr(0, end), request.isolates);
}

}  // namespace

struct PangoTextLayout::Impl {
  std::vector<ShapedLine> shaped;  // the drawn lines, one layout each, in the context of the measuring thread
};

// Shapes each drawn line on its own and places it below the one before, as a layout of the lines joined
// with "\n" would (each is a paragraph of its own there too); `first` is the first line already shaped,
// or null.
struct LinePlacer {
  static void place(PangoTextLayout& text, std::vector<std::string> marked, LayoutPtr first,
                    const PangoFontDescription* description, bool monospacedDigit);
};

void LinePlacer::place(PangoTextLayout& text, std::vector<std::string> marked, LayoutPtr first,
                       const PangoFontDescription* description, bool monospacedDigit) {
  text.impl_ = std::make_unique<PangoTextLayout::Impl>();
  double top = 0;
  double widest = 0;
  std::vector<TextLine> drawn;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    ShapedLine shaped(i == 0 && first ? std::move(first) : makeLayout(description, monospacedDigit, marked[i]));
    PangoRectangle logical;
    pango_layout_get_extents(shaped.get(), nullptr, &logical);
    const double width = toPoints(logical.width);
    const double height = toPoints(logical.height);
    drawn.push_back({std::move(marked[i]), {0, top, width, height}});
    text.impl_->shaped.push_back(std::move(shaped));
    widest = std::max(widest, width);
    top += height;
  }
  text.size_ = {widest, top};
  text.drawnLines_ = TextLines(std::move(drawn));
}

PangoTextLayout::~PangoTextLayout() = default;

PreparedText PangoTextLayout::prepare(const TextRequest& unchecked) {
  ShownPart shown =
      unchecked.isolates.empty() ? shownPart(unchecked, unchecked.text) : shownPart(unchecked, markedText(unchecked));
  PreparedText prepared;
  prepared.request.text = displayableText(std::move(shown.text));
  prepared.request.font = unchecked.font;
  prepared.request.lineLimit = unchecked.lineLimit;
  prepared.request.monospacedDigit = unchecked.monospacedDigit;
  prepared.request.width = unchecked.width;
  prepared.request.height = unchecked.height;
  prepared.request.isolates = unchecked.isolates;
  prepared.cut = shown.cut;
  return prepared;
}

std::shared_ptr<const PangoTextLayout> PangoTextLayout::make(const PreparedText& prepared) {
  const TextRequest& request = prepared.request;
  std::shared_ptr<PangoTextLayout> result(new PangoTextLayout());
  const ResolvedFont font = resolveFont(request.font);
  result->resolvedFamily_ = font.family;
  // Freed when make returns: the layouts copy what they need of it.
  const std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description(font.description,
                                                                                         pango_font_description_free);
  const Style style{description.get(), request.monospacedDigit};

  // Less room than an ellipsis: no line is readable, so the text shows as one "…" (this is what a stack's
  // minimum probe at width 0 sees; wrapping there would set every character on a line of its own).
  if (request.width && !request.text.empty() && ellipsisWidthOf(style) > *request.width) {
    result->lines_ = {ellipsis};
    result->truncated_ = true;
    LinePlacer::place(*result, {ellipsis}, makeLayout(style, ellipsis), style.description, style.monospacedDigit);
    return result;
  }

  // Wrap at the proposed width. A one-line text is not wrapped: it is cut below, which costs no more than
  // shaping it, where wrapping a long word reshapes the rest of it for every line.
  LayoutPtr wrapped = makeLayout(style, request.text);
  result->laidOutBytes_ = request.text.size();
  if (request.width && request.lineLimit != 1) {
    pango_layout_set_width(wrapped.get(), static_cast<int>(std::floor(std::max(0.0, *request.width) * PANGO_SCALE)));
    pango_layout_set_wrap(wrapped.get(), PANGO_WRAP_WORD_CHAR);
  }
  const int lineCount = pango_layout_get_line_count(wrapped.get());

  // How many lines are shown: the line limit, and what fits in the proposed height (at least one).
  int visible = lineCount;
  if (request.lineLimit) visible = std::min(visible, std::max(1, *request.lineLimit));
  if (request.height) {
    int fitting = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(wrapped.get());
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      // Summed in points: in Pango units the bottom of a far line passes the range of an int.
      if (toPoints(logical.y) + toPoints(logical.height) <= *request.height + 1e-9) ++fitting;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    visible = std::min(visible, std::max(1, fitting));
  }

  std::vector<std::string> lines;
  for (int i = 0; i < visible; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(wrapped.get(), i);
    const std::size_t start = static_cast<std::size_t>(line->start_index);
    if (i == visible - 1 && visible < lineCount) {
      lines.push_back(truncatedLine(style, request.text.substr(start), request.width));
      result->truncated_ = true;
    } else {
      lines.push_back(trimTrailing(request.text.substr(start, static_cast<std::size_t>(line->length))));
    }
  }
  // A line wider than the width (a break inside a glyph cluster is impossible) is cut as well.
  if (request.width && !result->truncated_) {
    for (int i = 0; i < visible; ++i) {
      PangoRectangle logical;
      pango_layout_line_get_extents(pango_layout_get_line_readonly(wrapped.get(), i), nullptr, &logical);
      if (toPoints(logical.width) > *request.width + 1e-9) {
        lines[static_cast<std::size_t>(i)] = truncatedLine(style, lines[static_cast<std::size_t>(i)], request.width);
        result->truncated_ = true;
      }
    }
  }
  // Left out of what reached the engine: the last line shows that more follows.
  if (prepared.cut && !result->truncated_ && !lines.empty()) {
    lines.back() = truncatedLine(style, lines.back(), request.width);
    result->truncated_ = true;
  }
  result->lines_.reserve(lines.size());
  for (const std::string& line : lines) result->lines_.push_back(withoutIsolateMarks(line));

  // The wrapped layout is drawn as it is when it shows the text unchanged (no cut, no wrap, no trailing blanks).
  LayoutPtr unchanged = lineCount == 1 && lines.size() == 1 && lines.front() == request.text ? std::move(wrapped) : nullptr;
  LinePlacer::place(*result, std::move(lines), std::move(unchanged), style.description, style.monospacedDigit);
  return result;
}

std::string PangoTextLayout::shapedText() const {
  std::string joined;
  for (std::size_t i = 0; i < drawnLines_.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += drawnLines_[i].text;
  }
  return joined;
}

std::shared_ptr<const TextLayout> PangoTextMeasurer::measure(const TextRequest& request) const {
  TextLayoutCache::Key key{PangoTextLayout::prepare(request), fontSetGeneration()};
  // Per thread, as the layouts' Pango objects are; made after the thread's text engine (fontSetGeneration
  // above), so it goes before it when the thread ends.
  thread_local TextLayoutCache cache(TextLayoutCache::defaultCapacity);
  if (auto found = cache.find(key)) return found;
  auto layout = PangoTextLayout::make(key.prepared);
  // Its lines, for the backend to draw as they are.
  ShapedLineCache& lines = threadShapedLines();
  for (std::size_t i = 0; i < layout->drawnLines().size(); ++i) {
    lines.insert({layout->drawnLines()[i].text, key.prepared.request.font, key.prepared.request.monospacedDigit,
                  key.fontSetGeneration},
                 layout->impl_->shaped[i]);
  }
  cache.insert(std::move(key), layout);
  return layout;
}

void PangoTextMeasurer::willMeasure(const Font& font) const { startFontLookup(font); }

const std::shared_ptr<const TextMeasurer>& pangoTextMeasurer() {
  static const std::shared_ptr<const TextMeasurer> measurer = std::make_shared<PangoTextMeasurer>();
  return measurer;
}

}  // namespace brellan::ui
