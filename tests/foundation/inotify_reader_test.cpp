// The one inotify reader: events decoded from a recorded buffer (names padded as the kernel pads
// them, the overflow event, a torn end), read from a descriptor until it is empty, and the owned
// descriptor it holds.

#include "platform/foundation/inotify_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace brellan::foundation {
namespace {

// Owns a copy of the name, so events can be compared after the buffer they were decoded from is
// gone. The defaulted equality lets a test compare whole vectors, order included.
struct Seen {
  int watch;
  std::uint32_t mask;
  std::string name;
  bool operator==(const Seen&) const = default;
};

// Appends one event as the kernel lays it out: the header, then the name padded with NULs to `len`.
void record(std::vector<std::byte>& buffer, int watch, std::uint32_t mask, const std::string& name = {}) {
  inotify_event header{};
  header.wd = watch;
  header.mask = mask;
  // Room for at least one NUL, rounded up to a multiple of 16: "first" (5) gives 16,
  // "widget-snapshot.json" (20) gives 36 / 16 * 16 = 32. An event without a name has no bytes
  // after its header.
  header.len = name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1 + 15) / 16 * 16);
  const std::size_t at = buffer.size();
  // The bytes added by resize are zero, which supplies the padding; only the name's own characters
  // are copied over them below.
  buffer.resize(at + sizeof header + header.len);
  std::memcpy(buffer.data() + at, &header, sizeof header);
  std::memcpy(buffer.data() + at + sizeof header, name.data(), name.size());
}

// The handler keeps a reference, so `seen` must outlive it. It appends, so a vector used for a
// second reading still holds the first one's events.
WatchEventHandler collect(std::vector<Seen>& seen) {
  return [&seen](const WatchEvent& event) { seen.push_back({event.watch, event.mask, std::string(event.name)}); };
}

// The overflow stands second, so a decoder that stopped there would lose the two events behind it.
std::vector<std::byte> recordedQueue() {
  std::vector<std::byte> buffer;
  record(buffer, 1, IN_CLOSE_WRITE, "widget-snapshot.json");
  record(buffer, -1, IN_Q_OVERFLOW);
  record(buffer, 2, IN_DELETE_SELF);
  record(buffer, 1, IN_MOVED_TO | IN_ISDIR, "a");
  return buffer;
}

// Three entries for four records: the overflow is reported in the reading and never reaches the
// handler.
const std::vector<Seen> recordedEvents = {
    {1, IN_CLOSE_WRITE, "widget-snapshot.json"}, {2, IN_DELETE_SELF, ""}, {1, IN_MOVED_TO | IN_ISDIR, "a"}};

TEST(WatchEvents, DecodeEveryEventAndReportTheOverflowApart) {
  std::vector<Seen> seen;
  const WatchReading reading = decodeWatchEvents(recordedQueue(), collect(seen));
  EXPECT_EQ(seen, recordedEvents);
  EXPECT_EQ(reading.events, 3u);
  EXPECT_TRUE(reading.overflowed);
  EXPECT_TRUE(reading.any());

  std::vector<std::byte> overflowOnly;
  record(overflowOnly, -1, IN_Q_OVERFLOW);
  const WatchReading alone = decodeWatchEvents(overflowOnly, collect(seen));
  EXPECT_EQ(alone.events, 0u);
  EXPECT_TRUE(alone.overflowed && alone.any()) << "an overflow alone still asks for everything again";
  EXPECT_FALSE(decodeWatchEvents({}, collect(seen)).any());
}

