#pragma once
// A measurer whose every character (code point) is `advance` × the font size wide and whose every line is
// `lineHeight` × the font size tall. It breaks and truncates as the Pango measurer does (words wrap at
// spaces, a word wider than the line breaks between characters, the last shown line ends in "…"), so a
// layout test can give exact frames for views with text.

#include "platform/ui/text/text_measurer.h"

namespace brellan::ui {

class FixedAdvanceTextMeasurer final : public TextMeasurer {
 public:
  explicit FixedAdvanceTextMeasurer(double advance = 0.5, double lineHeight = 1.25)
      : advance_(advance), lineHeight_(lineHeight) {}
  std::shared_ptr<const TextLayout> measure(const TextRequest& request) const override;

 private:
  double advance_;
  double lineHeight_;
};

}  // namespace brellan::ui
