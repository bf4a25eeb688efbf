/*
 * Resolves a localized key to the string shown: the catalog lookup yields a format, and one
 * left-to-right pass then fills in the arguments. Inserted text is not scanned again, so a "%@"
 * inside an argument stays as it is.
 */
#include "platform/ui/view/text.h"

#include <libintl.h>

namespace brellan::ui {

std::string isolated(const std::string& text) {
  static constexpr const char* firstStrongIsolate = "\xE2\x81\xA8";  // U+2068
  static constexpr const char* popDirectionalIsolate = "\xE2\x81\xA9";  // U+2069
  return firstStrongIsolate + text + popDirectionalIsolate;
}

std::string formatLocalizedKey(const std::string& key, const std::vector<LocalizedArgument>& arguments) {
  std::string result;
  std::size_t next = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // A placeholder counts only when the next unused argument has its type. Otherwise its
    // characters are copied literally and that argument keeps waiting.
    const bool integerNext = next < arguments.size() && std::holds_alternative<long long>(arguments[next]);
    const bool stringNext = next < arguments.size() && std::holds_alternative<std::string>(arguments[next]);
    if (key.compare(i, 4, "%lld") == 0 && integerNext) {
      result += std::to_string(std::get<long long>(arguments[next++]));
      // Three, not four: the loop's own increment passes the last character.
      i += 3;
    } else if (key.compare(i, 2, "%@") == 0 && stringNext) {
      result += std::get<std::string>(arguments[next++]);
      i += 1;
    } else if (key.compare(i, 2, "%%") == 0) {
      result += '%';
      i += 1;
    } else {
      result += key[i];
    }
  }
  return result;
}

std::string localizedString(const std::string& key, const std::vector<LocalizedArgument>& arguments) {
  const long long* count = nullptr;
  for (const LocalizedArgument& argument : arguments) {
    if ((count = std::get_if<long long>(&argument)) != nullptr) break;
  }
  if (count == nullptr) return formatLocalizedKey(gettext(key.c_str()), arguments);
  // gettext picks the form by an unsigned count: a negative one by its magnitude (negated unsigned, so
  // the most negative value has one too).
  const auto magnitude = *count < 0 ? 0UL - static_cast<unsigned long>(*count) : static_cast<unsigned long>(*count);
  // With no translation, ngettext returns one of its two forms, so passing the key twice gives the
  // literal for every count.
  const char* format = ngettext(key.c_str(), key.c_str(), magnitude);
  return formatLocalizedKey(format, arguments);
}

}  // namespace brellan::ui
