#include "platform/ui/view/text.h"

namespace brellan::ui {

std::string isolated(const std::string& text) {
  static constexpr const char* firstStrongIsolate = "\xE2\x81\xA8";  // U+2068
  static constexpr const char* popDirectionalIsolate = "\xE2\x81\xA9";  // U+2069
  return firstStrongIsolate + text + popDirectionalIsolate;
}

std::string formatLocalizedKey(const std::string& key, const std::vector<long long>& arguments) {
  std::string result;
  std::size_t next = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 4, "%lld") == 0 && next < arguments.size()) {
      result += std::to_string(arguments[next++]);
      i += 3;
    } else if (key.compare(i, 2, "%%") == 0) {
      result += '%';
      i += 1;
    } else {
      result += key[i];
    }
  }
  return result;
}

}  // namespace brellan::ui
