#pragma once
// Text views. Verbatim text shows its string unchanged. A localized key shows its literal (there are no
// translation tables), with each "%lld" replaced by the next integer argument in decimal digits.

#include "platform/ui/view/view.h"

#include <concepts>
#include <string>
#include <vector>

namespace brellan::ui {

class Text : public View {
 public:
  static Text verbatim(std::string content);
  static Text localized(std::string key);
  template <std::integral... Arguments>
    requires(sizeof...(Arguments) > 0)
  static Text localized(std::string key, Arguments... arguments) {
    return localizedFormat(std::move(key), {static_cast<long long>(arguments)...});
  }
  static Text localizedFormat(std::string key, std::vector<long long> arguments);

 private:
  using View::View;
};

// The text as a first-strong isolate (U+2068 ... U+2069): laid out in the direction of its own first
// strong letter, without turning the line around it. Every text runs left to right, the direction of the
// widget's languages, so data in a right-to-left script is wrapped in one wherever it is shown.
std::string isolated(const std::string& text);

// The literal form of a localizable key: each "%lld" replaced by the next argument ("%%" gives "%").
std::string formatLocalizedKey(const std::string& key, const std::vector<long long>& arguments);

}  // namespace brellan::ui
