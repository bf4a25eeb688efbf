// The brellan-widget program run as a user runs it: exit codes, stdout and stderr.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/program_run.h"

namespace brellan {
namespace {

using brellan::testing::TempFolder;
using brellan::testing::writeFile;
using brellan::testing::Outcome;
using json = nlohmann::json;

Outcome runProgram(std::vector<std::string> args) {
  return testing::runProgram(BRELLAN_WIDGET_PROGRAM, std::move(args));
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* mentions;
};

class BadArgumentTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArgumentTest, OneLineOnStderrExitTwoNothingWritten) {
  TempFolder temp;
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args) {
    if (a == "TEMP") a = temp.path().string();
  }
  const Outcome outcome = runProgram(args);
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.back(), '\n');
  EXPECT_NE(outcome.err.find(GetParam().mentions), std::string::npos) << outcome.err;
  EXPECT_TRUE(brellan::testing::folderEntries(temp.path()).empty()) << "no file may be touched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentTest,
    ::testing::Values(BadCase{"unknownOption", {"timeline", "--bogus"}, "--bogus"},
                      BadCase{"nowNotANumber", {"timeline", "--now", "soon"}, "--now"},
                      BadCase{"nowNotFinite", {"placeholder", "--now", "inf"}, "--now"},
                      BadCase{"nowWithoutValue", {"snapshot", "--now"}, "--now"},
                      BadCase{"emptyContainer", {"snapshot", "--container", ""}, "--container"},
                      BadCase{"bothContainerOptions", {"timeline", "--container", "TEMP", "--no-container"}, "--no-container"},
                      BadCase{"unknownSubcommand", {"frobnicate"}, "frobnicate"},
                      BadCase{"noSubcommand", {}, "subcommand"},
                      BadCase{"pinWithoutID", {"pin", "--container", "TEMP"}, "ID"},
                      BadCase{"previewOnTimeline", {"timeline", "--preview"}, "--preview"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, HelpPrintsUsage) {
  const Outcome outcome = runProgram({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("Usage"), std::string::npos);
  for (const char* command : {"placeholder", "snapshot", "timeline", "pin"}) {
    EXPECT_NE(outcome.out.find(command), std::string::npos) << command;
  }
  const Outcome sub = runProgram({"timeline", "--help"});
  EXPECT_EQ(sub.exitCode, 0);
  EXPECT_NE(sub.out.find("--container"), std::string::npos);
}

const std::string oneSession =
    R"({"sessions":[{"id":"1","title":"T","repo":"r","status":"working","activity":"a","done":1,"total":2,)"
    R"("updatedAt":5.5,"mine":true}],"savedAt":4.25})";

TEST(CommandLineTest, PrintsTheProviderAnswersAsJSON) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", oneSession);
  const std::string folder = temp.path().string();

  const Outcome timeline = runProgram({"timeline", "--container", folder, "--now", "1000.5"});
  ASSERT_EQ(timeline.exitCode, 0) << timeline.err;
  EXPECT_EQ(timeline.err, "");
  const json t = json::parse(timeline.out);
  EXPECT_EQ(t, json({{"entries",
                      {{{"date", 1000.5}, {"snapshot", json::parse(oneSession)}},
                       {{"date", 2560.5}, {"snapshot", json::parse(oneSession)}}}},
                     {"policy", {{"after", 1900.5}}}}));
  EXPECT_EQ(timeline.out, t.dump() + "\n") << "compact, one line";

  const Outcome snapshot = runProgram({"snapshot", "--container", folder, "--now", "7", "--preview"});
  ASSERT_EQ(snapshot.exitCode, 0);
  EXPECT_EQ(json::parse(snapshot.out), json({{"date", 7.0}, {"snapshot", json::parse(oneSession)}}));

  const Outcome empty = runProgram({"snapshot", "--no-container", "--now", "7"});
  ASSERT_EQ(empty.exitCode, 0);
  EXPECT_EQ(json::parse(empty.out), json::parse(R"({"date":7.0,"snapshot":{"sessions":[],"savedAt":-63114076800.0}})"));

  const Outcome preview = runProgram({"snapshot", "--no-container", "--now", "7", "--preview"});
  const Outcome placeholder = runProgram({"placeholder", "--container", folder, "--now", "7"});
  ASSERT_EQ(preview.exitCode, 0);
  ASSERT_EQ(placeholder.exitCode, 0);
  EXPECT_EQ(preview.out, placeholder.out) << "both show the sample, made at the same fixed time";
  EXPECT_EQ(json::parse(placeholder.out)["snapshot"]["sessions"].size(), 3u);
}

TEST(CommandLineTest, PinFlipsThePinAndRecordsThePress) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", oneSession);
  const Outcome pin = runProgram({"pin", "--container", temp.path().string(), "1"});
  ASSERT_EQ(pin.exitCode, 0) << pin.err;
  EXPECT_EQ(pin.out, "");
  json expected = json::parse(oneSession);
  expected["sessions"][0]["pinned"] = true;
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-snapshot.json")), expected);
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-actions.json")), json({{"togglePin", {"1"}}}));

  const Outcome dashed = runProgram({"pin", "--container", temp.path().string(), "--", "-x"});
  ASSERT_EQ(dashed.exitCode, 0) << dashed.err;
  EXPECT_EQ(json::parse(*brellan::testing::readFile(temp / "widget-actions.json")), json({{"togglePin", {"1", "-x"}}}));
}

}  // namespace
}  // namespace brellan
