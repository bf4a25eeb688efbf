#include "views/translations.h"

#include <libintl.h>
#include <unicode/locid.h>

#include <clocale>
#include <cstdlib>

#include "platform/foundation/resource_bundle.h"

namespace brellan {
namespace {

bool showsLiterals(const std::string& locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

void chooseLocale(const std::string& locale, bool keepLanguagePreference) {
  // ICU reads the C locale as US English without a region's conventions, as it does by itself.
  const icu::Locale canonical =
      showsLiterals(locale) ? icu::Locale("en_US_POSIX") : icu::Locale::createCanonical(locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(canonical, status);
  if (showsLiterals(locale)) {
    std::setlocale(LC_MESSAGES, "C");
    return;
  }
  // gettext takes the language from LANGUAGE, or else from the LC_MESSAGES locale, and ignores LANGUAGE
  // while that locale is "C". Where the machine does not have the named locale, LC_MESSAGES becomes
  // C.UTF-8 (always there) and LANGUAGE names the language, so its catalog is found all the same.
  if (std::setlocale(LC_MESSAGES, locale.c_str()) == nullptr) std::setlocale(LC_MESSAGES, "C.UTF-8");
  const char* preference = std::getenv("LANGUAGE");
  const bool userPreference = keepLanguagePreference && preference != nullptr && *preference != '\0';
  if (!userPreference) setenv("LANGUAGE", canonical.getName(), 1);  // "de_DE": gettext tries de_DE, then de
  // Setting the text domain again is gettext's signal that its environment changed: the translations it
  // has cached for another language are dropped.
  textdomain(textdomain(nullptr));
}

}  // namespace

void registerTranslations() {
  // A function-local static is initialised exactly once, and concurrent first callers wait for it.
  static const bool registered = [] {
    const foundation::ResourceBundle bundle = foundation::ResourceBundle::main();
    if (!bundle.folder().empty()) bindtextdomain(translationDomain, (bundle.folder() / "locale").c_str());
    bind_textdomain_codeset(translationDomain, "UTF-8");
    textdomain(translationDomain);
    return true;
  }();
  (void)registered;
}

std::string environmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

void useLocale(const std::string& locale) { chooseLocale(locale, false); }

void useEnvironmentLocale() { chooseLocale(environmentLocale(), true); }

}  // namespace brellan
