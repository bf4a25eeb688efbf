#pragma once
// The Pango text measurer: measuring and drawing on a fontconfig font map, in points (hinting of metrics
// off, so the same text has the same size at every scale and on every surface).

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/displayable_text.h"
#include "platform/ui/text/text_measurer.h"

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

// A text measured and broken by Pango. Its drawn lines carry the isolate marks; the backend draws them
// (pango/text_drawing.h) from the display list's values.
class PangoTextLayout final : public TextLayout {
 public:
  static PreparedText prepare(const TextRequest& request);
  // Shapes the text anew (PangoTextMeasurer keeps what it shaped).
  static std::shared_ptr<const PangoTextLayout> make(const TextRequest& request) { return make(prepare(request)); }
  static std::shared_ptr<const PangoTextLayout> make(const PreparedText& prepared);
  ~PangoTextLayout() override;

  // What is handed to Pango to draw: the drawn lines joined with "\n", the isolate marks in place.
  std::string shapedText() const;

  struct Impl;

 private:
  friend class PangoTextMeasurer;
  friend struct LinePlacer;
  PangoTextLayout() = default;
  std::unique_ptr<Impl> impl_;
};

// The programs' measurer. What it shaped is kept for the thread that asked (pango/text_layout_cache.h),
// so a frame that shows the texts of the last one shapes nothing again, and its lines are left for the
// backend (pango/shaped_lines.h), which then draws them without shaping them again.
class PangoTextMeasurer final : public TextMeasurer {
 public:
  std::shared_ptr<const TextLayout> measure(const TextRequest& request) const override;
  void willMeasure(const Font& font) const override;
};

// The one Pango measurer, which the programs' entry points put in the environment.
const std::shared_ptr<const TextMeasurer>& pangoTextMeasurer();

}  // namespace brellan::ui