TEST(WatchEvents, ATornEndIsDroppedNotReadPast) {
  std::vector<std::byte> buffer;
  record(buffer, 1, IN_CLOSE_WRITE, "first");
  const std::size_t whole = buffer.size();
  record(buffer, 1, IN_CLOSE_WRITE, "second-name-longer-than-sixteen");
  // The first event takes 16 + 16 = 32 bytes and the second 16 + 32 = 48. The cuts fall at 35,
  // inside the second header; at 48, after a whole header whose name is missing; and at 79, one
  // byte short of the end.
  for (const std::size_t cut : {whole + 3, whole + sizeof(inotify_event), buffer.size() - 1}) {
    std::vector<Seen> seen;
    // A copy of just the cut bytes, so the missing ones do not lie readable right behind the end.
    const std::vector<std::byte> torn(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(decodeWatchEvents(torn, collect(seen)).events, 1u) << "cut at " << cut;
    EXPECT_EQ(seen, (std::vector<Seen>{{1, IN_CLOSE_WRITE, "first"}}));
  }
}

TEST(InotifyReader, ReadsARecordedQueueFromADescriptorUntilItIsEmpty) {
  int ends[2];
  // The write end stays open, so without O_NONBLOCK the read that finds the pipe empty would wait
  // forever instead of failing with EAGAIN.
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  FileDescriptor writeEnd(ends[1]);
  InotifyReader reader{FileDescriptor(ends[0])};
  const std::vector<std::byte> queue = recordedQueue();
  ASSERT_EQ(::write(writeEnd.get(), queue.data(), queue.size()), static_cast<ssize_t>(queue.size()));
  ASSERT_EQ(::write(writeEnd.get(), queue.data(), queue.size()), static_cast<ssize_t>(queue.size()));

  std::vector<Seen> seen;
  const WatchReading reading = reader.read(collect(seen));
  EXPECT_TRUE(reading.overflowed);
  EXPECT_EQ(reading.events, 6u);
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_FALSE(reader.read(collect(seen)).any()) << "the first reading emptied the descriptor";
}

TEST(InotifyReader, ReportsWhatHappensInAWatchedFolder) {
  brellan::testing::TempFolder folder;
  InotifyReader reader;
  ASSERT_TRUE(reader.valid());
  const int watch = reader.add(folder.path(), IN_CLOSE_WRITE | IN_DELETE);
  ASSERT_GE(watch, 0);
  EXPECT_EQ(reader.add(folder.path(), IN_CLOSE_WRITE | IN_DELETE), watch) << "the same folder, the same watch";
  EXPECT_LT(reader.add(folder / "missing", IN_CLOSE_WRITE), 0);

  // Both changes are queued by the kernel before the one reading below. Creating and opening the
  // file raise events too, but the mask leaves them out.
  brellan::testing::writeFile(folder / "widget-snapshot.json", "{}");
  std::filesystem::remove(folder / "widget-snapshot.json");
  std::vector<Seen> seen;
  EXPECT_FALSE(reader.read(collect(seen)).overflowed);
  EXPECT_EQ(seen, (std::vector<Seen>{{watch, IN_CLOSE_WRITE, "widget-snapshot.json"},
                                     {watch, IN_DELETE, "widget-snapshot.json"}}));

  // Removing a watch makes the kernel queue IN_IGNORED for it, although the mask never asked for
  // that.
  reader.remove(watch);
  seen.clear();
  reader.read(collect(seen));
  EXPECT_EQ(seen, (std::vector<Seen>{{watch, IN_IGNORED, ""}}));
}

// F_GETFD changes nothing and fails on a closed descriptor, so the plain number can be tested
// after its owner has gone.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, OneOwnerClosesItAndAMoveHandsItOn) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const int readEnd = ends[0];
  const int writeEnd = ends[1];
  {
    FileDescriptor first(readEnd);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), readEnd);
    FileDescriptor third(writeEnd);
    third = std::move(second);  // closes the write end it held
    EXPECT_FALSE(isOpen(writeEnd));
    EXPECT_EQ(third.get(), readEnd);
    // release gives the number up without closing it, and reset takes it back; otherwise the
    // descriptor would already be closed at the check below.
    const int released = third.release();
    EXPECT_FALSE(third.valid());
    third.reset(released);
    EXPECT_TRUE(isOpen(readEnd));
  }
  EXPECT_FALSE(isOpen(readEnd)) << "its last owner closed it";
}

}  // namespace
}  // namespace brellan::foundation
