// A session's status: what each keyword stands for, and the keyword kept byte for byte, so that a
// snapshot read and written again (a pin press) keeps a status this version does not know.

#include "model/session_status.h"

#include <gtest/gtest.h>

#include <string>

#include "model/snapshot_json.h"
#include "tests/support/decoders.h"

namespace brellan {
namespace {

TEST(SessionStatus, EachKeywordStandsForItsKindAndIsKept) {
  const struct {
    std::string keyword;
    SessionStatus::Kind kind;
  } cases[] = {
      {"working", SessionStatus::working},     {"needsInput", SessionStatus::needsInput},
      {"idle", SessionStatus::idle},           {"closed", SessionStatus::closed},
      {"", SessionStatus::other},              {"Working", SessionStatus::other},
      {"needsinput", SessionStatus::other},    {"idle ", SessionStatus::other},
      {"archived", SessionStatus::other},      {std::string("idle\0x", 6), SessionStatus::other},
  };
  for (const auto& c : cases) {
    const SessionStatus status = SessionStatus::fromKeyword(c.keyword);
    EXPECT_TRUE(status == c.kind) << '"' << c.keyword << '"';
    EXPECT_EQ(status.keyword(), c.keyword);
    if (c.kind != SessionStatus::other) {
      EXPECT_EQ(SessionStatus(c.kind), status) << "a kind's own keyword";
      EXPECT_EQ(keywordOf(c.kind), c.keyword);
    }
  }
  EXPECT_EQ(SessionStatus(), SessionStatus::fromKeyword(""));
  EXPECT_NE(SessionStatus::fromKeyword("archived"), SessionStatus::fromKeyword("paused"))
      << "two unknown keywords are two statuses, as the companion compares rows";
}

TEST(SessionStatus, ASnapshotWithUnknownKeywordsIsWrittenBackByteForByte) {
  // As the widget writes the file (keys in order, dates as doubles), so that the same bytes come back.
  const auto row = [](const char* id, const char* status, int updatedAt) {
    return std::string(R"({"activity":"","done":0,"id":")") + id + R"(","repo":"r","status":")" + status +
           R"(","title":"T","total":0,"updatedAt":)" + std::to_string(updatedAt) + ".0}";
  };
  const std::string text = R"({"sessions":[)" + row("a", "archived", 1) + "," + row("b", "Working", 2) + "," +
                           row("c", "", 3) + "," + row("d", "needsInput", 4) + R"(],"savedAt":5.0})";
  for (const auto& decoder : testing::allDecoders()) {
    const auto snapshot = decoder.snapshot(text);
    ASSERT_TRUE(snapshot.has_value()) << decoder.name;
    EXPECT_TRUE(snapshot->sessions[0].status == SessionStatus::other);
    EXPECT_TRUE(snapshot->sessions[3].status == SessionStatus::needsInput);
    EXPECT_EQ(encodeSnapshot(*snapshot), text) << decoder.name;
  }
}

}  // namespace
}  // namespace brellan
