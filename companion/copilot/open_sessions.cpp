#include "companion/copilot/open_sessions.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include <simdjson.h>

#include "companion/core/iso_timestamp.h"
#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxOpenSessionsBytes = 1u << 20;
constexpr double unixSecondsAtReferenceDate = 978307200;

template <class Number>
bool parseWhole(std::string_view digits, Number& out) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return error == std::errc() && end == digits.data() + digits.size();
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// Whether a running process with that pid may be a Copilot CLI: a pid reused by another program
// (long after a killed CLI left its entry behind) must not keep the session open. Its program is
// the CLI's native one ("copilot"; it names its main thread "MainThread", so the process name
// tells nothing) or, for a CLI run as a script, node. A process that cannot be looked at (ended,
// or another user's) is left to the liveness check.
bool mayBeCopilot(pid_t pid) {
  std::error_code error;
  const std::string program =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
  return error || program.starts_with("copilot") || program.starts_with("node");
}

}  // namespace

std::optional<CliProcess> cliProcessOfLogName(std::string_view fileName) {
  constexpr std::string_view prefix = "process-", suffix = ".log";
  if (!fileName.starts_with(prefix) || !fileName.ends_with(suffix)) return std::nullopt;
  const std::string_view middle = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  const auto dash = middle.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  long long milliseconds = 0;
  int pid = 0;
  if (!parseWhole(middle.substr(0, dash), milliseconds) || !parseWhole(middle.substr(dash + 1), pid) || pid <= 0) {
    return std::nullopt;
  }
  return CliProcess{foundation::Date{static_cast<double>(milliseconds) / 1000 - unixSecondsAtReferenceDate},
                    static_cast<pid_t>(pid)};
}

std::map<std::string, foundation::Date> parseOpenSessions(std::string_view json) {
  std::map<std::string, foundation::Date> opened;
  simdjson::dom::parser parser;
  simdjson::dom::object sessions;
  if (parser.parse(json.data(), json.size()).get_object().get(sessions) != simdjson::SUCCESS) return opened;
  for (const auto [id, entry] : sessions) {
    std::string_view openedAt;
    if (entry["openedAt"].get_string().get(openedAt) != simdjson::SUCCESS) continue;
    if (const auto when = parseTimestamp(openedAt)) opened.emplace(std::string(id), *when);
  }
  return opened;
}

std::map<std::string, pid_t> openSessionHolders(const std::map<std::string, foundation::Date>& opened,
                                                std::vector<CliProcess> processes) {
  std::sort(processes.begin(), processes.end(),
            [](const CliProcess& a, const CliProcess& b) { return a.startedAt < b.startedAt; });
  std::map<std::string, pid_t> holders;
  for (const auto& [id, openedAt] : opened) {
    const auto after = std::upper_bound(processes.begin(), processes.end(), openedAt,
                                        [](foundation::Date when, const CliProcess& p) { return when < p.startedAt; });
    if (after != processes.begin()) holders.emplace(id, std::prev(after)->pid);
  }
  return holders;
}

std::map<std::string, pid_t> readOpenSessionHolders(const std::filesystem::path& home) {
  const auto text = foundation::readWholeFile(home / openSessionsFileName, maxOpenSessionsBytes,
                                              foundation::FinalLink::refuse);
  if (!text) return {};
  const auto opened = parseOpenSessions(*text);
  if (opened.empty()) return {};
  std::vector<CliProcess> processes;
  const std::unique_ptr<DIR, CloseFolder> logs(::opendir((home / "logs").c_str()));
  if (!logs) return {};
  while (const dirent* entry = ::readdir(logs.get())) {
    if (const auto process = cliProcessOfLogName(entry->d_name)) processes.push_back(*process);
  }
  auto holders = openSessionHolders(opened, std::move(processes));
  std::erase_if(holders, [](const auto& holder) { return !mayBeCopilot(holder.second); });
  return holders;
}

}  // namespace brellan::companion
