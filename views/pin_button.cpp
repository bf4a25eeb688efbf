/*
 * Draws a pin button whose symbol, tint and accessibility label all come from one flag, so they
 * cannot disagree.
 */
#include "views/pin_button.h"

#include <memory>

#include "intents/toggle_pin_intent.h"
#include "platform/ui/ui.h"
#include "views/symbols/symbol_image.h"

namespace brellan {

using namespace ui;

View PinButton::body(const Environment& /*environment*/) const {
  const bool pinned = session.pinned.value_or(false);
  const View label = symbolImage(pinned ? "pin.fill" : "pin")
                         .font(Font::system(11, Font::Weight::medium))
                         .foregroundStyle(pinned ? Color::primary() : Color::secondary().opacity(0.7));
  // The intent is given just the session's id, so the pinned state drawn here is not passed along.
  return Button(std::make_shared<TogglePinIntent>(session.id), label)
      .buttonStyle(PlainButtonStyle{})
      .accessibilityLabel(localizedString(pinned ? "Unpin" : "Pin"));
}

}  // namespace brellan
