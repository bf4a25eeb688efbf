/*
 * Builds font descriptions by overwriting the defaults of a private, empty Font. No face is looked
 * up here, so a custom name that matches nothing is still accepted.
 */
#include "platform/ui/view/font.h"

namespace brellan::ui {

// Weight and design stay regular and standard; the face name alone selects a bold face.
Font Font::custom(std::string faceName, double size) {
  Font font;
  font.custom_ = true;
  font.faceName_ = std::move(faceName);
  font.size_ = size;
  return font;
}

Font Font::system(double size, Weight weight, Design design) {
  Font font;
  font.size_ = size;
  font.weight_ = weight;
  font.design_ = design;
  return font;
}

std::string Font::displayName() const { return custom_ ? faceName_ : std::string("system"); }

// Returns string literals, so the pointer stays valid and the caller must not free it.
const char* name(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::ultraLight: return "ultraLight";
    case Font::Weight::thin: return "thin";
    case Font::Weight::light: return "light";
    case Font::Weight::regular: return "regular";
    case Font::Weight::medium: return "medium";
    case Font::Weight::semibold: return "semibold";
    case Font::Weight::bold: return "bold";
    case Font::Weight::heavy: return "heavy";
    case Font::Weight::black: return "black";
  }
  return "regular";
}

}  // namespace brellan::ui
