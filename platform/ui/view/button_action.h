#pragma once
// What a Button carries: an action that the toolkit neither runs nor looks into. The program showing the
// buttons knows what their actions are and runs them (the widget host, by the performers it registered);
// the toolkit only hands the action on (the hit regions) and describes it (the tree dump).

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brellan::ui {

// An action's values by name, in order, for example {"sessionID", "1"}; a value not set is none.
using ActionValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ButtonAction {
 public:
  virtual ~ButtonAction() = default;
  // The action's type name, for example "TogglePinIntent": what a program finds its performer by.
  virtual std::string actionName() const = 0;
  // What the action acts on, for its performer and the dump.
  virtual ActionValues actionValues() const = 0;
};

}  // namespace brellan::ui
