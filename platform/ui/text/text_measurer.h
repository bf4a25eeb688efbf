#pragma once
// How layout measures text: one interface that measures and breaks a text under a proposal. The programs
// use the Pango measurer (pango/pango_text.h); layout tests use the fixed-advance one
// (text/fixed_advance_text_measurer.h), whose answers are exact, so their frame tables can be too.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/font.h"
#include "platform/ui/view/text_range.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brellan::ui {

struct TextRequest {
  std::string text;
  Font font = Font::system(13);
  std::optional<int> lineLimit;
  bool monospacedDigit = false;
  std::optional<double> width;   // the proposed width; unspecified: one unwrapped line per paragraph
  std::optional<double> height;  // the proposed height; fewer lines shown when they do not fit (at least one)
  // Parts shown as first-strong isolates, in bytes of text, in order and apart. The text holds no marks:
  // an engine that needs them adds them where it shapes the text.
  std::vector<TextRange> isolates;

  friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

// One visible line as the engine draws it, and where: its text with whatever the engine needs to draw it
// (the bidirectional isolate controls around isolated parts, for Pango), and its logical box measured from
// the text's top-left corner. The display list carries these, so that a text is drawn from its value.
struct TextLine {
  std::string text;
  Rect box;

  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// A text's drawn lines, immutable and shared by the measured text and every command that draws it, so a
// frame copies none of them; compared by what they hold (the same lines are equal however they were made).
class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(std::vector<TextLine> lines)
      : lines_(std::make_shared<const std::vector<TextLine>>(std::move(lines))) {}

  const std::vector<TextLine>& all() const { return lines_ ? *lines_ : none(); }
  operator const std::vector<TextLine>&() const { return all(); }  // NOLINT: read as the lines they are
  std::vector<TextLine>::const_iterator begin() const { return all().begin(); }
  std::vector<TextLine>::const_iterator end() const { return all().end(); }
  std::size_t size() const { return all().size(); }
  bool empty() const { return all().empty(); }
  const TextLine& operator[](std::size_t i) const { return all()[i]; }

  friend bool operator==(const TextLines& a, const TextLines& b) { return a.lines_ == b.lines_ || a.all() == b.all(); }

 private:
  static const std::vector<TextLine>& none() {
    static const std::vector<TextLine> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<TextLine>> lines_;
};

// A measured text: the visible lines after wrapping, the line limit and truncation ("…" at the cut end).
class TextLayout {
 public:
  virtual ~TextLayout() = default;
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Width of the widest visible line, height of the visible lines.
  Size size() const { return size_; }
  // The visible lines as the text reads, without any marks the engine drew them with.
  const std::vector<std::string>& lines() const { return lines_; }
  std::string displayed() const;  // the visible lines joined with "\n"
  // The visible lines as they are drawn, each placed: the width of the widest and the sum of their
  // heights are size().
  const TextLines& drawnLines() const { return drawnLines_; }
  bool truncated() const { return truncated_; }
  // Bytes of the text handed to the engine: no more than its line limit can show, however long the text.
  std::size_t laidOutBytes() const { return laidOutBytes_; }
  // The font family the request's face resolved to (for the tree dump).
  const std::string& resolvedFamily() const { return resolvedFamily_; }

 protected:
  TextLayout() = default;
  Size size_{};
  std::vector<std::string> lines_;
  bool truncated_ = false;
  std::size_t laidOutBytes_ = 0;
  std::string resolvedFamily_;
  TextLines drawnLines_;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual std::shared_ptr<const TextLayout> measure(const TextRequest& request) const = 0;
  // Told of each text's font before any text is measured, so that an engine can start finding its faces.
  virtual void willMeasure(const Font&) const {}
};

}  // namespace brellan::ui
