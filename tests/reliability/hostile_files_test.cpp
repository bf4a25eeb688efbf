// Hostile files through the widget's readers and writers: the snapshot file through loadSnapshot
// and a pin press, the actions file through recordPinToggle. Never a crash or a hang; a file that
// is refused is left byte for byte as it was (snapshot) or replaced by the new press alone
// (actions, as the format says for undecodable content); a file that is accepted keeps its meaning,
// unknown keys included, through the write-back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "model/actions_json.h"
#include "model/json_refusal.h"
#include "model/snapshot_json.h"
#include "model/strict_json.h"
#include "platform/foundation/shared_container.h"
#include "store/actions_file.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"
#include "tests/reliability/hostile_inputs.h"
#include "tests/reliability/pin_press.h"
#include "tests/reliability/scratch_container.h"
#include "tests/support/decoders.h"

namespace brellan::reliability {

namespace {

namespace fs = std::filesystem;

std::string nameOf(const ::testing::TestParamInfo<HostileInput>& info) { return info.param.name; }

// The snapshot as it must read after a press on session "a": only that session's pin flipped.
WidgetSnapshot pressedOnA(WidgetSnapshot snapshot) {
  for (auto& session : snapshot.sessions) {
    if (session.id == "a") {
      session.pinned = !session.pinned.value_or(false);
      break;
    }
  }
  return snapshot;
}

using testing::sameUnknownMembers;

// What `brellan-widget check` says of a file: a reason with a place in the text exactly when the
// reader refuses it, and the strict reader's own explanation exactly when its syntax rules do.
void expectRefusalExplained(std::string_view text, bool accepted, bool (*decode)(std::string_view, JSONRefusal*)) {
  JSONRefusal refusal;
  EXPECT_EQ(decode(text, &refusal), accepted);
  EXPECT_EQ(explainStrictJSONRefusal(text).has_value(), !parseStrictJSON(text).has_value())
      << "the explanation and the reader disagree";
  if (accepted) return;
  EXPECT_FALSE(refusal.reason.empty());
  EXPECT_NE(refusal.reason, "refused") << "no reason found for a refusal";
  EXPECT_LE(refusal.offset, text.size());
}

class HostileSnapshot : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileSnapshot, LoadsCleanlyOrNotAndAPressNeverChangesItsMeaning) {
  const HostileInput& row = GetParam();
  ScratchFolder container;
  const std::string text = row.text();
  writeBytes(container / snapshotFileName, text);
  const foundation::FixedContainer shared(container.path());

  const std::optional<WidgetSnapshot> loaded = loadSnapshot(shared);
  const bool accepted = row.verdict == Verdict::accepted || row.verdict == Verdict::acceptedNotWritable;
  ASSERT_EQ(loaded.has_value(), accepted);
  expectRefusalExplained(text, accepted, [](std::string_view t, JSONRefusal* r) { return decodeSnapshot(t, r).has_value(); });

