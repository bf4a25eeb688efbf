#include "views/pin_button.h"

#include <memory>

#include "platform/ui/ui.h"

namespace brellan {
namespace {

using namespace ui;

// Names the pin intent and its session id until the intent itself is available to carry.
class TogglePinAction final : public ButtonAction {
 public:
  explicit TogglePinAction(std::string sessionID) : sessionID_(std::move(sessionID)) {}
  std::string actionName() const override { return "TogglePinIntent"; }
  nlohmann::json actionValues() const override { return {{"sessionID", sessionID_}}; }

 private:
  std::string sessionID_;
};

}  // namespace

View PinButton::body(const Environment& /*environment*/) const {
  const bool pinned = session.pinned.value_or(false);
  const View label = Image::systemName(pinned ? "pin.fill" : "pin")
                         .font(Font::system(11, Font::Weight::medium))
                         .foregroundStyle(pinned ? Color::primary() : Color::secondary().opacity(0.7));
  return Button(std::make_shared<TogglePinAction>(session.id), label)
      .buttonStyle(PlainButtonStyle{})
      .accessibilityLabel(pinned ? "Unpin" : "Pin");
}

}  // namespace brellan
