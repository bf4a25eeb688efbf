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

// The literal form of a localizable key: each "%lld" replaced by the next argument ("%%" gives "%").
std::string formatLocalizedKey(const std::string& key, const std::vector<long long>& arguments);

}  // namespace brellan::ui
