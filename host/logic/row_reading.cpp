#include "host/logic/row_reading.h"

#include "host/logic/one_line_reading.h"

namespace brellan::host {
namespace {

// The item's labels are those of its parts that are not buttons (in the widget: the agent, the machine a
// session runs on); they follow the texts in the name, the title and the tooltip.
RowReading readItem(const ui::AccessibleItem& item) {
  std::vector<std::string> texts;
  for (const ui::AccessibleText& shown : item.texts) texts.push_back(readAsOneLine(shown.text));
  RowReading row;
  row.frame = item.frame;
  bool anyCut = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!row.name.empty()) row.name += ", ";
    row.name += texts[i];
    anyCut = anyCut || item.texts[i].truncated;
  }
  if (!texts.empty()) row.title = texts.front();
  if (anyCut || !item.labels.empty()) {
    row.tooltip = row.title;
    for (std::size_t i = 1; i < texts.size(); ++i) {
      if (item.texts[i].truncated) row.tooltip += "\n" + texts[i];
    }
  }
  // What the row acts on, read and shown as "title, On build1".
  for (const std::string& label : item.labels) {
    const std::string note = readAsOneLine(label);
    row.name += (row.name.empty() ? "" : ", ") + note;
    row.title += (row.title.empty() ? "" : ", ") + note;
    row.tooltip += "\n" + note;
  }
  return row;
}

}  // namespace

std::vector<std::optional<RowReading>> rowsOfButtons(const ui::AccessibilityTree& tree, std::size_t buttonCount) {
  std::vector<std::optional<RowReading>> rows(buttonCount);
  for (const ui::AccessibleItem& item : tree.items) {
    if (item.buttons.empty()) continue;
    const RowReading row = readItem(item);
    for (const std::size_t button : item.buttons) {
      if (button < rows.size()) rows[button] = row;
    }
  }
  return rows;
}

}  // namespace brellan::host
