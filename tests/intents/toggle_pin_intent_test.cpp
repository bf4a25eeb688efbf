/*
 * Presses the pin intent against real files in a temporary folder and checks what each press
 * leaves behind: the flipped pin in the snapshot, the id added to the actions file and a request
 * to reload the widget. A press runs on another thread and hands back a future, so the tests wait
 * for it with get() before they read the files or the recorded reloads. Further tests fix the
 * order of the two file renames and the reload, presses that overlap, and the lookup of a
 * performer by the intent's name. The last one checks the id comparison that finds the session.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "intents/canonical_match.h"
#include "intents/toggle_pin_performer.h"
#include "platform/foundation/file_calls.h"
#include "platform/widgetkit/widget_center.h"
#include "tests/support/temp_folder.h"

namespace brellan {
namespace {

using brellan::testing::readFile;
using brellan::testing::TempFolder;
using brellan::testing::writeFile;
using json = nlohmann::json;
namespace fs = std::filesystem;

// Members in extra are laid down first and then updated, so the fixed fields win over an extra of
// the same name. Without a value for pinned the key is left out altogether, which the tests keep
// apart from false.
json session(const std::string& id, std::optional<bool> pinned, json extra = json::object()) {
  json s = std::move(extra);
  s.update({{"id", id}, {"title", "T"}, {"repo", "r"}, {"status", "working"}, {"activity", "a"},
            {"done", 1}, {"total", 2}, {"updatedAt", 10.5}});
  if (pinned) s["pinned"] = *pinned;
  return s;
}

// The members beside the sessions are there to be preserved: the tests compare the whole document
// after a press, so losing savedAt or the nested app object would show.
json snapshotWith(std::vector<json> sessions) {
  return json{{"sessions", std::move(sessions)}, {"savedAt", 99.25}, {"needsAccess", false}, {"app", {{"v", 3}}}};
}

// Records every reload request and the thread that made it.
struct Reloads {
  // The listener is called on the thread of the press, not the test's, so both vectors are filled
  // under this lock.
  std::mutex mutex;
  std::vector<std::string> kinds;
  std::vector<std::thread::id> threads;
  // Declared last, so it starts listening once the mutex and the vectors exist and stops before
  // they are destroyed. It holds this, so the object must stay where it was made.
  widgetkit::ScopedWidgetCenterListener listener{[this](const std::string& kind) {
    std::lock_guard lock(mutex);
    kinds.push_back(kind);
    threads.push_back(std::this_thread::get_id());
  }};
};

// One starting snapshot and the ids pressed on it in turn. In pinnedAfter the outer optional says
// whether the snapshot changes at all; the inner ones stand for the sessions by index, and an
// empty one means that the session has no pinned key.
struct PressCase {
  const char* name;
  std::optional<json> before;  // absent: no snapshot file
  std::vector<std::string> presses;
  // Absent: the snapshot file must be byte for byte as before (or still missing).
  std::optional<std::vector<std::optional<bool>>> pinnedAfter;
  friend void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }
};

class TogglePinIntentTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(TogglePinIntentTest, FlipsTheFirstMatchRecordsThePressAndReloads) {
  const auto& c = GetParam();
  TempFolder temp;
  const fs::path snapshotFile = temp / "widget-snapshot.json";
  const fs::path actionsFile = temp / "widget-actions.json";
  std::optional<std::string> beforeBytes;
  if (c.before) {
    beforeBytes = c.before->dump();
    writeFile(snapshotFile, *beforeBytes);
  }
  const widgetkit::IntentRunContext context{std::make_shared<foundation::FixedContainer>(temp.path())};
  Reloads reloads;

  // Each press is finished before the next begins, so in absentTrueThenFalse the second press
  // reads what the first wrote: absent, then true, then false.
  for (const auto& id : c.presses) {
    auto done = performTogglePin(TogglePinIntent(id), context);
    done.get();
  }

  // Both sides are optionals, so for noFile this compares empty with empty and shows that the
  // press did not create a snapshot.
  if (!c.pinnedAfter) {
    EXPECT_EQ(readFile(snapshotFile), beforeBytes) << "nothing may be written";
  } else {
    const json after = json::parse(*readFile(snapshotFile));
    // The expectation starts from the full document before the press and touches nothing but
    // pinned, so any other difference in the file fails the comparison. For duplicateIdsFirstOnly,
    // {true, empty} sets the key on session 0 and leaves session 1 without one.
    json expected = *c.before;
    for (std::size_t i = 0; i < c.pinnedAfter->size(); ++i) {
      if ((*c.pinnedAfter)[i]) {
        expected["sessions"][i]["pinned"] = *(*c.pinnedAfter)[i];
      } else {
        expected["sessions"][i].erase("pinned");
      }
    }
    EXPECT_EQ(after, expected) << "only the toggled pins change; unknown keys stay";
  }
  // The actions file is expected even where no session matched or no snapshot exists. In
  // nfdPressMatchesNfcId it holds the decomposed id that was pressed, not the composed one of the
  // session.
  const auto actions = readFile(actionsFile);
  ASSERT_TRUE(actions.has_value());
  EXPECT_EQ(json::parse(*actions), json({{"togglePin", c.presses}})) << "every press is recorded, as given";
  EXPECT_EQ(reloads.kinds, std::vector<std::string>(c.presses.size(), "BrellanSessions"));
  for (const auto& thread : reloads.threads) EXPECT_NE(thread, std::this_thread::get_id());
}

// The same word in 5 bytes here and in 6 below, so a comparison of bytes alone would call them
// different.
const std::string composedCafe = "caf\xC3\xA9";       // "café" with U+00E9
const std::string decomposedCafe = "cafe\xCC\x81";    // "cafe" + U+0301

INSTANTIATE_TEST_SUITE_P(
    Cases, TogglePinIntentTest,
    ::testing::Values(
        PressCase{"absentBecomesTrue", snapshotWith({session("a", std::nullopt), session("b", std::nullopt)}), {"a"},
                  std::vector<std::optional<bool>>{true, std::nullopt}},
        PressCase{"absentTrueThenFalse", snapshotWith({session("a", std::nullopt)}), {"a", "a"},
                  std::vector<std::optional<bool>>{false}},
        PressCase{"trueBecomesFalse", snapshotWith({session("a", true)}), {"a"}, std::vector<std::optional<bool>>{false}},
        PressCase{"falseBecomesTrue", snapshotWith({session("a", false)}), {"a"}, std::vector<std::optional<bool>>{true}},
        PressCase{"unknownId", snapshotWith({session("a", true)}), {"zzz"}, std::nullopt},
        PressCase{"caseMatters", snapshotWith({session("abc", std::nullopt)}), {"ABC"}, std::nullopt},
        PressCase{"noFile", std::nullopt, {"a"}, std::nullopt},
        PressCase{"undecodableFileIsNotWritten", json{{"sessions", 1}}, {"a"}, std::nullopt},
        PressCase{"duplicateIdsFirstOnly", snapshotWith({session("a", std::nullopt), session("a", std::nullopt)}), {"a"},
                  std::vector<std::optional<bool>>{true, std::nullopt}},
        PressCase{"nfdPressMatchesNfcId", snapshotWith({session("x", std::nullopt), session(composedCafe, std::nullopt)}),
                  {decomposedCafe}, std::vector<std::optional<bool>>{std::nullopt, true}},
        PressCase{"nfcPressMatchesNfdId", snapshotWith({session(decomposedCafe, false)}), {composedCafe},
                  std::vector<std::optional<bool>>{true}},
        PressCase{"unknownKeysSurvive",
                  snapshotWith({session("a", std::nullopt, {{"branch", "main"}, {"meta", {1, "two", nullptr}}})}), {"a"},
                  std::vector<std::optional<bool>>{true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rename of each file is its moment of change; record their order.
std::mutex renamesMutex;
std::vector<std::string> renamedTo;
// A plain function with no captures, so its record lives at namespace scope. The name is noted
// before the rename is tried, and the work goes to the libc table directly, because going through
// the override would call this function again.
int recordingRename(const char* from, const char* to) {
  {
    std::lock_guard lock(renamesMutex);
    renamedTo.push_back(fs::path(to).filename().string());
  }
  return foundation::libcFileCalls().rename(from, to);
}

TEST(TogglePinIntentOrderTest, SnapshotThenActionsThenReload) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", snapshotWith({session("a", std::nullopt)}).dump());
  // A copy of the libc calls with rename alone replaced, so the files are still really written.
  foundation::FileCalls calls = foundation::libcFileCalls();
  calls.rename = recordingRename;
  // The list outlives a single test, so names left by an earlier run in the same process must go
  // first.
  renamedTo.clear();
  const foundation::ScopedFileCallsOverride override(calls);

  std::vector<std::string> renamedBeforeReload;
  // Copies the list at the moment of the reload. A reload asked for before the actions file was in
  // place would leave just the snapshot's name in the copy.
  widgetkit::ScopedWidgetCenterListener listener([&](const std::string&) {
    std::lock_guard lock(renamesMutex);
    renamedBeforeReload = renamedTo;
  });
  performTogglePin(TogglePinIntent("a"), {std::make_shared<foundation::FixedContainer>(temp.path())}).get();
  EXPECT_EQ(renamedBeforeReload, (std::vector<std::string>{"widget-snapshot.json", "widget-actions.json"}));
}

// An id that is not UTF-8 matches no session (not even one holding U+FFFD) and cannot be
// written to the actions file: nothing is written, and the reload is still asked for.
TEST(TogglePinIntentTest, ABrokenIdWritesNothing) {
  TempFolder temp;
  const std::string before = snapshotWith({session("\xEF\xBF\xBD", std::nullopt)}).dump();
  writeFile(temp / "widget-snapshot.json", before);
  Reloads reloads;
  performTogglePin(TogglePinIntent("\xFF"), {std::make_shared<foundation::FixedContainer>(temp.path())}).get();
  EXPECT_EQ(readFile(temp / "widget-snapshot.json"), before);
  EXPECT_FALSE(fs::exists(temp / "widget-actions.json"));
  EXPECT_EQ(reloads.kinds, std::vector<std::string>{"BrellanSessions"});
}

// Covers both forms of a missing container, a null pointer and an object that reports none, and in
// the second press also an intent without a session id. Neither get() may throw, and each press
// still asks for one reload.
TEST(TogglePinIntentTest, WithoutAContainerOnlyTheReloadHappens) {
  Reloads reloads;
  performTogglePin(TogglePinIntent("a"), {nullptr}).get();
  performTogglePin(TogglePinIntent(), {std::make_shared<foundation::UnavailableContainer>()}).get();
  EXPECT_EQ(reloads.kinds, (std::vector<std::string>{"BrellanSessions", "BrellanSessions"}));
}

// Each session gets ten flips, an even number, so a ends at true where it began, and b goes from
// absent to true and ends at an explicit false. One flip lost to a race would leave nine and turn
// the result round; the 20 recorded ids check the actions file in the same way.
TEST(TogglePinIntentTest, OverlappingPressesLoseNothing) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", snapshotWith({session("a", true), session("b", std::nullopt)}).dump());
  const widgetkit::IntentRunContext context{std::make_shared<foundation::FixedContainer>(temp.path())};
  std::vector<std::future<widgetkit::IntentResult>> running;
  // The futures are kept, and none is waited for until all 20 presses have been asked for, which
  // lets the runs overlap.
  for (int i = 0; i < 20; ++i) running.push_back(performTogglePin(TogglePinIntent(i % 2 == 0 ? "a" : "b"), context));
  for (auto& run : running) run.get();
  const json after = json::parse(*readFile(temp / "widget-snapshot.json"));
  EXPECT_EQ(after["sessions"][0]["pinned"], true) << "ten toggles of a";
  EXPECT_EQ(after["sessions"][1]["pinned"], false) << "ten toggles of b, from absent";
  EXPECT_EQ(json::parse(*readFile(temp / "widget-actions.json"))["togglePin"].size(), 20u);
}

TEST(TogglePinIntentDeclarationTest, TitlesParameterAndDiscoverability) {
  EXPECT_EQ(TogglePinIntent::title(), "Pin session");
  // Comparing addresses shows that both calls return a reference to one object.
  EXPECT_EQ(&TogglePinIntent::title(), &TogglePinIntent::title()) << "made once";
  EXPECT_FALSE(TogglePinIntent::isDiscoverable);
  const TogglePinIntent blank;
  EXPECT_EQ(blank.sessionID.title(), "Session");
  EXPECT_FALSE(blank.sessionID.value().has_value());
  const TogglePinIntent forRow("1");
  EXPECT_EQ(forRow.sessionID.title(), "Session");
  EXPECT_EQ(forRow.sessionID.value(), "1");
  EXPECT_EQ(forRow.actionName(), "TogglePinIntent");
  EXPECT_EQ(forRow.actionValues(), (ui::ActionValues{{"sessionID", "1"}}));
  // A parameter that was not set is still listed under its key, with an empty value.
  EXPECT_EQ(blank.actionValues(), (ui::ActionValues{{"sessionID", std::nullopt}}));
}

// What the host runs is found by the pressed intent's name and rebuilt from its values alone: a value
// of another type with the same name and values is performed alike, and another name not at all.
TEST(TogglePinIntentTest, TheRegisteredPerformerRunsAnIntentByItsNameAndValues) {
  struct Pressed final : ui::ButtonAction {
    std::string name;
    std::string actionName() const override { return name; }
    // Names the second session, so the flip further down proves that the id was taken from these
    // values.
    ui::ActionValues actionValues() const override { return {{"sessionID", "b"}}; }
  };
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", snapshotWith({session("a", std::nullopt), session("b", false)}).dump());
  const widgetkit::IntentRunContext context{std::make_shared<foundation::FixedContainer>(temp.path())};
  const widgetkit::IntentPerformers performers = withTogglePin({});
  Pressed other;
  other.name = "OpenSessionIntent";
  EXPECT_FALSE(performers.canPerform(other));
  // For a name with no performer the result is an empty optional, not a future that does nothing.
  EXPECT_FALSE(performers.perform(other, context).has_value());
  EXPECT_FALSE(widgetkit::IntentPerformers{}.canPerform(TogglePinIntent("a")));

  Pressed pin;
  pin.name = "TogglePinIntent";
  ASSERT_TRUE(performers.canPerform(pin));
  auto done = performers.perform(pin, context);
  ASSERT_TRUE(done.has_value());
  done->get();
  const json after = json::parse(readFile(temp / "widget-snapshot.json").value_or("{}"));
  EXPECT_FALSE(after["sessions"][0].contains("pinned"));
  EXPECT_EQ(after["sessions"][1]["pinned"], true);
}

TEST(CanonicalIDTest, MatchesCanonicalEquivalentsOnly) {
  struct Row {
    std::string a, b;
    bool match;
  };
  // Equal broken bytes still match each other; what must not happen is a match between different
  // broken bytes, or with a real U+FFFD, through a shared replacement character.
  const std::vector<Row> rows{
      {"abc", "abc", true},
      {"abc", "Abc", false},
      {composedCafe, decomposedCafe, true},
      {"\xE2\x84\xAB", "\xC3\x85", true},   // ANGSTROM SIGN and A WITH RING are canonically equivalent
      {"\xEF\xAC\x81", "fi", false},        // a compatibility ligature is not canonical
      {"", "", true},
      {"\xFF", "\xFE", false},              // broken text never matches through U+FFFD
      {"\xFF", "\xFF", true},
      {"\xFF", "\xEF\xBF\xBD", false},
  };
  for (const auto& row : rows) {
    // By default dump throws on text that is not UTF-8, so the replace handler is needed to print
    // the \xFF rows when one fails.
    EXPECT_EQ(CanonicalID(row.a).matches(row.b), row.match) << json(row.a).dump(-1, ' ', false, json::error_handler_t::replace)
                                                            << " vs " << json(row.b).dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace
}  // namespace brellan
