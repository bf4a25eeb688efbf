#pragma once
// The widget's texts in the user's language: the message catalogs of the resources folder
// (locale/<language>/LC_MESSAGES/brellan-widget.mo, compiled from resources/translations/*.po) and the
// choice of the language a process shows, for the localizable keys (gettext) and the relative times (ICU).

#include <string>

namespace brellan {

inline constexpr const char* translationDomain = "brellan-widget";

// Makes the catalogs of the program's resources folder gettext's text domain, once per process;
// concurrent first callers wait for the one that registers. The widget view calls it before its texts.
void registerTranslations();

// The locale the environment names for messages: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty, else "C".
std::string environmentLocale();

// Shows this process's texts in `locale`, a POSIX name ("de_DE", "ja_JP.UTF-8"): ICU's default locale
// and gettext's catalog. "C" and "POSIX" show every key's literal, as does a language without a catalog.
// The locale need not be installed on the machine. Call it before other threads start: the process's
// locale and environment are shared by all of them.
void useLocale(const std::string& locale);

// useLocale(environmentLocale()), leaving a LANGUAGE preference list that the user set in charge of the
// catalog, as in every gettext program.
void useEnvironmentLocale();

}  // namespace brellan
