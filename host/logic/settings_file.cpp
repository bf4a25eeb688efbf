/*
 * Loads a key file of settings, keeps the values that parse, and collects a problem for each thing
 * it refuses, so that one bad value does not cost the others. The file is read whole and bounded
 * first, then handed to GLib, searched for unknown names, and read group by group into one result.
 * Problems stay structured until describeProblems words them as a single line. The remaining
 * functions merge the widget families with the command line's and give the default path.
 */
#include "host/logic/settings_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/foundation/home_folder.h"
#include "platform/foundation/message_text.h"

namespace brellan::host {
namespace {

// A settings file is a few lines; anything larger is not one.
constexpr std::size_t maximumSettingsBytes = 64 * 1024;

struct KnownGroup {
  std::string_view name;
  std::vector<std::string_view> keys;
};

// Used only to report unknown names. A key newly read in readPlacement or readWidget must be
// listed here too, or it would take effect and still be reported as unknown.
const std::array<KnownGroup, 2>& knownGroups() {
  static const std::array<KnownGroup, 2> groups{{
      {"placement", {"corner", "margin"}},
      {"widget", {"families", "scheme", "mode", "backend"}},
  }};
  return groups;
}

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Frees the array and every string in it, so pointers taken while looping over a Strings are good
// only as long as it lives.
struct StringsDeleter {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
using Strings = std::unique_ptr<gchar*, StringsDeleter>;

using Reason = SettingsProblem::Reason;

// Problems for stderr: one line, bounded, each name or value quoted with foundation::quotedForMessage.
class ProblemLine {
 public:
  void add(const std::string& problem) {
    // The limit is tested before appending, so a problem is never cut in the middle and the line
    // may pass 400 bytes by one entry. At 390 bytes another is still added in full; after that the
    // text stays as it is and the rest are only counted.
    if (text_.size() > maximumProblemBytes) {
      ++leftOut_;
      return;
    }
    if (!text_.empty()) text_ += "; ";
    text_ += problem;
  }
  std::string text() const { return leftOut_ == 0 ? text_ : text_ + "; and " + std::to_string(leftOut_) + " more"; }

