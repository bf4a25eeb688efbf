#pragma once
// Shared helpers of the toolkit tests: lay a view out and find nodes in the result.

#include "platform/ui/layout/layout.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/text/fixed_advance_text_measurer.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brellan::ui::testing {

// A button's action that only names itself: for trees whose buttons are counted, not pressed.
class NamedAction : public ButtonAction {
 public:
  std::string actionName() const override { return "Named"; }
  ActionValues actionValues() const override { return {}; }
};

// DejaVu Sans comes with fonts-dejavu-core; its PostScript name exercises the face lookup.
inline Font dejaVu(double size) { return Font::custom("DejaVuSans", size); }

// Texts measured at half the font size per character and 1.25 times it per line, exactly.
inline Environment fixedAdvanceText() {
  Environment environment;
  environment.textMeasurer = std::make_shared<FixedAdvanceTextMeasurer>();
  return environment;
}

// Texts are measured by Pango, as in the programs, unless the environment names another measurer.
inline LaidOutNode layoutIn(const View& view, Size size, Environment environment = {}) {
  if (!environment.textMeasurer) environment.textMeasurer = pangoTextMeasurer();
  return layout(view, environment, Rect{0, 0, size.width, size.height});
}

// The node reached by child indices from root.
inline const LaidOutNode& at(const LaidOutNode& root, const std::vector<std::size_t>& path) {
  const LaidOutNode* node = &root;
  for (std::size_t index : path) {
    if (index >= node->children.size()) {
      ADD_FAILURE() << "no child " << index << " in " << node->typeName();
      return root;
    }
    node = &node->children[index];
  }
  return *node;
}

// The first node of a type in painting order, or null.
inline const LaidOutNode* find(const LaidOutNode& root, const std::string& type) {
  if (root.typeName() == type) return &root;
  for (const LaidOutNode& child : root.children) {
    if (const LaidOutNode* found = find(child, type)) return found;
  }
  return nullptr;
}

}  // namespace brellan::ui::testing
