#pragma once
// Symbol images: a named drawing, sized from the font in effect like a glyph of that font. The artwork
// comes with the image (the widget's views own theirs); an image without artwork has no size and draws
// nothing.

#include "platform/ui/view/symbol_artwork.h"
#include "platform/ui/view/view.h"

#include <memory>
#include <string>

namespace brellan::ui {

class Image : public View {
 public:
  static Image systemName(std::string name, std::shared_ptr<const SymbolArtwork> artwork);

 private:
  using View::View;
};

}  // namespace brellan::ui