 private:
  static constexpr std::size_t maximumProblemBytes = 400;
  std::string text_;
  std::size_t leftOut_ = 0;
};

std::string quotedValue(std::string_view text) { return foundation::quotedForMessage(text, 80); }
// The same without its quotes, for a name shown in its own brackets.
std::string escaped(std::string_view text) {
  // Relies on the quoted form having exactly one quote byte at each end.
  const std::string inQuotes = quotedValue(text);
  return inQuotes.substr(1, inQuotes.size() - 2);
}

// What a key takes, for the line about a bad value.
std::string expectedFor(const std::string& key) {
  if (key == "corner") return "top-left, top-right, bottom-left or bottom-right";
  if (key == "margin") return "a whole number from 0 to " + std::to_string(maximumMargin);
  if (key == "families") return "a list of small, medium, large and extraLarge";
  if (key == "scheme") return "light or dark";
  if (key == "mode") return "fullColor, accented or vibrant";
  if (key == "backend") return "auto, x11 or wayland";
  return "a value it takes";
}

// A value's problem in words (the file's own problems are worded in describeProblems).
std::string valueWords(const SettingsProblem& problem) {
  // The reasons that concern the whole file are listed without words because describeProblems
  // returns before it gets here with them. Having no default lets the compiler point out a newly
  // added reason.
  switch (problem.reason) {
    case Reason::unknownSection:
      return "unknown section [" + escaped(problem.group) + "]";
    case Reason::unknownKey:
      return "unknown key " + escaped(problem.key) + " in [" + escaped(problem.group) + "]";
    case Reason::notUTF8:
      return problem.key + " " + quotedValue(problem.value) + " is not UTF-8 text";
    case Reason::badValue:
      return problem.key + " " + quotedValue(problem.value) + " is not " + expectedFor(problem.key);
    case Reason::unreadable:
    case Reason::notARegularFile:
    case Reason::tooLarge:
    case Reason::notAKeyFile:
      break;
  }
  return {};
}

// The value as text; a value that is not UTF-8 is reported, not dropped in silence.
std::optional<std::string> stringValue(GKeyFile* file, const char* group, const char* key,
                                       std::vector<SettingsProblem>& problems) {
  gchar* value = g_key_file_get_string(file, group, key, nullptr);
  if (value == nullptr) {
    // An absent key gives null from both calls and is no problem; a raw value without a string is
    // what marks text that could not be converted.
    if (gchar* raw = g_key_file_get_value(file, group, key, nullptr)) {
      problems.push_back({Reason::notUTF8, group, key, raw, 0});
      g_free(raw);
    }
    return std::nullopt;
  }
  std::string text(value);
  g_free(value);
  return text;
}

// The whole file, or why not. O_NONBLOCK keeps a FIFO from hanging the open; the type check then
// refuses it before any read.
std::optional<SettingsProblem> readWhole(const std::string& path, std::string& contents, bool& missing) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only ENOENT counts as missing, which the caller passes over in silence. A file that exists
    // but may not be opened (EACCES) is reported.
    missing = errno == ENOENT;
    return SettingsProblem{Reason::unreadable, {}, {}, {}, errno};
  }
  struct stat status {};
  std::optional<SettingsProblem> problem;
  // Examines the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (fstat(fd, &status) != 0) {
    problem = SettingsProblem{Reason::unreadable, {}, {}, {}, errno};
  } else if (!S_ISREG(status.st_mode)) {
    problem = SettingsProblem{Reason::notARegularFile, {}, {}, {}, 0};
  } else if (static_cast<std::size_t>(status.st_size) > maximumSettingsBytes) {
    problem = SettingsProblem{Reason::tooLarge, {}, {}, {}, 0};
  } else {
    contents.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so each continues at done, and one interrupted
    // by a signal is repeated. If the file has shrunk since fstat, read returns 0 and the resize
    // below drops the unfilled tail.
    while (done < contents.size()) {
      const ssize_t got = read(fd, contents.data() + done, contents.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    contents.resize(done);
  }
  close(fd);
  return problem;
}

void reportUnknownGroupsAndKeys(GKeyFile* file, std::vector<SettingsProblem>& problems) {
  Strings groups(g_key_file_get_groups(file, nullptr));
  for (gchar** group = groups.get(); *group != nullptr; ++group) {
    const auto known = std::find_if(knownGroups().begin(), knownGroups().end(),
                                    [&](const KnownGroup& candidate) { return candidate.name == *group; });
    if (known == knownGroups().end()) {
      problems.push_back({Reason::unknownSection, *group, {}, {}, 0});
      // An unknown section is reported once, without its keys, as there is no list to compare them
      // with.
      continue;
    }
    Strings keys(g_key_file_get_keys(file, *group, nullptr, nullptr));
    // Unlike the list of groups, the list of keys can be null, when GLib returns an error.
    for (gchar** key = keys.get(); key != nullptr && *key != nullptr; ++key) {
      if (std::find(known->keys.begin(), known->keys.end(), *key) == known->keys.end()) {
        problems.push_back({Reason::unknownKey, *group, *key, {}, 0});
      }
    }
  }
}

SettingsProblem badValue(const char* group, const char* key, const std::string& value) {
  return {Reason::badValue, group, key, value, 0};
}

void readPlacement(GKeyFile* file, PlacementSettings& placement, std::vector<SettingsProblem>& problems) {
  if (const auto corner = stringValue(file, "placement", "corner", problems)) {
    // A refused value leaves the field unset, so resolvePlacement falls through to the default:
    // margin=2000 gives a problem and the usual 24, not a margin clamped to 1000.
    placement.corner = parseCorner(*corner);
    if (!placement.corner) problems.push_back(badValue("placement", "corner", *corner));
  }
  if (const auto margin = stringValue(file, "placement", "margin", problems)) {
    placement.margin = parseMargin(*margin);
    if (!placement.margin) problems.push_back(badValue("placement", "margin", *margin));
  }
}

void readWidget(GKeyFile* file, WidgetSettings& settings, std::vector<SettingsProblem>& problems) {
  if (const auto families = stringValue(file, "widget", "families", problems)) {
    std::vector<ui::WidgetFamily> parsed;
    bool good = true;
    // The list is taken whole or not at all: one unknown word discards the good ones too, and the
    // problem quotes the full value. An empty value splits into no words, which is why parsed must
    // also be non-empty.
    Strings words(g_strsplit(families->c_str(), ",", -1));
    for (gchar** word = words.get(); *word != nullptr; ++word) {
      // g_strstrip trims in place and returns the same pointer, so "medium, large" works and the
      // words still belong to the Strings.
      const auto family = ui::parseWidgetFamily(g_strstrip(*word));
      good = good && family.has_value();
      if (family) parsed.push_back(*family);
    }
    if (good && !parsed.empty()) {
      settings.families = std::move(parsed);
    } else {
      problems.push_back(badValue("widget", "families", *families));
    }
  }
  if (const auto scheme = stringValue(file, "widget", "scheme", problems)) {
    settings.scheme = ui::parseColorScheme(*scheme);
    if (!settings.scheme) problems.push_back(badValue("widget", "scheme", *scheme));
  }
  if (const auto mode = stringValue(file, "widget", "mode", problems)) {
    settings.mode = ui::parseWidgetRenderingMode(*mode);
    if (!settings.mode) problems.push_back(badValue("widget", "mode", *mode));
  }
  if (const auto backend = stringValue(file, "widget", "backend", problems)) {
    settings.backend = parseBackendChoice(*backend);
    if (!settings.backend) problems.push_back(badValue("widget", "backend", *backend));
  }
}

}  // namespace

SettingsFileResult readSettingsFile(const std::string& path) {
  SettingsFileResult result;
  result.path = path;
  std::string contents;
  if (auto problem = readWhole(path, contents, result.missing)) {
    // readWhole returns a problem for a missing file as well; it is dropped here, leaving default
    // settings and the missing flag.
    if (!result.missing) result.problems.push_back(std::move(*problem));
    return result;
  }
  KeyFile file(g_key_file_new());
  GError* error = nullptr;
  // On failure GLib allocates the error; its message is copied into the problem before the error
  // is freed.
  if (!g_key_file_load_from_data(file.get(), contents.data(), contents.size(), G_KEY_FILE_NONE, &error)) {
    result.problems.push_back({Reason::notAKeyFile, {}, {}, error->message, 0});
    g_error_free(error);
    return result;
  }
  // The order of these three calls is the order of the problems: unknown names, then placement
  // values, then widget values.
  reportUnknownGroupsAndKeys(file.get(), result.problems);
  readPlacement(file.get(), result.settings.placement, result.problems);
  readWidget(file.get(), result.settings, result.problems);
  return result;
}

std::optional<std::string> describeProblems(const SettingsFileResult& result) {
  const std::vector<SettingsProblem>& problems = result.problems;
  if (problems.empty()) return std::nullopt;
  const std::string file = foundation::quotedForMessage(result.path, 300) + ": ";
  // The file's own problem is the only one there is.
  const SettingsProblem& first = problems.front();
  // Looking at the first is enough because readSettingsFile returns as soon as it has recorded a
  // problem with the file itself.
  switch (first.reason) {
    case Reason::unreadable:
      return file + std::strerror(first.error);
    case Reason::notARegularFile:
      return file + "not a regular file";
    case Reason::tooLarge:
      return file + "larger than " + std::to_string(maximumSettingsBytes / 1024) + " KiB, not a settings file";
    case Reason::notAKeyFile:
      return file + foundation::quotedForMessage(first.value, 200);
    default:
      break;
  }
  ProblemLine line;
  for (const SettingsProblem& problem : problems) line.add(valueWords(problem));
  return file + line.text() + " (ignored)";
}

std::vector<ui::WidgetFamily> effectiveFamilies(const RunOptions& options, const WidgetSettings& settings) {
  // Families on the command line replace the file's list; the two are not merged.
  const std::vector<ui::WidgetFamily>& given = !options.families.empty() ? options.families : settings.families;
  if (given.empty()) return {ui::WidgetFamily::systemMedium};
  // A set of the four kinds, in the order first given: a family named again is the same widget, so
  // the windows (and the application id) are bounded by the four.
  std::vector<ui::WidgetFamily> families;
  // "medium,large,medium" gives medium, then large.
  for (const ui::WidgetFamily family : given) {
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
  }
  return families;
}

std::string defaultSettingsPath() {
  // The same home as the shared container's, so that both follow $HOME alike.
  const auto configHome = foundation::xdgBaseFolder("XDG_CONFIG_HOME", ".config");
  if (!configHome) return {};
  return (*configHome / "brellan-widget" / "settings.ini").string();
}

}  // namespace brellan::host
