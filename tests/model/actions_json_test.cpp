/*
 * Runs every available decoder over texts of the actions file and checks what the encoder writes
 * back. Decoding gives the whole list of ids or nothing, and encoding fails as a whole if an id is
 * not UTF-8. Members other than togglePin travel inside the decoded record, so an append must
 * bring them back unchanged.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "model/actions_json.h"
#include "tests/support/decoders.h"

namespace brellan {
namespace {

using json = nlohmann::json;

struct ActionsCase {
  const char* name;
  std::string text;
  std::optional<std::vector<std::string>> expected;
};

using testing::allDecoders;
using testing::Decoder;

// Combine pairs each text with each decoder, so a new decoder in allDecoders() gets all the rows
// without changes here.
class DecodeActionsTest : public ::testing::TestWithParam<std::tuple<ActionsCase, Decoder>> {};

TEST_P(DecodeActionsTest, DecodesAllOrNothing) {
  const auto& [row, decoder] = GetParam();
  const auto decoded = decoder.actions(row.text);
  if (!row.expected) {
    EXPECT_FALSE(decoded.has_value());
    return;
  }
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->togglePin, *row.expected);
}

using Ids = std::vector<std::string>;

// A repeated togglePin key is refused, though many JSON parsers would keep one of the two. The
// 100000 open brackets must come back as a refusal too; a reader that recursed once per bracket
// could run out of stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeActionsTest,
    ::testing::Combine(
        ::testing::Values(ActionsCase{"empty", R"({"togglePin":[]})", Ids{}},
                      ActionsCase{"repeatedIdsInOrder", R"({"togglePin":["b","a","b",""]})", Ids{"b", "a", "b", ""}},
                      ActionsCase{"otherKey", R"({"togglePin":["a"],"drainedAt":5})", Ids{"a"}},
                      ActionsCase{"emptyObject", "{}", std::nullopt},
                      ActionsCase{"null", R"({"togglePin":null})", std::nullopt},
                      ActionsCase{"notArray", R"({"togglePin":"a"})", std::nullopt},
                      ActionsCase{"numberElement", R"({"togglePin":["a",1]})", std::nullopt},
                      ActionsCase{"notJSON", "togglePin", std::nullopt},
                      ActionsCase{"duplicateKey", R"({"togglePin":["a"],"togglePin":[]})", std::nullopt},
                      ActionsCase{"byteOrderMark", "\xEF\xBB\xBF{\"togglePin\":[]}", std::nullopt},
                      ActionsCase{"deepNesting", std::string(100000, '['), std::nullopt}),
        ::testing::ValuesIn(allDecoders())),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

TEST(ActionsWriteBackTest, AnAppendChangesOnlyTogglePin) {
  const std::string original = R"({"togglePin":["a"],"drainedAt":12.5,"queue":{"other":["x"]}})";
  json expected = json::parse(original);
  expected["togglePin"].push_back("b");
  for (const Decoder& decoder : allDecoders()) {
    SCOPED_TRACE(decoder.name);
    auto actions = decoder.actions(original);
    ASSERT_TRUE(actions.has_value());
    // The unknown members reach encodeActions only through this record, so it is changed in place
    // and not built anew.
    actions->togglePin.push_back("b");
    const auto written = encodeActions(*actions);
    ASSERT_TRUE(written.has_value());
    // Compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(json::parse(*written), expected);
  }
}

TEST(EncodeActionsTest, CompactAndReadsBackEqual) {
  WidgetActions actions;
  // The empty id and the second "1" must survive, because the list records presses in order and is
  // not a set.
  actions.togglePin = {"1", "", "caf\xC3\xA9", "1"};
  const auto written = encodeActions(actions);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, R"({"togglePin":["1","","café","1"]})");
  for (const Decoder& decoder : allDecoders()) EXPECT_EQ(decoder.actions(*written), actions) << decoder.name;
  // 0xC3 opens a two-byte character that never gets its second byte. This one id makes the whole
  // encoding fail, although the four before it are valid.
  actions.togglePin.push_back("\xC3");
  EXPECT_FALSE(encodeActions(actions).has_value()) << "an id that is not UTF-8 cannot be written";
}

}  // namespace
}  // namespace brellan
