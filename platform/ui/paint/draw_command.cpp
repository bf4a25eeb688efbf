#include "platform/ui/paint/draw_command.h"

#include "platform/ui/text/text_measurer.h"

namespace brellan::ui {

bool operator==(const TextCommand& a, const TextCommand& b) {
  if (a.origin != b.origin || a.color != b.color || a.font != b.font || a.monospacedDigit != b.monospacedDigit) {
    return false;
  }
  if (a.layout == b.layout) return true;
  if (a.layout == nullptr || b.layout == nullptr) return false;
  // Layouts are made afresh for every frame: the same lines in the same face draw the same glyphs.
  return a.layout->lines() == b.layout->lines() && a.layout->size() == b.layout->size() &&
         a.layout->truncated() == b.layout->truncated() && a.layout->resolvedFamily() == b.layout->resolvedFamily() &&
         a.layout->isolates() == b.layout->isolates();
}

}  // namespace brellan::ui
