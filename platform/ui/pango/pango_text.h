#pragma once
// The Pango text measurer: measuring and drawing on a fontconfig font map, in points (hinting of metrics
// off, so the same text has the same size at every scale and on every surface).

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/displayable_text.h"
#include "platform/ui/text/text_measurer.h"

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brellan::ui {


// What of a request reaches the engine: its text cut to what its line limit and width can ever show and
// made displayable, with the isolate marks of its isolated parts in place (the ranges are kept as asked,
// of the unmarked text); `cut` tells that something was left out. Two requests with the same prepared form
// measure and draw alike, however long their texts.
struct PreparedText {
  TextRequest request;
  bool cut = false;

  friend bool operator==(const PreparedText&, const PreparedText&) = default;
};

// A text measured and broken by Pango, drawn by the Cairo backend.
class PangoTextLayout final : public TextLayout {
 public:
  static PreparedText prepare(const TextRequest& request);
  // Shapes the text anew (PangoTextMeasurer keeps what it shaped).
  static std::shared_ptr<const PangoTextLayout> make(const TextRequest& request) { return make(prepare(request)); }
  static std::shared_ptr<const PangoTextLayout> make(const PreparedText& prepared);
  ~PangoTextLayout() override;

  // Draws the visible lines with their top-left corner at origin, in the current cairo source.
  void draw(cairo_t* cr, Point origin) const;
  // What is handed to Pango to draw: the visible lines joined, with the isolate marks in place.
  const std::string& shapedText() const;

  struct Impl;

 private:
  PangoTextLayout() = default;
  std::unique_ptr<Impl> impl_;
};

// The programs' measurer. What it shaped is kept for the thread that asked (pango/text_layout_cache.h),
// so a frame that shows the texts of the last one shapes nothing again.
class PangoTextMeasurer final : public TextMeasurer {
 public:
  std::shared_ptr<const TextLayout> measure(const TextRequest& request) const override;
  void willMeasure(const Font& font) const override;
};

// The one Pango measurer, which the programs' entry points put in the environment.
const std::shared_ptr<const TextMeasurer>& pangoTextMeasurer();

}  // namespace brellan::ui
