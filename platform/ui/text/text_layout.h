#pragma once
// Text measuring and drawing with Pango on a fontconfig font map, in points (hinting of metrics off, so the
// same text has the same size at every scale and on every surface).

#include "platform/ui/view/font.h"
#include "platform/ui/geometry/geometry.h"

#include <cairo.h>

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
};

// The text as the engine takes it: valid UTF-8, with NUL characters and invalid bytes replaced by U+FFFD
// (Pango would otherwise stop at a NUL or warn on stderr, and the JSON dump could not be written).
std::string displayableText(std::string text);

// A measured text: the visible lines after wrapping, the line limit and truncation ("…" at the cut end).
class TextLayout {
 public:
  static std::shared_ptr<const TextLayout> make(const TextRequest& request);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Width of the widest visible line, height of the visible lines.
  Size size() const { return size_; }
  const std::vector<std::string>& lines() const { return lines_; }
  std::string displayed() const;  // the visible lines joined with "\n"
  bool truncated() const { return truncated_; }
  // Bytes of the text handed to the engine: no more than its line limit can show, however long the text.
  std::size_t laidOutBytes() const { return laidOutBytes_; }
  // The font family fontconfig resolved the request's face to (for the tree dump).
  const std::string& resolvedFamily() const { return resolvedFamily_; }

  // Draws the visible lines with their top-left corner at origin, in the current cairo source.
  void draw(cairo_t* cr, Point origin) const;

  struct Impl;

 private:
  TextLayout() = default;
  Size size_{};
  std::vector<std::string> lines_;
  bool truncated_ = false;
  std::size_t laidOutBytes_ = 0;
  std::string resolvedFamily_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brellan::ui
