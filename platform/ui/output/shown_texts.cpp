/*
 * Collects text nodes in preorder, parent before children, pairing each string with its optional
 * relative date, so two results can be compared element by element.
 */
#include "platform/ui/output/shown_texts.h"

#include "platform/ui/layout/laid_out_node.h"

namespace brellan::ui {

namespace {

void collect(const LaidOutNode& node, std::vector<ShownText>& texts) {
  if (const auto* text = node.as<TextPayload>()) texts.push_back({text->text, text->relativeTo});
  for (const LaidOutNode& child : node.children) collect(child, texts);
}

}  // namespace

std::vector<ShownText> shownTexts(const LaidOutNode& root) {
  std::vector<ShownText> texts;
  collect(root, texts);
  return texts;
}

}  // namespace brellan::ui
