#pragma once
// Text views. Verbatim text shows its string unchanged. A localized key is looked up in the message
// catalog of the process's language (gettext, in the text domain the program chose) and shows its literal
// when there is no translation; in either, each "%lld" takes the next integer argument in decimal digits
// and each "%@" the next string argument.

#include "platform/foundation/date.h"
#include "platform/ui/view/text_range.h"
#include "platform/ui/view/view.h"

#include <concepts>
#include <string>
#include <variant>
#include <vector>

namespace brellan::ui {

// A string argument shown as a first-strong isolate: laid out in the direction of its own first strong
// letter, without turning the line around it. Every text runs left to right, the direction of the
// widget's languages, so data that may be in a right-to-left script (a session's fields) is isolated.
// Only the text engine sees the marks (U+2068 ... U+2069); the dump, accessibility and tooltips read the
// plain string.
struct Isolated {
  std::string text;
};

// An argument of a localized format: an integer for "%lld", a string (or an isolated one) for "%@".
using LocalizedArgument = std::variant<long long, std::string, Isolated>;

template <class T>
concept LocalizedArgumentValue = std::integral<T> || std::convertible_to<T, std::string> || std::same_as<T, Isolated>;

inline LocalizedArgument localizedArgument(std::integral auto value) { return static_cast<long long>(value); }
inline LocalizedArgument localizedArgument(std::string value) { return value; }
inline LocalizedArgument localizedArgument(Isolated value) { return value; }

class Text : public View {
 public:
  static Text verbatim(std::string content);
  static Text localized(std::string key);
  template <LocalizedArgumentValue... Arguments>
    requires(sizeof...(Arguments) > 0)
  static Text localized(std::string key, Arguments... arguments) {
    return localizedFormat(std::move(key), {localizedArgument(std::move(arguments))...});
  }
  static Text localizedFormat(std::string key, std::vector<LocalizedArgument> arguments);

  // Marks the text as a relative time told from `date` to the environment's clock ("2 min. ago"): its
  // wording changes as the clock runs, and a host that keeps a widget on screen learns from the mark
  // when to draw it again (LaidOutNode's TextPayload::relativeTo). The text shows as before.
  Text relativeTo(foundation::Date date) const;

  // The whole text shown as a first-strong isolate (see Isolated): for a session's own words.
  Text isolated() const;

 private:
  using View::View;
};

// A format with its arguments in place: "%lld" takes the next argument if it is an integer, "%@" if it is
// a string, and "%%" gives "%". Where the isolated arguments landed is added to `isolates`, when given.
std::string formatLocalizedKey(const std::string& key, const std::vector<LocalizedArgument>& arguments,
                               std::vector<TextRange>* isolates = nullptr);

// What a localized key shows: its translation in the process's message catalog, or its literal, with the
// arguments in place. A key with an integer argument is a plural entry (ngettext, the key as both forms),
// and the catalog's own plural rule picks the form by the first integer.
std::string localizedString(const std::string& key, const std::vector<LocalizedArgument>& arguments = {},
                            std::vector<TextRange>* isolates = nullptr);

}  // namespace brellan::ui
