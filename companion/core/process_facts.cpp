/*
 * Answers questions about running processes from the text files and links under /proc: when a
 * process started, its arguments and folder, who holds file locks, and which pids exist. The root
 * is a parameter, so another folder of the same layout can stand in for it. The functions share no
 * state, and a process may end between two calls, so a file that cannot be opened gives an absent
 * or empty result. The parsers skip or refuse a malformed field instead of guessing.
 */
#include "companion/core/process_facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <charconv>
#include <string_view>

#include "companion/core/appended_lines.h"

namespace brellan::companion {
namespace {

// The whole text must be a number: "12" passes, while "12a", "" and an overflowing value fail.
template <class Number>
bool parseNumber(std::string_view text, Number& number, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Runs of spaces count as one separator. The words are views into `line`, so its text must outlive
// them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const auto end = line.find(' ');
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return out;
}

}  // namespace

// Pids are reused, so a pid alone does not identify a process for long; together with its start
// time it does.
std::optional<std::uint64_t> processStartTicks(pid_t pid, const std::filesystem::path& procRoot) {
  if (pid <= 0) return std::nullopt;
  const auto text = readSmallFile(procRoot / std::to_string(pid) / "stat", 4096);
  if (!text) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold spaces and ")": fields count from the last ")".
  const auto close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "7 (a) b) S 1 ..." the text after the last ")" is " S 1 ...", so the first word is "S".
  const std::vector<std::string_view> fields = words(std::string_view(*text).substr(close + 1));
  // fields[0] is field 3 (the state), so field 22 is fields[19].
  if (fields.size() < 20) return std::nullopt;
  if (fields[0] == "Z" || fields[0] == "X") return std::nullopt;  // ended, waiting to be reaped
  std::uint64_t ticks = 0;
  if (!parseNumber(fields[19], ticks)) return std::nullopt;
  return ticks;
}

// Maps each inode on `device` to the pids holding locks on it. Lock kind and mode are not looked
// at, and a pid with several locks on one file appears several times.
std::map<ino_t, std::vector<pid_t>> lockHolders(const std::string& procLocks, dev_t device) {
  std::map<ino_t, std::vector<pid_t>> holders;
  std::string_view text(procLocks);
  while (!text.empty()) {
    const auto newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter reads "1: -> FLOCK ...".
    const std::vector<std::string_view> fields = words(line);
    if (fields.size() < 6 || fields[1] == "->") continue;
    pid_t pid = 0;
    // The kernel shows -1 for a lock that belongs to an open file description and not to a
    // process.
    if (!parseNumber(fields[4], pid) || pid <= 0) continue;
    const std::string_view place = fields[5];
    const auto first = place.find(':');
    // Searching from npos finds nothing, so a missing first colon makes `second` npos as well.
    const auto second = place.find(':', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    unsigned major = 0, minor = 0;
    std::uint64_t inode = 0;
    // Major and minor are hexadecimal, the inode decimal: "08:01:5678" is device 8:1, inode 5678.
    if (!parseNumber(place.substr(0, first), major, 16) || !parseNumber(place.substr(first + 1, second - first - 1), minor, 16) ||
        !parseNumber(place.substr(second + 1), inode)) {
      continue;
    }
    // Inode numbers are unique only within one device, so locks from other devices must be left
    // out.
    if (makedev(major, minor) != device) continue;
    holders[static_cast<ino_t>(inode)].push_back(pid);
  }
  return holders;
}

// An unreadable file gives an empty text, which lockHolders() turns into no holders.
std::string readProcLocks(const std::filesystem::path& procRoot) {
  return readSmallFile(procRoot / "locks", 8u << 20).value_or(std::string());
}

// Returns at most `most` arguments. Absent means the file could not be opened; a process with an
// empty command line gives an empty list. Empty arguments are kept, so later ones stay in their
// places.
std::optional<std::vector<std::string>> processArguments(pid_t pid, const std::filesystem::path& procRoot,
                                                         std::size_t most) {
  const std::string file = procRoot.native() + "/" + std::to_string(pid) + "/cmdline";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string command;
  char buffer[4096];
  // Reads stop once enough NULs have arrived or 64 KiB is reached, so a huge command line is not
  // read whole; its last argument may then be cut short.
  for (ssize_t got; command.size() < 64 * 1024 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    command.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(std::count(command.begin(), command.end(), '\0')) >= most) break;
  }
  ::close(fd);
  std::vector<std::string> arguments;
  std::string_view rest(command);
  while (!rest.empty() && arguments.size() < most) {
    const auto end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return arguments;
}

std::optional<std::filesystem::path> processFolder(pid_t pid, const std::filesystem::path& procRoot) {
  const std::string link = procRoot.native() + "/" + std::to_string(pid) + "/cwd";
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  // readlink() adds no NUL and cuts silently, so a result that fills the buffer may be incomplete
  // and is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
  return std::filesystem::path(std::string(target, static_cast<std::size_t>(length)));
}

std::vector<pid_t> runningPids(const std::filesystem::path& procRoot) {
  std::vector<pid_t> pids;
  const int folder = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return pids;
  // Straight from the kernel: /proc lists hundreds of entries, each looked at by its name alone.
  alignas(dirent64) char buffer[16384];
  // Zero marks the end of the folder and a negative value an error; either way the pids found so
  // far are returned.
  for (ssize_t length; (length = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      pid_t pid = 0;
      // Names such as "self" or "locks" are not whole numbers and drop out here.
      if (parseNumber(std::string_view(entry->d_name), pid) && pid > 0) pids.push_back(pid);
      // Records differ in length, so the step comes from the record itself.
      at += entry->d_reclen;
    }
  }
  ::close(folder);
  return pids;
}

}  // namespace brellan::companion
