#pragma once
// One session file of an agent, read a little at a time: the facts folded from its lines so far and
// its row as last made, kept with what it was made from beyond the facts (the liveness, and whatever
// else of the agent's spoke for it then), so that an appended line makes again only its own row.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "companion/core/appended_lines.h"
#include "model/widget_snapshot.h"

namespace brellan::companion {

// `Facts` is what a source folds from a file's lines; `MadeWith` is what a row depends on besides
// them, compared with == before the kept row is given again.
template <class Facts, class MadeWith>
struct FollowedFile {
  std::filesystem::path file;
  AppendedLines lines;
  Facts facts;

  // Folds what was appended since the last read (from the start, with the facts reset, when the file
  // was replaced or cut), and forgets the kept row.
  template <class Folder>
  void read(Folder& folder) {
    forgetRow();
    lines.read(
        file, [&] { facts = Facts{}; }, [&](std::string_view line) { folder.fold(facts, line); });
  }

  // The row as last made, when it was made with `with`.
  const WidgetSnapshot::Session* keptRow(const MadeWith& with) const {
    return kept_ && kept_->first == with ? &kept_->second : nullptr;
  }
  const WidgetSnapshot::Session& keepRow(MadeWith with, WidgetSnapshot::Session row) const {
    kept_.emplace(std::move(with), std::move(row));
    return kept_->second;
  }
  // Something outside the file that goes into its row changed.
  void forgetRow() const { kept_.reset(); }

 private:
  mutable std::optional<std::pair<MadeWith, WidgetSnapshot::Session>> kept_;
};

// Bytes read so far from every file of a map of followed files.
template <class Files>
std::uint64_t bytesReadOf(const Files& files) {
  std::uint64_t bytes = 0;
  for (const auto& [key, followed] : files) bytes += followed.lines.bytesRead();
  return bytes;
}

}  // namespace brellan::companion
