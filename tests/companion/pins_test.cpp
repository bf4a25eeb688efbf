// The pin state: presses toggle once each, a drain that stopped before clearing the list is not
// applied twice, and the state survives restarts in its own file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "companion/core/pin_presses.h"
#include "companion/core/pin_state.h"
#include "companion/core/snapshot_assembly.h"
#include "companion/core/snapshot_publisher.h"
#include "model/actions_json.h"
#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

using Pins = std::set<std::string>;

// Follows pin presses from the widget's actions file into saved pins, and from there into the
// order of the listed sessions. applyPresses folds a list of pressed ids into a PinState;
// SnapshotPublisher does this during publish, hands the pins to a callback that assembles the
// snapshot, saves them and clears the list. A generation number kept among the actions' extra
// members tells a list begun after a clearing from one already applied, and actionsOf builds lists
// with or without it. Further tests cover failed saves and their wording, forgetting old pins, and
// the listing rules.
WidgetActions actionsOf(std::vector<std::string> ids, std::optional<std::int64_t> clearedBy = std::nullopt) {
  WidgetActions actions;
  actions.togglePin = std::move(ids);
  if (clearedBy) actions.extra = UnknownMembers::fromObject({{drainGenerationKey, *clearedBy}});
  return actions;
}

TEST(ApplyPresses, EachPressTogglesOnce) {
  struct Case {
    const char* name;
    Pins before;
    std::vector<std::string> presses;
    Pins after;
  };
  // What counts is whether an id was pressed an odd or even number of times: in the third row a is
  // pressed three times and b once, so both end pinned. Ids are not checked against known
  // sessions.
  const Case cases[] = {
      {"OnePressPins", {}, {"a"}, {"a"}},
      {"SecondPressUnpins", {}, {"a", "a"}, {}},
      {"ThreePressesPin", {}, {"a", "b", "a", "a"}, {"a", "b"}},
      {"PressOnAPinnedSessionUnpins", {"a", "c"}, {"a"}, {"c"}},
      {"UnknownAndEmptyIdsAreKeptAsGiven", {}, {"", "never-seen"}, {"", "never-seen"}},
  };
  for (const Case& c : cases) {
    PinState state;
    state.pinned = c.before;
    EXPECT_EQ(applyPresses(state, actionsOf(c.presses)).pinned, c.after) << c.name;
  }
}

TEST(ApplyPresses, AListAppliedButNotClearedIsNotAppliedAgain) {
  PinState start;
  // The returned state remembers more than the pins: it also knows which presses it has already
  // taken in, and the steps below rely on that.
  const PinState first = applyPresses(start, actionsOf({"a", "b"}));
  ASSERT_EQ(first.pinned, (Pins{"a", "b"}));

  // The drain stopped after saving the state, and no press came after: nothing is applied again.
  EXPECT_EQ(applyPresses(first, actionsOf({"a", "b"})).pinned, (Pins{"a", "b"}));
  // The drain stopped after saving the state: the file still holds its list, with a newer press.
  const PinState resumed = applyPresses(first, actionsOf({"a", "b", "a"}));
  // The first two presses were already applied, so only the third counts: it toggles a off and
  // leaves b. The next step works the same way, with c as the only new press.
  EXPECT_EQ(resumed.pinned, (Pins{"b"}));
  // It stops once more before clearing: still nothing twice.
  EXPECT_EQ(applyPresses(resumed, actionsOf({"a", "b", "a", "c"})).pinned, (Pins{"b", "c"}));

  // Cleared by that drain, the same ids are new presses.
  const WidgetActions cleared = clearedActions(actionsOf({"a", "b"}), first);
  EXPECT_TRUE(cleared.togglePin.empty());
  // The list now carries the generation left by the clearing, so a and b count as new presses and
  // both toggle off. Without that number the same two ids changed nothing above.
  EXPECT_EQ(applyPresses(first, actionsOf({"a", "b"}, cleared.extra.toObject()[drainGenerationKey].get<std::int64_t>())).pinned, Pins{});
}

