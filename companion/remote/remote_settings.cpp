#include "companion/remote/remote_settings.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "companion/remote/remote_stream.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxSettingsBytes = 1024 * 1024;
constexpr const char* groupPrefix = "remote ";

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

using Problem = RemoteSettingsProblem;
using Reason = RemoteSettingsProblem::Reason;

// Why a folder lets someone else replace what lies in it; absent when only the user (or root) can.
std::optional<Problem> folderProblem(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return Problem{Reason::folderUnreadable, {}, {}, folder, errno, {}};
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return Problem{Reason::folderAnotherUsers, {}, {}, folder, 0, {}};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Problem{Reason::folderWritableByOthers, {}, {}, folder, 0, {}};
  return std::nullopt;
}

Problem fileProblem(Reason reason, int error = 0) { return Problem{reason, {}, {}, {}, error, {}}; }

// The file's text, when it is a regular file of the user's that no one else can write or replace;
// else `problem` says why it is not read (nothing when the file is missing).
std::optional<std::string> trustedText(const std::string& path, std::optional<Problem>& problem) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) problem = fileProblem(Reason::unreadable, errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) != 0) {
    problem = fileProblem(Reason::unreadable, errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = fileProblem(Reason::notARegularFile);
  } else if (info.st_uid != ::geteuid()) {
    problem = fileProblem(Reason::notTheUsersOwn);
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    problem = fileProblem(Reason::writableByOthers);
  } else if (static_cast<std::size_t>(info.st_size) > maxSettingsBytes) {
    problem = fileProblem(Reason::overSizeLimit);
  } else {
    problem = folderProblem(std::filesystem::path(path).parent_path());
    if (!problem) {
      // A link is followed: the folder of the file it leads to must be as safe as the link's own.
      char real[PATH_MAX];
      if (::realpath(path.c_str(), real) != nullptr) problem = folderProblem(std::filesystem::path(real).parent_path());
    }
    char buffer[16 * 1024];
    for (ssize_t got; !problem && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        if (errno == EINTR) continue;
        problem = fileProblem(Reason::unreadable, errno);
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() > maxSettingsBytes) problem = fileProblem(Reason::overSizeLimit);
    }
  }
  ::close(fd);
  if (problem) return std::nullopt;
  return text;
}

// A number of seconds from the section, or `fallback` when the key is absent; absent when it is bad.
std::optional<double> secondsOf(GKeyFile* file, const char* group, const char* key, double fallback, double least) {
  if (!g_key_file_has_key(file, group, key, nullptr)) return fallback;
  std::unique_ptr<gchar, decltype(&g_free)> value(g_key_file_get_value(file, group, key, nullptr), g_free);
  if (!value) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(value.get(), &end);
  if (end == value.get() || *end != '\0' || !std::isfinite(seconds) || seconds < least || seconds > 1e7) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

std::string describe(const RemoteSettingsProblem& problem) {
  const std::string folder = problem.folder.string();
  const auto wholeFile = [&](const std::string& why) { return problem.file + ": " + why + "; no remote machine is followed"; };
  const auto section = [&](const std::string& why) {
    return problem.file + ": [" + problem.section + "]: " + why + "; it is left out";
  };
  switch (problem.reason) {
    case Reason::unreadable:
      return wholeFile(std::strerror(problem.error));
    case Reason::notARegularFile:
      return wholeFile("not a regular file");
    case Reason::notTheUsersOwn:
      return wholeFile("the file is not the user's own");
    case Reason::writableByOthers:
      return wholeFile("the file can be written by others (chmod go-w)");
    case Reason::overSizeLimit:
      return wholeFile("the file is over " + std::to_string(maxSettingsBytes >> 20) + " MiB");
    case Reason::folderUnreadable:
      return wholeFile(folder + ": " + std::strerror(problem.error));
    case Reason::folderAnotherUsers:
      return wholeFile("its folder " + folder + " is another user's");
    case Reason::folderWritableByOthers:
      return wholeFile("its folder " + folder + " can be written by others");
    case Reason::notAKeyFile:
      return wholeFile(problem.detail);
    case Reason::badName:
      return section("a remote's name is 1 to 64 characters without \"/\"");
    case Reason::tooManyRemotes:
      return section("at most " + std::to_string(maxRemotes) + " remotes are followed");
    case Reason::noCommand:
      return section("command= is missing");
    case Reason::commandNotSplit:
      return section("command= cannot be split into words (" + problem.detail + ")");
    case Reason::badSeconds:
      return section("keep-for, quiet-after and retry-max take a number of seconds");
  }
  return {};
}

RemoteConfiguration readRemoteSettings(const std::string& settingsFile) {
  RemoteConfiguration configuration;
  if (settingsFile.empty()) return configuration;
  std::optional<Problem> problem;
  const auto text = trustedText(settingsFile, problem);
  if (!text) {
    if (problem) {
      problem->file = settingsFile;
      configuration.problems.push_back(std::move(*problem));
    }
    return configuration;
  }
  std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
  GError* failure = nullptr;
  if (!g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE, &failure)) {
    configuration.problems.push_back(Problem{Reason::notAKeyFile, settingsFile, {}, {}, 0, failure->message});
    g_error_free(failure);
    return configuration;
  }
  gsize count = 0;
  std::unique_ptr<gchar*, decltype(&g_strfreev)> groups(g_key_file_get_groups(file.get(), &count), g_strfreev);
  for (gsize i = 0; i < count; ++i) {
    const char* group = groups.get()[i];
    if (std::strncmp(group, groupPrefix, std::strlen(groupPrefix)) != 0) continue;
    RemoteSettings remote;
    remote.name = group + std::strlen(groupPrefix);
    const auto leftOut = [&](Reason reason, std::string detail = {}) {
      configuration.problems.push_back(Problem{reason, settingsFile, group, {}, 0, std::move(detail)});
    };
    if (!isRemoteName(remote.name)) {
      leftOut(Reason::badName);
      continue;
    }
    if (configuration.remotes.size() >= maxRemotes) {
      leftOut(Reason::tooManyRemotes);
      continue;
    }
    std::unique_ptr<gchar, decltype(&g_free)> command(g_key_file_get_string(file.get(), group, "command", nullptr),
                                                      g_free);
    gint argc = 0;
    gchar** argv = nullptr;
    GError* parseFailure = nullptr;
    if (!command || *command == '\0') {
      leftOut(Reason::noCommand);
      continue;
    }
    if (!g_shell_parse_argv(command.get(), &argc, &argv, &parseFailure)) {
      leftOut(Reason::commandNotSplit, parseFailure->message);
      g_error_free(parseFailure);
      continue;
    }
    remote.command = command.get();
    for (gint word = 0; word < argc; ++word) remote.argv.emplace_back(argv[word]);
    g_strfreev(argv);
    const auto keepFor = secondsOf(file.get(), group, "keep-for", remote.keepForSeconds, 0);
    const auto quietAfter = secondsOf(file.get(), group, "quiet-after", remote.quietAfterSeconds, 1);
    const auto retryMax = secondsOf(file.get(), group, "retry-max", remote.retryMaxSeconds, 0.1);
    if (!keepFor || !quietAfter || !retryMax) {
      leftOut(Reason::badSeconds);
      continue;
    }
    remote.keepForSeconds = *keepFor;
    remote.quietAfterSeconds = *quietAfter;
    remote.retryMaxSeconds = *retryMax;
    configuration.remotes.push_back(std::move(remote));
  }
  return configuration;
}

}  // namespace brellan::companion
