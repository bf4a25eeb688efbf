#pragma once
// Lines shaped by Pango, kept per thread for the backend. A text command carries its lines as values;
// the backend finds each line's shaped form here (the measurer leaves there what it shaped on this
// thread), so a frame draws its texts without shaping them again, and a line not found is shaped anew.

#include "platform/ui/pango/recently_used.h"
#include "platform/ui/view/font.h"

#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace brellan::ui {

// A line's text as drawn (isolate marks in place), its font and features, and the font set it was shaped with.
struct ShapedLineKey {
  std::string text;
  Font font = Font::system(13);
  bool monospacedDigit = false;
  std::uint64_t fontSetGeneration = 0;

  friend bool operator==(const ShapedLineKey&, const ShapedLineKey&) = default;
};
// A key as the backend has it, found without copying the line.
struct ShapedLineProbe {
  std::string_view text;
  const Font& font;
  bool monospacedDigit = false;
  std::uint64_t fontSetGeneration = 0;

  friend bool operator==(const ShapedLineKey& key, const ShapedLineProbe& probe) {
    return key.text == probe.text && key.font == probe.font && key.monospacedDigit == probe.monospacedDigit &&
           key.fontSetGeneration == probe.fontSetGeneration;
  }
};
struct ShapedLineKeyHash {
  using is_transparent = void;
  std::size_t operator()(const ShapedLineKey& key) const;
  std::size_t operator()(const ShapedLineProbe& probe) const;
};

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The one way a text becomes a Pango layout, for measuring and for drawing alike: in the thread's context,
// each paragraph left to right (data in another script keeps its own direction inside its isolate), in
// the description, with tabular digits when asked.
LayoutPtr makeLayout(const PangoFontDescription* description, bool monospacedDigit, const std::string& text);

// A Pango layout of one line, shared by the measured text that made it and the cache; it belongs to the
// thread whose context made it.
using ShapedLine = std::shared_ptr<PangoLayout>;

class ShapedLineCache : public RecentlyUsed<ShapedLineKey, ShapedLine, ShapedLineKeyHash> {
 public:
  // A frame draws some 30 lines; the measurer leaves every line it shaped, probes included.
  static constexpr std::size_t defaultCapacity = 512;

  using RecentlyUsed::RecentlyUsed;
};

// The calling thread's cache (made after the thread's text engine, so it goes first when the thread ends).
ShapedLineCache& threadShapedLines();

}  // namespace brellan::ui
