/*
 * Walks the laid-out tree once, carrying the nearest enclosing Background down as the current
 * card. Each Button met on the way gets a reading made from all the texts under that card, so the
 * result is matched to buttons by order alone.
 */
#include "host/desktop/row_reading.h"

namespace brellan::host {
namespace {

struct ShownText {
  std::string text;
  bool truncated;
};

// Depth first, a node before its children, which sets the reading order. Empty texts are skipped,
// and a missing or non-boolean "truncated" counts as not cut.
void collectTexts(const ui::LaidOutNode& node, std::vector<ShownText>& texts) {
  if (node.type == "Text") {
    const auto text = node.attributes.find("text");
    const auto truncated = node.attributes.find("truncated");
    if (text != node.attributes.end() && text->is_string() && !text->get<std::string>().empty()) {
      texts.push_back({text->get<std::string>(), truncated != node.attributes.end() && truncated->is_boolean() && truncated->get<bool>()});
    }
  }
  for (const auto& child : node.children) collectTexts(child, texts);
}

// "Milk" whole and "Shopping list" cut give the name "Milk, Shopping list", the title "Milk" and a
// tooltip with both on separate lines. A card without texts leaves all three empty.
RowReading readCard(const ui::LaidOutNode& card) {
  std::vector<ShownText> texts;
  collectTexts(card, texts);
  RowReading row;
  row.frame = card.frame;
  bool anyCut = false;
  for (const ShownText& shown : texts) {
    if (!row.name.empty()) row.name += ", ";
    row.name += shown.text;
    anyCut = anyCut || shown.truncated;
  }
  if (!texts.empty()) row.title = texts.front().text;
  if (anyCut) {
    row.tooltip = row.title;
    for (std::size_t i = 1; i < texts.size(); ++i) {
      if (texts[i].truncated) row.tooltip += "\n" + texts[i].text;
    }
  }
  return row;
}

void walk(const ui::LaidOutNode& node, const ui::LaidOutNode* card, std::vector<std::optional<RowReading>>& rows) {
  if (node.type == "Button") {
    // Pushes an entry even without a card, or later readings would slide onto the wrong buttons.
    rows.push_back(card != nullptr ? std::optional<RowReading>(readCard(*card)) : std::nullopt);
  }
  // Children are visited as ui::buttonRegions visits them, so the rows come in its order.
  const ui::LaidOutNode* nearest = node.type == "Background" ? &node : card;
  for (const auto& child : node.children) walk(child, nearest, rows);
}

}  // namespace

std::vector<std::optional<RowReading>> rowsOfButtons(const ui::LaidOutNode& root) {
  std::vector<std::optional<RowReading>> rows;
  walk(root, nullptr, rows);
  return rows;
}

}  // namespace brellan::host
