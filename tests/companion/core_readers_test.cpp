// The readers the agents' sources share: appended lines, .git/config's origin, /proc's locks and
// start times.

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "companion/core/appended_lines.h"
#include "companion/core/git_origin.h"
#include "companion/core/process_facts.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

namespace fs = std::filesystem;

// Runs the shared readers on small files built in temporary folders and on literal text. The line
// reader keeps its place between calls, so the first test is one ordered story: each expectation
// rests on the reads and writes before it. The git and process functions are called afresh for
// each case, with folder trees or fake proc entries standing ready first. Every file goes through
// write, which creates the parent folder and then truncates or appends.
void write(const fs::path& file, const std::string& text, bool append = false) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, append ? std::ios::app : std::ios::trunc);
  out << text;
}

TEST(AppendedLines, HandsOverCompleteLinesOnceAndStartsAgainWhenReplaced) {
  testing::TempFolder folder;
  const fs::path file = folder / "log.jsonl";
  // The 20 x's appended later exceed this limit of 16 before their newline has even arrived, while
  // every line expected in seen fits within it.
  AppendedLines reader(AppendedLinesLimits{16});
  std::vector<std::string> seen;
  int restarts = 0;
  const auto read = [&] {
    return reader.read(file, [&] { ++restarts; }, [&](std::string_view line) { seen.emplace_back(line); });
  };
  EXPECT_EQ(read(), AppendedLines::Read::failed);
  write(file, "one\ntw");
  read();
  // The tw has no newline yet and is held back; the o that begins the next append completes it as
  // two.
  EXPECT_EQ(seen, (std::vector<std::string>{"one"}));
  // A line longer than the limit is passed over whole, across reads.
  write(file, "o\n" + std::string(20, 'x'), true);
  read();
  // These y's continue the unfinished x's, so the newline ends a single line of 40 characters, and
  // neither half may turn up in seen.
  write(file, std::string(20, 'y') + "\nthree\n", true);
  read();
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(read(), AppendedLines::Read::unchanged);
  // Replaced by a shorter file: read from its start, after the caller forgot what it folded.
  const fs::path other = folder / "new";
  write(other, "fresh\n");
  fs::rename(other, file);
  EXPECT_EQ(read(), AppendedLines::Read::restarted);
  EXPECT_EQ(seen.back(), "fresh");
  EXPECT_EQ(restarts, 2);
}

TEST(GitOrigin, ReadsTheOriginOfTheNearestRepositoryWithoutGit) {
  struct Case {
    const char* config;
    std::optional<std::string> url;
  };
  // The second row shows that section and key names match in any case, that quotes are stripped
  // and that another remote's url is passed over. The third shows that origin must match as a
  // whole, not as a prefix.
  const Case cases[] = {
      {"[core]\n\tbare = false\n[remote \"origin\"]\n\turl = git@github.com:octo/api.git\n", "git@github.com:octo/api.git"},
      {"[remote \"upstream\"]\n url = https://x/a/b\n[Remote \"origin\"]\n  URL = \"https://github.com/octo/web.git\"\n",
       "https://github.com/octo/web.git"},
      {"[remote \"origin-old\"]\n url = https://x/a/b\n", std::nullopt},
      {"; url = nothing\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(originURLInConfig(c.config), c.url) << c.config;

  testing::TempFolder folder;
  write(folder / "repo" / ".git" / "config", cases[0].config);
  fs::create_directories(folder / "repo" / "src" / "deep");
  EXPECT_EQ(originURLOf(folder / "repo" / "src" / "deep"), "git@github.com:octo/api.git");
  // A worktree's .git file leads to the main repository's config.
  write(folder / "main" / ".git" / "config", cases[1].config);
  // The path is relative to the folder holding commondir: from main/.git/worktrees/w, two levels
  // up is main/.git, where the config lies.
  write(folder / "main" / ".git" / "worktrees" / "w" / "commondir", "../..\n");
  write(folder / "wt" / ".git", "gitdir: " + (folder / "main" / ".git" / "worktrees" / "w").string() + "\n");
  EXPECT_EQ(originURLOf(folder / "wt"), "https://github.com/octo/web.git");
  EXPECT_EQ(originURLOf("relative/path"), std::nullopt);

  // The last two path parts count, without .git or a closing slash, so group/sub/repo.git gives
  // sub/repo. With fewer than two parts after the host the answer is empty.
  const std::pair<const char*, const char*> names[] = {
      {"git@github.com:octo/api.git", "octo/api"},     {"https://github.com/octo/api/", "octo/api"},
      {"ssh://git@host:22/group/sub/repo.git", "sub/repo"}, {"https://github.com/", ""},
      {"/srv/git/team/project.git", "team/project"},    {"project", ""},
  };
  for (const auto& [url, expected] : names) EXPECT_EQ(ownerAndNameOf(url), expected) << url;
}

TEST(ProcessFacts, LockHoldersAndStartTimesFromProc) {
  const dev_t device = makedev(0x08, 0x11);
  const std::string locks =
      "1: FLOCK  ADVISORY  WRITE 100 08:11:5555 0 EOF\n"
      "1: -> FLOCK  ADVISORY  WRITE 101 08:11:5555 0 EOF\n"
      "2: POSIX  ADVISORY  READ 102 08:11:6666 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 103 08:12:5555 0 EOF\n"
      "garbage line\n";
  const auto holders = lockHolders(locks, device);
  // Process 101 only waits (the arrow), 103 locks a file on minor 12, and the garbage line is
  // skipped, which leaves inodes 5555 and 6666.
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders.at(5555), std::vector<pid_t>{100});
  EXPECT_EQ(holders.at(6666), std::vector<pid_t>{102});

  testing::TempFolder proc;
  // The name itself holds spaces and parentheses, so fields can be counted only after the last
  // closing one: S is field 3, and 424242 is field 22, the start time.
  write(proc / "7" / "stat", "7 (a) b) c) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 0\n");
  write(proc / "8" / "stat", "8 (z) Z 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 5 0\n");
  EXPECT_EQ(processStartTicks(7, proc.path()), 424242u);
  EXPECT_EQ(processStartTicks(8, proc.path()), std::nullopt);  // ended, not reaped
  EXPECT_EQ(processStartTicks(9, proc.path()), std::nullopt);
  EXPECT_TRUE(processStartTicks(::getpid()).has_value());
}

}  // namespace
}  // namespace brellan::companion
