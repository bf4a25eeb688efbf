#pragma once
// A button: its label, laid out and drawn unchanged (plain style), plus the action the program runs when
// it is activated (Button(intent:label:); the action is opaque to the toolkit, view/button_action.h).

#include "platform/ui/view/button_action.h"
#include "platform/ui/view/view.h"

#include <memory>

namespace brellan::ui {

class Button : public View {
 public:
  Button(std::shared_ptr<const ButtonAction> action, View label);
};

}  // namespace brellan::ui
