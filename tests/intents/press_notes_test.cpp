// What a pin press tells about its two steps, and that a failure escaping the run is told as a press
// that may be lost: never as a recorded one.

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "intents/toggle_pin_performer.h"
#include "platform/widgetkit/widget_center.h"

namespace brellan {
namespace {

// One call of pressNotes: toggled and recorded are the outcomes of the pin's flip and of the
// recording, and notes holds the lines expected back, in order. An empty list means that the press
// has nothing to tell.
struct NotesCase {
  const char* name;
  FileChange toggled;
  FileChange recorded;
  std::vector<std::pair<std::string, bool>> notes;  // line, dropped
  // GoogleTest finds this friend by argument-dependent lookup and shows the case's name in a
  // failure instead of the raw bytes of the struct.
  friend void PrintTo(const NotesCase& c, std::ostream* out) { *out << c.name; }
};

class PressNotesTest : public ::testing::TestWithParam<NotesCase> {};

TEST_P(PressNotesTest, OneLinePerFailureThePressOwnMarkedDropped) {
  std::vector<std::pair<std::string, bool>> told;
  // Each note becomes a plain pair, so one comparison checks the text, the dropped flag, the order
  // and the number of lines.
  for (const auto& note : pressNotes("zzz", GetParam().toggled, GetParam().recorded)) told.emplace_back(note.line, note.dropped);
  EXPECT_EQ(told, GetParam().notes);
}

// A timeout carries how long the lock was waited for: 10000 ms here, which the line expected in
// oneCauseToldOnce shows as 10.0 s.
FileChange lockTimedOut() {
  FileChange change = notChanged(FileChangeReason::lockTimedOut, "/c/widget-files.lock");
  change.patience = std::chrono::milliseconds{10000};
  return change;
}

// Only a failed recording marks a line as dropped; a failed flip beside a recorded press is told
// with false. When both steps fail for one cause, just the recording's line remains, as with the
// lock and the missing container. Write failures on two different files give two lines, the flip's
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PressNotesTest,
    ::testing::Values(
        NotesCase{"bothDone", changed(), changed(), {}},
        NotesCase{"noSuchSession", notChanged(FileChangeReason::nothingToChange), changed(),
                  {{"no session with the id \"zzz\" is in the snapshot", false}}},
        NotesCase{"noSnapshotFile", notChanged(FileChangeReason::snapshotMissing, "/c/widget-snapshot.json"), changed(),
                  {{"the pin in the snapshot was not flipped: there is no snapshot file /c/widget-snapshot.json", false}}},
        NotesCase{"oneCauseToldOnce", lockTimedOut(), lockTimedOut(),
                  {{"the press was not recorded: the lock file /c/widget-files.lock stayed locked for more than 10.0 s", true}}},
        NotesCase{"noContainerToldOnce", notChanged(FileChangeReason::noContainer), notChanged(FileChangeReason::noContainer),
                  {{"the press was not recorded: the shared container cannot be found", true}}},
        NotesCase{"twoCauses", notChanged(FileChangeReason::writeFailed, "/c/widget-snapshot.json", ENOSPC),
                  notChanged(FileChangeReason::writeFailed, "/c/widget-actions.json", ENOSPC),
                  {{"the pin in the snapshot was not flipped: cannot write /c/widget-snapshot.json: No space left on device", false},
                   {"the press was not recorded: cannot write /c/widget-actions.json: No space left on device", true}}},
        NotesCase{"flippedNotRecorded", changed(), notChanged(FileChangeReason::idNotUTF8),
                  {{"the press was not recorded: the id is not valid UTF-8", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A container whose folder cannot even be asked for: the library throws from inside the transaction.
class ThrowingContainer final : public foundation::SharedContainer {
 public:
  std::optional<std::filesystem::path> url() const override { throw std::runtime_error("the folder's name ran out"); }
};

TEST(PressEscapeTest, AFailureEscapingTheRunIsToldAsADroppedPressAndTheRunStillEnds) {
  // Guards notes and reloads, which the two callbacks may change on the run's own thread.
  std::mutex mutex;
  std::vector<widgetkit::IntentNote> notes;
  int reloads = 0;
  const widgetkit::ScopedWidgetCenterListener listener{[&](const std::string&) {
    const std::lock_guard lock(mutex);
    ++reloads;
  }};
  const widgetkit::IntentRunContext context{std::make_shared<ThrowingContainer>(), [&](const widgetkit::IntentNote& note) {
                                              const std::lock_guard lock(mutex);
                                              notes.push_back(note);
                                            }};
  auto run = performTogglePin(TogglePinIntent("a"), context);
  // The wait is bounded, so a run that never ends fails here instead of blocking in get().
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // get() rethrows an exception left in the future, so getting past it shows that the container's
  // exception stayed inside the run.
  run.get();
  const std::lock_guard lock(mutex);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].dropped);
  EXPECT_EQ(notes[0].line, "the press may not have been recorded: the folder's name ran out");
  EXPECT_EQ(reloads, 1) << "the redraw is still asked for";
}

}  // namespace
}  // namespace brellan