// Keeps the pin file outside the container the widget reads. temp must stay the first member,
// because members are initialized in order and both paths are built from it. Neither folder exists
// until something creates it.
struct PublishedFolder {
  testing::TempFolder temp;
  std::filesystem::path container = temp / "container";
  std::filesystem::path pinFile = temp / "state" / "brellan-companion" / "pins.json";

  PinTrouble trouble;  // the last publish's

  // A fresh publisher each time, as after a restart of the companion.
  FileChange publish(const std::vector<std::string>& ids) {
    SnapshotPublisher publisher(std::make_shared<foundation::FixedContainer>(container), pinFile);
    const FileChange written = publisher.publish([&](const Pins& pinned) {
      std::vector<WidgetSnapshot::Session> sessions;
      for (const auto& id : ids) {
        WidgetSnapshot::Session session;
        session.id = id;
        // Every session gets the same status and no update time, so a change in their order can
        // come from the pins.
        session.status = SessionStatus::idle;
        sessions.push_back(session);
      }
      return assembleSnapshot(sessions, pinned, ListingRules{foundation::Date{1000}}, false);
    });
    // Taken before the publisher is destroyed at the end of this call, so that a test can still
    // ask why the pins were not saved.
    trouble = publisher.pinTrouble();
    return written;
  }
  WidgetSnapshot snapshot() const { return decodeSnapshot(testing::readFile(container / snapshotFileName).value()).value(); }
  void press(const std::string& actionsText) const { testing::writeFile(container / actionsFileName, actionsText); }
};

