#pragma once
// Font descriptions. A custom font names a face by its PostScript name ("Inter-SemiBold"); the text engine
// resolves it through fontconfig when text is measured, and falls back to the system face at the same size.

#include <string>

namespace brellan::ui {

class Font {
 public:
  enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
  enum class Design { standard, serif, rounded, monospaced };

  // A face by its face (PostScript) name at exactly `size` points (this toolkit has no text-size setting to follow).
  static Font custom(std::string faceName, double size);
  // The system font: the fontconfig "sans-serif" family (DejaVu Sans on Debian) at that weight and size.
  static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);

  bool isCustom() const { return custom_; }
  const std::string& faceName() const { return faceName_; }  // empty for the system font
  double size() const { return size_; }
  Weight weight() const { return weight_; }
  Design design() const { return design_; }
  // The name the tree dump shows: the face name, or "system" for the system font.
  std::string displayName() const;

  friend bool operator==(const Font&, const Font&) = default;

 private:
  Font() = default;
  bool custom_ = false;
  std::string faceName_;
  double size_ = 13;
  Weight weight_ = Weight::regular;
  Design design_ = Design::standard;
};

const char* name(Font::Weight weight);

}  // namespace brellan::ui
