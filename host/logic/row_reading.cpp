#include "host/logic/row_reading.h"

#include "host/logic/one_line_reading.h"
#include "platform/ui/text/text_measurer.h"

namespace brellan::host {
namespace {

struct ShownText {
  std::string text;
  bool truncated;
};

// `notes`: the labels of the card's parts that are not buttons (the machine a session runs on).
void collectTexts(const ui::LaidOutNode& node, std::vector<ShownText>& texts, std::vector<std::string>& notes) {
  if (const auto* text = node.as<ui::TextPayload>(); text != nullptr && !text->text.empty()) {
    texts.push_back({readAsOneLine(text->text), text->layout != nullptr && text->layout->truncated()});
  }
  if (node.kind != ui::NodeKind::button && node.accessibilityLabel && !node.accessibilityLabel->empty()) {
    notes.push_back(readAsOneLine(*node.accessibilityLabel));
  }
  for (const auto& child : node.children) collectTexts(child, texts, notes);
}

RowReading readCard(const ui::LaidOutNode& card) {
  std::vector<ShownText> texts;
  std::vector<std::string> notes;
  collectTexts(card, texts, notes);
  RowReading row;
  row.frame = card.frame;
  bool anyCut = false;
  for (const ShownText& shown : texts) {
    if (!row.name.empty()) row.name += ", ";
    row.name += shown.text;
    anyCut = anyCut || shown.truncated;
  }
  if (!texts.empty()) row.title = texts.front().text;
  if (anyCut || !notes.empty()) {
    row.tooltip = row.title;
    for (std::size_t i = 1; i < texts.size(); ++i) {
      if (texts[i].truncated) row.tooltip += "\n" + texts[i].text;
    }
  }
  // What the row acts on, read and shown as "title, On build1".
  for (const std::string& note : notes) {
    row.name += (row.name.empty() ? "" : ", ") + note;
    row.title += (row.title.empty() ? "" : ", ") + note;
    row.tooltip += "\n" + note;
  }
  return row;
}

void walk(const ui::LaidOutNode& node, const ui::LaidOutNode* card, std::vector<std::optional<RowReading>>& rows) {
  if (node.kind == ui::NodeKind::button) {
    rows.push_back(card != nullptr ? std::optional<RowReading>(readCard(*card)) : std::nullopt);
  }
  // Children are visited as ui::buttonRegions visits them, so the rows come in its order.
  const ui::LaidOutNode* nearest = node.kind == ui::NodeKind::background ? &node : card;
  for (const auto& child : node.children) walk(child, nearest, rows);
}

}  // namespace

std::vector<std::optional<RowReading>> rowsOfButtons(const ui::LaidOutNode& root) {
  std::vector<std::optional<RowReading>> rows;
  walk(root, nullptr, rows);
  return rows;
}

}  // namespace brellan::host
