/*
 * Drives Provider's snapshot, timeline and placeholder calls against a widget-snapshot.json in a
 * temporary folder, then checks the sample snapshot by itself. What a file should show is worked
 * out by decoding the same JSON text, so the tests compare the provider's choice, not the decoder.
 * Clocks are passed in: a fixed one where one date is expected, a stepping one where the number
 * and order of readings matter. The sample is made once per process, so tests either compare with
 * that shared value or start a child process to see its first use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "model/snapshot_json.h"
#include "tests/support/temp_folder.h"
#include "timeline/provider.h"
#include "timeline/sample_snapshot.h"

namespace brellan {
namespace {

using brellan::testing::TempFolder;
using brellan::testing::writeFile;
using foundation::Date;

// Each reading is one second after the last, so that tests can tell the readings apart.
class SteppingClock final : public foundation::Clock {
 public:
  explicit SteppingClock(double start) : next_(start) {}
  // Returns the value before the step: a clock started at 100 reads 100, then 101, then 102.
  Date now() const override { return Date{next_.fetch_add(1)}; }

 private:
  // Mutable because now() is const, and atomic because the racing test reads one clock from eight
  // threads.
  mutable std::atomic<double> next_;
};

// Its savedAt of 50 and updatedAt of 1 are far from the clocks' 1000 and 100, so an entry dated
// from the file instead of the clock would fail.
const std::string fileWithSessions =
    R"({"sessions":[{"id":"x","title":"Mine","repo":"r","status":"idle","activity":"a","done":0,"total":0,)"
    R"("updatedAt":1}],"savedAt":50})";
// Decodes to a snapshot with a notice but no sessions, which tells "there is a file" apart from
// "there are sessions".
const std::string accessNoticeWithoutSessions = R"({"sessions":[],"savedAt":50,"needsAccess":true})";

// Names the source of the expected snapshot; the value itself is worked out in the test body,
// because the sample depends on the clock that first asked for it.
enum class Shown { file, empty, sample };

struct SnapshotCase {
  const char* name;
  std::optional<std::string> file;
  bool isPreview;
  Shown shown;
};

class GetSnapshotTest : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(GetSnapshotTest, ShowsTheFileTheEmptySnapshotOrTheSample) {
  TempFolder temp;
  // Without a value no file is written at all, which is a different case from a file holding "{}".
  if (GetParam().file) writeFile(temp / "widget-snapshot.json", *GetParam().file);
  const foundation::FixedClock clock(Date{1000});
  const foundation::FixedContainer container(temp.path());
  const Provider provider(clock, container);

  int calls = 0;
  Entry delivered;
  provider.getSnapshot({.isPreview = GetParam().isPreview, .family = ui::WidgetFamily::systemLarge},
                       [&](Entry entry) {
                         ++calls;
                         delivered = std::move(entry);
                       });
  // Nothing waits here, so the callback must have run exactly once before getSnapshot returned.
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(delivered.date, Date{1000});
  switch (GetParam().shown) {
    // A case marked file must hold text that decodes, since both optionals are dereferenced
    // unchecked.
    case Shown::file: EXPECT_EQ(delivered.snapshot, *decodeSnapshot(*GetParam().file)); break;
    case Shown::empty: EXPECT_EQ(delivered.snapshot, emptySnapshot); break;
    // This is the process's one sample, whose times may come from an earlier test's clock;
    // building one for Date{1000} here would make the result depend on test order.
    case Shown::sample: EXPECT_EQ(delivered.snapshot, sampleSnapshot(clock)); break;
  }
}

// Cases sharing a file differ only in isPreview: no file gives empty or the sample, sessions give
// the file both ways. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetSnapshotTest,
    ::testing::Values(SnapshotCase{"noFile", std::nullopt, false, Shown::empty},
                      SnapshotCase{"noFilePreview", std::nullopt, true, Shown::sample},
                      SnapshotCase{"undecodablePreview", "{}", true, Shown::sample},
                      SnapshotCase{"sessions", fileWithSessions, false, Shown::file},
                      SnapshotCase{"sessionsPreview", fileWithSessions, true, Shown::file},
                      SnapshotCase{"accessNotice", accessNoticeWithoutSessions, false, Shown::file},
                      // Only the number of sessions decides: the sample hides the access notice.
                      SnapshotCase{"accessNoticePreview", accessNoticeWithoutSessions, true, Shown::sample}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimelineCase {
  const char* name;
  std::optional<std::string> file;
};

class GetTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(GetTimelineTest, TwoEntriesAndAReloadFromSeparateClockReadings) {
  TempFolder temp;
  if (GetParam().file) writeFile(temp / "widget-snapshot.json", *GetParam().file);
  const SteppingClock clock(100);
  const foundation::FixedContainer container(temp.path());
  const Provider provider(clock, container);

  int calls = 0;
  widgetkit::Timeline<Entry> timeline;
  // Asks as a preview on purpose: getSnapshot would show the sample for the cases without
  // sessions, and a timeline must not.
  provider.getTimeline({.isPreview = true, .family = ui::WidgetFamily::systemSmall},
                       [&](widgetkit::Timeline<Entry> t) {
                         ++calls;
                         timeline = std::move(t);
                       });
  ASSERT_EQ(calls, 1);
  ASSERT_EQ(timeline.entries.size(), 2u);
  EXPECT_EQ(timeline.entries[0].date, Date{100});
  // The second reading, 101, plus 26 minutes gives 1661; reusing the first reading would give 1660
  // and fail.
  EXPECT_EQ(timeline.entries[1].date, Date{101 + 1560});
  // The third reading plus 15 minutes gives 1002, so the reload falls due before the second
  // entry's date.
  EXPECT_EQ(timeline.policy.after, Date{102 + 900});
  // A missing file and one that does not decode both come down to the empty snapshot, while a file
  // without sessions is expected as decoded.
  const WidgetSnapshot expected = GetParam().file ? decodeSnapshot(*GetParam().file).value_or(emptySnapshot) : emptySnapshot;
  EXPECT_EQ(timeline.entries[0].snapshot, expected) << "no preview substitution in a timeline";
  EXPECT_EQ(timeline.entries[1].snapshot, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetTimelineTest,
                         ::testing::Values(TimelineCase{"noFile", std::nullopt},
                                           TimelineCase{"undecodable", "not json"},
                                           TimelineCase{"sessions", fileWithSessions},
                                           TimelineCase{"noSessions", accessNoticeWithoutSessions}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceholderTest, ShowsTheSameSampleNowEvenWithAValidFile) {
  TempFolder temp;
  writeFile(temp / "widget-snapshot.json", fileWithSessions);
  const foundation::FixedContainer container(temp.path());
  const foundation::FixedClock first(Date{5000});
  const foundation::FixedClock anHourLater(Date{5000 + 3600});

  const Entry a = Provider(first, container).placeholder({});
  const Entry b = Provider(anHourLater, container).placeholder({});
  EXPECT_EQ(a.date, Date{5000});
  // The entry's date follows the clock, 5000 + 3600, although the snapshot in it stays the same.
  EXPECT_EQ(b.date, Date{8600});
  EXPECT_EQ(a.snapshot, b.snapshot) << "the sample's times are not renewed";
  EXPECT_EQ(a.snapshot, sampleSnapshot(first));
  EXPECT_EQ(a.snapshot->sessions.size(), 3u);
}

TEST(SampleSnapshotTest, HoldsTheThreeSampleSessions) {
  const WidgetSnapshot sample = makeSampleSnapshot(Date{1000}, Date{1001});
  // Stops the test on a wrong count, because the loop below indexes the sessions by row.
  ASSERT_EQ(sample.sessions.size(), 3u);
  struct Row {
    const char *id, *title, *repo, *status, *activity;
    std::optional<std::string> question;
    std::int64_t done, total;
    double updatedAt;
  };
  // With the first argument at 1000, the updatedAt values lie 60, 20 and 900 seconds before it;
  // savedAt is the second argument unchanged.
  const std::vector<Row> rows{
      {"1", "Redesign onboarding flow", "web-app", "needsInput", "Needs you", "Should the skip button stay?", 3, 5, 940},
      {"2", "Fix dark mode colours", "design-system", "working", "Editing files", std::nullopt, 1, 4, 980},
      {"3", "Update README", "docs", "idle", "Done", std::nullopt, 2, 2, 100},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& s = sample.sessions[i];
    const auto& r = rows[i];
    EXPECT_EQ(s.id, r.id);
    EXPECT_EQ(s.title, r.title);
    EXPECT_EQ(s.repo, r.repo);
    EXPECT_EQ(s.status.keyword(), r.status);
    EXPECT_EQ(s.activity, r.activity);
    EXPECT_EQ(s.question, r.question);
    EXPECT_EQ(s.done, r.done);
    EXPECT_EQ(s.total, r.total);
    EXPECT_EQ(s.updatedAt, Date{r.updatedAt});
    EXPECT_FALSE(s.pinned.has_value());
  }
  EXPECT_EQ(sample.savedAt, Date{1001});
  EXPECT_FALSE(sample.needsAccess.has_value());
}

TEST(SampleSnapshotTest, TakesItsTimesFromTheFirstUse) {
  // A fresh process, so that this really is the first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, as a failed expectation inside it would not reach the
  // parent. The first call must read 2000 and 2001, and a later call with another clock must
  // return the same object.
  EXPECT_EXIT(
      {
        const SteppingClock clock(2000);
        const WidgetSnapshot& sample = sampleSnapshot(clock);
        const bool ok = sample == makeSampleSnapshot(Date{2000}, Date{2001}) &&
                        &sampleSnapshot(foundation::FixedClock(Date{9})) == &sample;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SampleSnapshotTest, RacingFirstUsesMakeItOnce) {
  // Set again because googletest restores its flags after each test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With T = 0 and savedAt = 1, the second session is at -20, hence the difference of 21. The next
  // reading is 2 only if one making took place; a second would have moved the clock on to 4.
  EXPECT_EXIT(
      {
        const SteppingClock clock(0);
        std::vector<const WidgetSnapshot*> seen(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
          // Each thread writes its own element, so no lock is needed; i is copied because the loop
          // goes on changing it.
          threads.emplace_back([&, i] { seen[i] = &sampleSnapshot(clock); });
        }
        for (auto& t : threads) t.join();
        bool same = true;
        for (const auto* s : seen) same = same && s == seen[0];
        // One making reads the clock exactly twice (T, then savedAt).
        same = same && seen[0]->savedAt - seen[0]->sessions[1].updatedAt == 21 && clock.now() == Date{2};
        std::_Exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brellan
