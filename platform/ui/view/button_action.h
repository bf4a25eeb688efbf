#pragma once
// What a Button carries: an action value that the host runs when the button is activated.
// The toolkit only describes it (for the tree dump and for the host's hit regions);
// running it is the host's business, which knows the concrete type (an app intent).

#include <nlohmann/json.hpp>

#include <string>

namespace brellan::ui {

class ButtonAction {
 public:
  virtual ~ButtonAction() = default;
  // The action's type name, for example "TogglePinIntent".
  virtual std::string actionName() const = 0;
  // The action's values as a JSON object, for example {"sessionID": "1"}.
  virtual nlohmann::json actionValues() const = 0;
};

}  // namespace brellan::ui
