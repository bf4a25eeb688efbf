// Logs recorded from the real Copilot CLI (offline, against the conformance suite's scripted model;
// long texts cut, paths replaced), read a line at a time: after each chosen line, the row says
// what the session was doing at that moment.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "companion/copilot/copilot_folder.h"
#include "tests/companion/copilot_fixture.h"

namespace brellan::companion {
namespace {

using namespace fixture;

std::vector<std::string> recordedLines(const std::string& name) {
  std::ifstream file(std::string(BRELLAN_RECORDED_LOGS) + "/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line + "\n");
  return lines;
}

struct Moment {
  std::size_t lines;  // the log up to and with this line
  const char* status;
  std::optional<std::string> question;
  const char* activity;
};

struct Recording {
  const char* file;
  std::vector<Moment> moments;
};
void PrintTo(const Recording& recording, std::ostream* out) { *out << recording.file; }

const Recording recordings[] = {
    {"copilot-1.0.102-interactive.jsonl",
     {
         {3, "working", std::nullopt, "Working"},                                   // the prompt
         {8, "working", std::nullopt, "Create a marker file"},                      // a shell command starts
         {9, "needsInput", "Allow touch made.txt?", "Create a marker file"},        // its permission
         {10, "working", std::nullopt, "Create a marker file"},                     // approved
         {12, "idle", std::nullopt, "Working"},                                     // the first turn pair ends
         {13, "working", std::nullopt, "Working"},                                  // the next begins
         {16, "needsInput", "Which colour should the button be?", "Waiting for response"},  // a form
         {17, "working", std::nullopt, "Waiting for response"},                     // answered, not completed
         {18, "working", std::nullopt, "Working"},
         {29, "working", std::nullopt, "Run the slow tests"},
         {30, "needsInput", "Allow sleep 6?", "Run the slow tests"},
         {32, "working", std::nullopt, "Working"},
         {37, "needsInput", "Approve the plan?", "The plan: do it"},
         {43, "idle", std::nullopt, "Working"},
         {44, "idle", std::nullopt, "Working"},  // session.shutdown
     }},
    {"copilot-1.0.63-prompt.jsonl",
     {
         {4, "working", std::nullopt, "Working"},
         {7, "working", std::nullopt, "Reading the code"},   // report_intent
         {9, "idle", std::nullopt, "Reading the code"},      // between turn pairs: the intent of the prompt
         {17, "working", std::nullopt, "Run the slow tests"},
         {20, "working", std::nullopt, "Reading the code"},
         {27, "working", std::nullopt, "Explore the code"},  // a sub-agent starts
         {31, "working", std::nullopt, "Explore the code"},  // its own calls do not count
         {34, "working", std::nullopt, "Reading the code"},
         {39, "idle", std::nullopt, "Reading the code"},
     }},
};

class RecordedLog : public ::testing::TestWithParam<Recording> {};

TEST_P(RecordedLog, EachMomentGivesTheRowOfWhatTheSessionDid) {
  const std::vector<std::string> lines = recordedLines(GetParam().file);
  ASSERT_GE(lines.size(), GetParam().moments.back().lines) << GetParam().file;
  const CopilotHome home;
  const SessionFolder session = home.session("recorded");
  session.writeLog({});
  CopilotFolder folder(home.home());
  folder.rescan();
  std::size_t written = 0;
  for (const Moment& moment : GetParam().moments) {
    // Appended as the CLI appends, and read incrementally as `run` reads.
    session.appendLog(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(written),
                                               lines.begin() + static_cast<std::ptrdiff_t>(moment.lines)));
    written = moment.lines;
    folder.refresh("recorded", logPart);
    const auto rows = folder.describe();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status.keyword(), moment.status) << "after line " << moment.lines;
    EXPECT_EQ(rows[0].question, moment.question) << "after line " << moment.lines;
    EXPECT_EQ(rows[0].activity, moment.activity) << "after line " << moment.lines;
    EXPECT_EQ(rows[0].repo, "web-app");
  }
}

INSTANTIATE_TEST_SUITE_P(Copilot, RecordedLog, ::testing::ValuesIn(recordings), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace brellan::companion
