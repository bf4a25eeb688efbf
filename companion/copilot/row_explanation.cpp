/*
 * Prints a row field by field, with the sources of each field beneath it. Sources carry a byte
 * offset plus one, so the offsets are collected first and turned into line numbers in a single
 * pass over the log, before any text is written. A log that cannot be opened costs only the line
 * numbers: the byte offset is printed instead.
 */
#include "companion/copilot/row_explanation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "platform/foundation/file_descriptor.h"

namespace brellan::companion {
namespace {

// The line number of each byte offset, counted through the log once.
std::map<std::uint64_t, std::uint64_t> lineNumbers(const std::filesystem::path& log, std::vector<std::uint64_t> offsets) {
  std::map<std::uint64_t, std::uint64_t> lines;
  if (offsets.empty()) return lines;
  // The scan below only moves forward, so the offsets must be ascending; duplicates are fine, as
  // the inner loop takes all those equal to the current byte.
  std::sort(offsets.begin(), offsets.end());
  const foundation::FileDescriptor file(::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return lines;
  std::array<char, 1 << 16> buffer{};
  std::uint64_t at = 0, line = 1;
  auto next = offsets.begin();
  while (next != offsets.end()) {
    const ssize_t length = ::read(file.get(), buffer.data(), buffer.size());
    if (length <= 0) break;
    for (ssize_t i = 0; i < length && next != offsets.end(); ++i, ++at) {
      while (next != offsets.end() && *next == at) lines[*next++] = line;
      if (buffer[static_cast<std::size_t>(i)] == '\n') ++line;
    }
  }
  return lines;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string explainRow(const WidgetSnapshot::Session& row, const std::vector<FieldSource>& sources,
                       const std::filesystem::path& sessionFolder) {
  std::vector<std::uint64_t> offsets;
  for (const FieldSource& source : sources) {
    if (source.place != 0) offsets.push_back(source.place - 1);
  }
  const auto lines = lineNumbers(sessionFolder / "events.jsonl", offsets);
  const std::pair<const char*, std::string> fields[] = {
      {"title", quoted(row.title)},
      {"repo", quoted(row.repo)},
      {"status", quoted(row.status.keyword())},
      {"question", row.question ? quoted(*row.question) : "(none)"},
      {"activity", quoted(row.activity)},
      {"done", std::to_string(row.done)},
      {"total", std::to_string(row.total)},
      {"updatedAt", std::to_string(row.updatedAt.secondsSinceReferenceDate)},
  };
  std::ostringstream out;
  out << row.id << "  (" << sessionFolder.string() << ")\n";
  for (const auto& [field, value] : fields) {
    // Pads names to one column. A name longer than 11 characters would wrap the unsigned
    // subtraction, so widen this when adding one; "updatedAt" has 9 and gets 2 spaces.
    out << "  " << field << std::string(11 - std::string_view(field).size(), ' ') << value << '\n';
    for (const FieldSource& source : sources) {
      if (source.field != field) continue;
      out << "             <- ";
      if (!source.file.empty()) {
        out << source.file;
        if (source.place != 0) {
          const auto line = lines.find(source.place - 1);
          // An offset the scan never reached, such as one past the end of the log, has no entry.
          if (line != lines.end()) {
            out << " line " << line->second;
          } else {
            out << " at byte " << source.place - 1;
          }
        }
        out << ": ";
      }
      out << source.detail << '\n';
    }
  }
  return out.str();
}

std::string explainUntracedRow(const WidgetSnapshot::Session& row, const std::string& agentName) {
  // The message travels as the folder path only to be printed in the heading; with no sources
  // there are no offsets, so no log is opened.
  return explainRow(row, {}, agentName + ": its rules are in docs/companion.md; no file and line are kept per field");
}

}  // namespace brellan::companion
