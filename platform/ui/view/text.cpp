/*
 * Turns a key and its arguments into the string to show. localizedString finds the first integer
 * argument, asks gettext or, when there is one, ngettext for the format, and passes it to
 * formatLocalizedKey, which replaces the placeholders in one pass from left to right.
 */
#include "platform/ui/view/text.h"

#include <libintl.h>

namespace brellan::ui {

std::string formatLocalizedKey(const std::string& key, const std::vector<LocalizedArgument>& arguments,
                               std::vector<TextRange>* isolates) {
  std::string result;
  std::size_t next = 0;
  // Inserted text isn't scanned again. A placeholder whose next argument is missing or of the
  // other kind is copied as it stands and uses up no argument.
  for (std::size_t i = 0; i < key.size(); ++i) {
    const bool integerNext = next < arguments.size() && std::holds_alternative<long long>(arguments[next]);
    const bool stringNext = next < arguments.size() && !std::holds_alternative<long long>(arguments[next]);
    if (key.compare(i, 4, "%lld") == 0 && integerNext) {
      result += std::to_string(std::get<long long>(arguments[next++]));
      i += 3;
    } else if (key.compare(i, 2, "%@") == 0 && stringNext) {
      if (const auto* isolated = std::get_if<Isolated>(&arguments[next])) {
        // Offsets count bytes of the result: "%lld of %@" with 3 and an isolated "ab" gives "3 of
        // ab" and the range 5 to 7.
        if (isolates) isolates->push_back({result.size(), result.size() + isolated->text.size()});
        result += isolated->text;
      } else {
        result += std::get<std::string>(arguments[next]);
      }
      ++next;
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

std::string localizedString(const std::string& key, const std::vector<LocalizedArgument>& arguments,
                            std::vector<TextRange>* isolates) {
  const long long* count = nullptr;
  for (const LocalizedArgument& argument : arguments) {
    if ((count = std::get_if<long long>(&argument)) != nullptr) break;
  }
  if (count == nullptr) return formatLocalizedKey(gettext(key.c_str()), arguments, isolates);
  // gettext picks the form by an unsigned count: a negative one by its magnitude (negated unsigned, so
  // the most negative value has one too).
  const auto magnitude = *count < 0 ? 0UL - static_cast<unsigned long>(*count) : static_cast<unsigned long>(*count);
  const char* format = ngettext(key.c_str(), key.c_str(), magnitude);
  return formatLocalizedKey(format, arguments, isolates);
}

}  // namespace brellan::ui
