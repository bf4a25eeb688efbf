// Build-time tool: writes the application icon, the widget's logo mark on a light rounded card, as SVG.
//   brellan-logo-icon OUT.svg

#include <cstdio>

#include "platform/ui/output/render_view.h"
#include "platform/ui/ui.h"
#include "views/logo_mark.h"

int main(int argc, char** argv) {
  using namespace brellan::ui;
  if (argc != 2) {
    std::fprintf(stderr, "usage: brellan-logo-icon OUT.svg\n");
    return 2;
  }
  constexpr double side = 48;  // points; the SVG scales to every icon size
  // The header's logo colour and the widget's background in the light scheme.
  const View icon = makeView(brellan::LogoMark())
                        .frame(30, 30)
                        .foregroundStyle(Color::sRGB(35.0 / 255, 35.0 / 255, 35.0 / 255))
                        .frame(side, side)
                        .background(RoundedRectangle(Size{11, 11}, RoundedCornerStyle::continuous).fill(Color::sRGB(0.975, 0.975, 0.98)));
  return renderViewToFile(icon, Environment{}, Size{side, side}, 1, argv[1]) ? 0 : 1;
}
