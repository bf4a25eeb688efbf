#pragma once
// A button: its label, laid out and drawn unchanged (plain style), plus the app intent the host runs
// when it is activated (Button(intent:label:)).

#include "platform/ui/view/app_intent.h"
#include "platform/ui/view/view.h"

#include <memory>

namespace brellan::ui {

class Button : public View {
 public:
  Button(std::shared_ptr<const AppIntent> intent, View label);
};

}  // namespace brellan::ui
