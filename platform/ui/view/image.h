#pragma once
// Symbol images, sized from the font in effect like a glyph of that font and drawn by the symbols module.
// An unknown name has no size and draws nothing.

#include "platform/ui/view/view.h"

#include <string>

namespace brellan::ui {

class Image : public View {
 public:
  static Image systemName(std::string name);

 private:
  using View::View;
};

}  // namespace brellan::ui