  pressPin(container.path(), "a");
  const auto after = readBytes(container / snapshotFileName);
  ASSERT_TRUE(after.has_value());
  if (!loaded || pressedOnA(*loaded) == *loaded || row.verdict == Verdict::acceptedNotWritable) {
    ASSERT_TRUE(decodeSnapshot(*after).has_value() == accepted) << "the press made the file unreadable";
    EXPECT_TRUE(*after == text) << "a file without session \"a\" was rewritten";
  } else {
    const auto reread = decodeSnapshot(*after);
    ASSERT_TRUE(reread.has_value()) << "the write-back made the file unreadable";
    EXPECT_EQ(*reread, pressedOnA(*loaded));
    EXPECT_TRUE(sameUnknownMembers(*reread, *loaded)) << "the write-back changed the unknown keys";
  }
  EXPECT_EQ(strayNames(container.path()), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSnapshot, ::testing::ValuesIn(hostileSnapshots()), nameOf);

class HostileActions : public ::testing::TestWithParam<HostileInput> {};

// A file refused by the widget's strict decoder may still be read by the companion app's own: it
// is moved aside whole, with its mode, before a new list starts. One of whitespace alone holds nothing.
void expectMovedAside(const fs::path& container, const std::string& text, fs::perms mode) {
  std::set<std::string> strays = strayNames(container);
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    EXPECT_EQ(strays, std::set<std::string>{});
    return;
  }
  ASSERT_EQ(strays.size(), 1u);
  const std::string name = *strays.begin();
  EXPECT_EQ(name.rfind(std::string(actionsFileName) + ".unreadable-", 0), 0u) << name;
  EXPECT_TRUE(readBytes(container / name) == text) << "the refused file was not kept whole";
  EXPECT_EQ(fs::status(container / name).permissions(), mode);
}

TEST_P(HostileActions, APressAppendsReplacesOrLeavesAloneAsTheFormatSays) {
  const HostileInput& row = GetParam();
  ScratchFolder container;
  const std::string text = row.text();
  writeBytes(container / actionsFileName, text);
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(container / actionsFileName, mode);
  expectRefusalExplained(text, row.verdict == Verdict::accepted || row.verdict == Verdict::acceptedNotWritable,
                         [](std::string_view t, JSONRefusal* r) { return decodeActions(t, r).has_value(); });

  EXPECT_EQ(recordPinToggle(foundation::FixedContainer(container.path()), "pressed").done(),
            row.verdict == Verdict::rejected || row.verdict == Verdict::accepted);
  const auto after = readBytes(container / actionsFileName);
  ASSERT_TRUE(after.has_value());
  switch (row.verdict) {
    case Verdict::rejected:
      EXPECT_EQ(*after, R"({"togglePin":["pressed"]})");
      expectMovedAside(container.path(), text, mode);
      return;
    case Verdict::tooLarge:
      EXPECT_TRUE(*after == text) << "a file too large to read was replaced, losing what it held";
      break;
    case Verdict::acceptedNotWritable:
      ASSERT_TRUE(decodeActions(*after).has_value()) << "the append made the file unreadable";
      EXPECT_TRUE(*after == text) << "the file was rewritten";
      break;
    case Verdict::accepted: {
      auto expected = decodeActions(text).value();
      const auto reread = decodeActions(*after);
      ASSERT_TRUE(reread.has_value()) << "the append made the file unreadable";
      EXPECT_EQ(reread->extra, expected.extra);
      expected.togglePin.push_back("pressed");
      EXPECT_EQ(reread->togglePin, expected.togglePin);
      break;
    }
  }
  EXPECT_EQ(strayNames(container.path()), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, HostileActions, ::testing::ValuesIn(hostileActions()), nameOf);

// Every reader gives each row the table's verdict, and an accepted text the reference reader's
// record, unknown members byte for byte.
using testing::Decoder;
class HostileTextPerDecoder : public ::testing::TestWithParam<std::tuple<HostileInput, Decoder>> {};

std::string rowAndDecoder(const ::testing::TestParamInfo<std::tuple<HostileInput, Decoder>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

bool acceptedBy(Verdict verdict) { return verdict == Verdict::accepted || verdict == Verdict::acceptedNotWritable; }

class HostileSnapshotText : public HostileTextPerDecoder {};

TEST_P(HostileSnapshotText, EveryReaderGivesTheVerdictAndTheSameRecord) {
  const auto& [row, decoder] = GetParam();
  const std::string text = row.text();
  const auto decoded = decoder.snapshot(text);
  ASSERT_EQ(decoded.has_value(), acceptedBy(row.verdict));
  if (!decoded) return;
  const auto reference = referenceDecodeSnapshot(text).value();
  EXPECT_TRUE(*decoded == reference);
  EXPECT_TRUE(testing::sameUnknownMembers(*decoded, reference));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSnapshotText,
                         ::testing::Combine(::testing::ValuesIn(hostileSnapshots()),
                                            ::testing::ValuesIn(testing::allDecoders())),
                         rowAndDecoder);

class HostileActionsText : public HostileTextPerDecoder {};

TEST_P(HostileActionsText, EveryReaderGivesTheVerdictAndTheSameRecord) {
  const auto& [row, decoder] = GetParam();
  const std::string text = row.text();
  const auto decoded = decoder.actions(text);
  ASSERT_EQ(decoded.has_value(), acceptedBy(row.verdict));
  if (!decoded) return;
  const auto reference = referenceDecodeActions(text).value();
  EXPECT_EQ(decoded->togglePin, reference.togglePin);
  EXPECT_EQ(decoded->extra, reference.extra);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileActionsText,
                         ::testing::Combine(::testing::ValuesIn(hostileActions()),
                                            ::testing::ValuesIn(testing::allDecoders())),
                         rowAndDecoder);

// Every cut of a valid file is refused whole: no prefix decodes to a partial record.
TEST(TruncatedFiles, NoPrefixOfAValidFileDecodes) {
  const std::string snapshot = encodeSnapshot(pressSnapshot(3)).value();
  const std::string actions = R"({"togglePin":["a","b","ünï"],"consumed":3})";
  for (const testing::Decoder& decoder : testing::allDecoders()) {
    SCOPED_TRACE(decoder.name);
    for (std::size_t length = 0; length < snapshot.size(); ++length) {
      EXPECT_FALSE(decoder.snapshot(snapshot.substr(0, length)).has_value()) << "prefix of " << length << " bytes";
    }
    for (std::size_t length = 0; length < actions.size(); ++length) {
      EXPECT_FALSE(decoder.actions(actions.substr(0, length)).has_value()) << "prefix of " << length << " bytes";
    }
  }
  std::printf("[figure] hostile_files snapshot_rows=%zu actions_rows=%zu truncations=%zu\n", hostileSnapshots().size(),
              hostileActions().size(), snapshot.size() + actions.size());
}

// Things at the file's place that are not files: nothing blocks, nothing is followed into.
struct SpecialPlace {
  const char* name;
  void (*make)(const fs::path& file);
};

const SpecialPlace specialPlaces[] = {
    {"Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    {"SymlinkToAnEndlessDevice", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    {"SymlinkLoop", [](const fs::path& file) { fs::create_symlink(file.filename(), file); }},
    {"DanglingSymlink", [](const fs::path& file) { fs::create_symlink("nowhere", file); }},
};

class SpecialFiles : public ::testing::TestWithParam<SpecialPlace> {};

TEST_P(SpecialFiles, ReadAsAbsentWithoutBlocking) {
  ScratchFolder container;
  GetParam().make(container / snapshotFileName);
  GetParam().make(container / actionsFileName);
  const foundation::FixedContainer shared(container.path());
  EXPECT_FALSE(loadSnapshot(shared).has_value());
  pressPin(container.path(), "a");
  recordPinToggle(shared, "pressed");
  EXPECT_TRUE(fs::exists(fs::symlink_status(container / snapshotFileName)));
}

INSTANTIATE_TEST_SUITE_P(Places, SpecialFiles, ::testing::ValuesIn(specialPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