TEST(Publisher, DrainsThePressesIntoPinsThatSurviveRestarts) {
  PublishedFolder folder;
  ASSERT_TRUE(folder.publish({"a", "b"}));
  // With no presses, publishing creates no actions file, and the pin state does not appear here
  // because it lives elsewhere.
  EXPECT_EQ(testing::folderEntries(folder.container),
            (std::vector<std::string>{lockFileName, snapshotFileName}));

  // b is pressed once and ends pinned; a is pressed twice and ends as it began. The widgetKey
  // member is there to show that clearing the list rewrites only what belongs to the drain.
  folder.press(R"({"togglePin":["b","a","a"],"widgetKey":{"kept":true}})");
  ASSERT_TRUE(folder.publish({"a", "b"}));
  const WidgetSnapshot snapshot = folder.snapshot();
  ASSERT_EQ(snapshot.sessions.size(), 2u);
  EXPECT_EQ(snapshot.sessions[0].id, "b") << "pinned first";
  EXPECT_EQ(snapshot.sessions[0].pinned, true);
  // An unpinned session has no pinned value at all, rather than false.
  EXPECT_EQ(snapshot.sessions[1].pinned, std::nullopt);
  const auto actions = decodeActions(testing::readFile(folder.container / actionsFileName).value());
  ASSERT_TRUE(actions.has_value());
  EXPECT_TRUE(actions->togglePin.empty());
  EXPECT_EQ(actions->extra.toObject()["widgetKey"], nlohmann::json({{"kept", true}})) << "other keys are kept";

  struct stat info {};
  ASSERT_EQ(::stat(folder.pinFile.c_str(), &info), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Restarted, with no new press: the pin stays. A press on a session not listed is kept for later.
  ASSERT_TRUE(folder.publish({"a", "b"}));
  EXPECT_EQ(folder.snapshot().sessions[0].pinned, true);
  folder.press(R"({"togglePin":["gone"]})");
  ASSERT_TRUE(folder.publish({"a"}));
  // b was not among the sessions of this publish and keeps its pin all the same, so a session that
  // drops out for a while comes back pinned.
  EXPECT_EQ(loadPinState(folder.pinFile).pinned, (Pins{"b", "gone"}));
  ASSERT_TRUE(folder.publish({"a", "b", "gone"}));
  EXPECT_EQ(folder.snapshot().sessions.size(), 3u);
  // b and gone are both pinned, which pushes a, first in neither group, to the last place.
  EXPECT_EQ(folder.snapshot().sessions[2].id, "a");
}

TEST(Publisher, AnUnreadablePinFileFolderLeavesThePressesInTheFile) {
  PublishedFolder folder;
  ASSERT_TRUE(folder.publish({"a"}));
  folder.press(R"({"togglePin":["a"]})");
  // The pin state cannot be saved where a file stands in for its folder.
  std::filesystem::create_directories(folder.pinFile.parent_path().parent_path());
  // A regular file now sits where the pin file's folder would have to be, so the save fails with
  // ENOTDIR whatever the user's permissions.
  testing::writeFile(folder.pinFile.parent_path(), "not a folder");
  // The publish still succeeds: its result tells about the snapshot, while a failed pin save is
  // reported separately through trouble.
  EXPECT_TRUE(folder.publish({"a"}));
  EXPECT_EQ(folder.trouble.reason, PinTrouble::Reason::notSaved);
  EXPECT_EQ(folder.trouble.file, folder.pinFile);
  EXPECT_EQ(folder.trouble.error, ENOTDIR) << "the errno of the save that failed";
  EXPECT_EQ(folder.snapshot().sessions[0].pinned, true) << "the snapshot took the widget's press back";
  EXPECT_EQ(decodeActions(testing::readFile(folder.container / actionsFileName).value())->togglePin,
            std::vector<std::string>{"a"})
      << "a press whose pin could not be saved stays for the next drain";
}

// Saving the pins says whether it was done and, when not, which file and why (what `serve` tells).
TEST(SavePinState, DoneOrTheFileAndTheErrnoOfTheFailedWrite) {
  const testing::TempFolder scratch;
  const std::filesystem::path file = scratch.path() / "state" / "pins.json";
  PinState state;
  state.pinned = {"a"};
  // The state folder does not exist yet, so saving has to create it as well as the file.
  EXPECT_EQ(savePinState(file, state), changed());
  EXPECT_EQ(loadPinState(file).pinned, (std::set<std::string>{"a"}));
  testing::writeFile(scratch.path() / "file", "not a folder");
  const std::filesystem::path under = scratch.path() / "file" / "pins.json";
  // The whole result is compared, so the reason, the path and the errno must all be right.
  EXPECT_EQ(savePinState(under, state), notChanged(FileChangeReason::writeFailed, under, ENOTDIR));
}

TEST(Publisher, ASnapshotThatCannotBeWrittenSaysWhy) {
  PublishedFolder folder;
  // Here the container path itself is a file, so there is no folder to write the snapshot into and
  // publish returns the failure.
  testing::writeFile(folder.container, "a file where the container folder goes");
  EXPECT_EQ(folder.publish({"a"}), notChanged(FileChangeReason::noFolder, folder.container));
}

// The words the companion says its pin troubles in, on stderr.
TEST(Publisher, PinTroublesInWords) {
  EXPECT_EQ(describe(PinTrouble{}), "");
  EXPECT_EQ(describe(PinTrouble{PinTrouble::Reason::unreadable, "/s/pins.json", 0}),
            "brellan-companion: the pin state \"/s/pins.json\" cannot be read; the pins are not saved and the presses "
            "stay in the actions file");
  EXPECT_EQ(describe(PinTrouble{PinTrouble::Reason::notSaved, "/s/pins.json", ENOSPC}),
            "brellan-companion: the pins cannot be saved to \"/s/pins.json\" (No space left on device); the presses "
            "stay in the actions file");
  // An errno of 0 means there is no system error to name, so the parentheses are left out; the row
  // before shows them with ENOSPC.
  EXPECT_EQ(describe(PinTrouble{PinTrouble::Reason::notSaved, "/s/pins.json", 0}),
            "brellan-companion: the pins cannot be saved to \"/s/pins.json\"; the presses stay in the actions file");
  EXPECT_EQ(describe(PinStateMovedAside{"/s/pins.json", "/s/pins.json.unreadable-20270102T120000Z"}),
            "brellan-companion: the pin state \"/s/pins.json\" could not be read; it was moved aside as "
            "\"/s/pins.json.unreadable-20270102T120000Z\" and the pins start anew");
}

TEST(ForgetPins, TheLongGoneAndTheLeastRecentlySeenPastTheBoundAreForgotten) {
  constexpr double now = 800'000'000;
  PinState state;
  state.pinned = {"here", "long-gone"};
  // long-gone is one second past the forgetting limit. here was last seen 40 days ago, but the
  // test's predicate below says it is present, which renews its time to now.
  state.seenAt = {{"here", now - 40 * 24 * 3600.0}, {"long-gone", now - pinForgetSeconds - 1}};
  // One absent pin more than are kept, each seen a second after the one before.
  const auto absent = [](std::size_t i) { return "gone-" + std::to_string(10000 + i); };
  // The bound is inclusive, which makes maxAbsentPins + 1 ids. Their times rise with i, so
  // absent(0) is the oldest and the one that must go.
  for (std::size_t i = 0; i <= maxAbsentPins; ++i) {
    state.pinned.insert(absent(i));
    state.seenAt[absent(i)] = now - 2000 + static_cast<double>(i);
  }
  const PinRetention retention{[](const std::string& id) { return id == "here"; }, now};
  EXPECT_TRUE(forgetLongGonePins(state, retention));
  EXPECT_TRUE(state.pinned.count("here")) << "a session still there keeps its pin however long ago it was judged";
  EXPECT_DOUBLE_EQ(state.seenAt.at("here"), now);
  EXPECT_FALSE(state.pinned.count("long-gone"));
  EXPECT_FALSE(state.pinned.count(absent(0))) << "the least recently seen goes past the bound";
  EXPECT_TRUE(state.pinned.count(absent(maxAbsentPins))) << "the most recently seen stays";
  // The state began with maxAbsentPins + 3 pins; long-gone and absent(0) are dropped, leaving the
  // absent ones up to the bound plus here.
  EXPECT_EQ(state.pinned.size(), maxAbsentPins + 1);
  // A forgotten pin must lose its time as well, or seenAt would keep growing with ids no longer
  // pinned.
  EXPECT_EQ(state.seenAt.size(), state.pinned.size());
}

TEST(Listing, OrderWindowAndLimit) {
  using Session = WidgetSnapshot::Session;
  const auto row = [](std::string id, std::string status, double updated) {
    Session session;
    session.id = std::move(id);
    session.status = SessionStatus::fromKeyword(std::move(status));
    session.updatedAt = foundation::Date{updated};
    return session;
  };
  const double now = 100000;
  // The window is 3600 seconds: closed-old, 7200 seconds back, drops out, while closed-recent, 60
  // seconds back, stays.
  const ListingRules rules{foundation::Date{now}, 3600};
  std::vector<Session> sessions{row("idle-old", "idle", 10),          row("closed-recent", "closed", now - 60),
                                row("closed-old", "closed", now - 7200), row("working", "working", now - 5),
                                row("needs", "needsInput", 50),       row("pinned-closed", "closed", now - 100),
                                row("idle-new", "idle", now - 1),       row("custom", "unknownStatus", now)};
  const auto listed = listSessions(sessions, {"pinned-closed", "idle-old"}, rules);
  std::vector<std::string> ids;
  for (const Session& session : listed) ids.push_back(session.id);
  // Pins lead, with pinned-closed at 99900 before idle-old at 10 even though closed comes last
  // among the unpinned. After them status outweighs recency: needs at 50 stands before working at
  // 99995. The unknown status is kept and placed between idle and closed.
  EXPECT_EQ(ids, (std::vector<std::string>{"pinned-closed", "idle-old", "needs", "working", "idle-new", "custom",
                                           "closed-recent"}));

  std::vector<Session> many;
  // Update times run from 0 to 79, far outside the window, yet working sessions are not dropped
  // for age. The 50 newest remain, from s79 down to s30.
  for (int i = 0; i < 80; ++i) many.push_back(row("s" + std::to_string(i), "working", i));
  const auto capped = listSessions(many, {}, rules);
  ASSERT_EQ(capped.size(), 50u);
  EXPECT_EQ(capped.front().id, "s79");
  EXPECT_EQ(capped.back().id, "s30");
}

}  // namespace
}  // namespace brellan::companion
