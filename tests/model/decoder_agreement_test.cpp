// The widget's reader against the reference on seeded random texts: snapshots with unknown members
// of every kind (escapes, numbers in every form, nesting), cut and changed byte by byte. Every reader
// accepts the same texts and makes the same records, unknown members byte for byte.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/decoders.h"

namespace brellan {
namespace {

class RandomText {
 public:
  explicit RandomText(unsigned seed) : random_(seed) {}

  std::string snapshot() {
    std::string text = "{" + member("sessions") + "[";
    const int sessions = pick(0, 3);
    for (int i = 0; i < sessions; ++i) text += (i > 0 ? "," : "") + session();
    text += "]," + member("savedAt") + number() + unknownMembers(",") + "}";
    return text;
  }

  std::string actions() {
    std::string text = "{" + member("togglePin") + "[";
    const int presses = pick(0, 3);
    for (int i = 0; i < presses; ++i) text += (i > 0 ? "," : "") + string();
    return text + "]" + unknownMembers(",") + "}";
  }

  // Up to three changes: a byte cut out, put in or replaced by one that JSON cares about.
  std::string mutated(std::string text) {
    static const std::string bytes = "{}[]:,\"\\ -0123456789.eEtrufalsn\x01\x7f\xc3\xa9\xed\xa0\x80\xff";
    const int changes = pick(0, 3);
    for (int i = 0; i < changes && !text.empty(); ++i) {
      const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
      const char byte = bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))];
      switch (pick(0, 2)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, byte); break;
        default: text[at] = byte; break;
      }
    }
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // A key, sometimes written with an escape that means the same key.
  std::string member(const std::string& key) {
    if (pick(0, 9) > 0) return "\"" + key + "\":";
    return "\"\\u00" + std::string(key[0] < 'p' ? "6" : "7") + "0123456789abcdef"[key[0] % 16] + key.substr(1) + "\":";
  }

  std::string session() {
    std::string text = "{" + member("id") + string() + "," + member("title") + string() + "," + member("repo") +
                       string() + "," + member("status") + "\"working\"," + member("activity") + string() + "," +
                       member("done") + integer() + "," + member("total") + integer() + "," + member("updatedAt") +
                       number();
    if (pick(0, 1) == 0) text += "," + member("question") + (pick(0, 3) == 0 ? "null" : string());
    if (pick(0, 1) == 0) text += "," + member("pinned") + (pick(0, 2) == 0 ? "null" : "true");
    return text + unknownMembers(",") + "}";
  }

  std::string unknownMembers(const std::string& before) {
    std::string text;
    const int count = pick(0, 3);
    for (int i = 0; i < count; ++i) text += before + string() + ":" + value(0);
    return text;
  }

  std::string string() {
    static const std::vector<std::string> parts{"a", "Zz", "é", "設計", "🚀", "\\\"", "\\\\", "\\/", "\\n", "\\t",
                                                "\\u0041", "\\u00e9", "\\ud83d\\ude80", "\\u001f", " ", "x"};
    std::string text = "\"";
    const int count = pick(0, 4);
    for (int i = 0; i < count; ++i) text += parts[static_cast<std::size_t>(pick(0, static_cast<int>(parts.size()) - 1))];
    return text + "\"";
  }

  std::string integer() {
    static const std::vector<std::string> forms{"0", "-0", "7", "-12", "9223372036854775807", "-9223372036854775808",
                                                "9223372036854775808", "18446744073709551616", "3.0", "1e2"};
    return forms[static_cast<std::size_t>(pick(0, static_cast<int>(forms.size()) - 1))];
  }

  std::string number() {
    static const std::vector<std::string> forms{"0",     "-0",     "1.5",   "-0.0",  "1e9",   "1E+2",    "2.5e-3",
                                                "1e-400", "1e308", "1e400", "123456789012345678901234567890",
                                                "0.1",   "-1e-300", "787654321.25",
                                                // simdjson's own number reader misreads or refuses these
                                                "-0.59223372036854775807", "-1e-30823372036854775807",
                                                "1e30823372036854775807", "0.000000000000000000001234567890123"};
    return forms[static_cast<std::size_t>(pick(0, static_cast<int>(forms.size()) - 1))];
  }

  std::string value(int depth) {
    switch (depth > 3 ? pick(0, 3) : pick(0, 5)) {
      case 0: return string();
      case 1: return pick(0, 1) == 0 ? number() : integer();
      case 2: return pick(0, 2) == 0 ? "null" : (pick(0, 1) == 0 ? "true" : "false");
      case 3: return pick(0, 1) == 0 ? "[]" : "{}";
      case 4: {
        std::string text = "[";
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + value(depth + 1);
        return text + "]";
      }
      default: {
        std::string text = "{";
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + string() + ":" + value(depth + 1);
        return text + "}";
      }
    }
  }

  std::mt19937 random_;
};

TEST(DecoderAgreementTest, EveryReaderAgreesWithTheReferenceOnRandomTexts) {
  const std::vector<testing::Decoder> decoders = testing::allDecoders();
  RandomText random(20261218);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string snapshot = random.mutated(random.snapshot());
    const std::string actions = random.mutated(random.actions());
    const auto referenceSnapshot = referenceDecodeSnapshot(snapshot);
    const auto referenceActions = referenceDecodeActions(actions);
    accepted += referenceSnapshot.has_value() + referenceActions.has_value();
    for (const testing::Decoder& decoder : decoders) {
      const auto decoded = decoder.snapshot(snapshot);
      ASSERT_EQ(decoded.has_value(), referenceSnapshot.has_value()) << decoder.name << ": " << snapshot;
      if (decoded) {
        EXPECT_TRUE(*decoded == *referenceSnapshot) << decoder.name << ": " << snapshot;
        EXPECT_TRUE(testing::sameUnknownMembers(*decoded, *referenceSnapshot)) << decoder.name << ": " << snapshot;
      }
      const auto decodedActions = decoder.actions(actions);
      ASSERT_EQ(decodedActions.has_value(), referenceActions.has_value()) << decoder.name << ": " << actions;
      if (decodedActions) {
        EXPECT_EQ(decodedActions->togglePin, referenceActions->togglePin) << decoder.name << ": " << actions;
        EXPECT_EQ(decodedActions->extra, referenceActions->extra) << decoder.name << ": " << actions;
      }
    }
  }
  // Both outcomes must be well represented, or the table tests little.
  EXPECT_GT(accepted, 1000);
  EXPECT_LT(accepted, 7000);
}

// Every reader against the reference on one snapshot text: accepted alike, and then equal records
// with equal unknown members.
void expectAgreement(const std::vector<testing::Decoder>& decoders, const std::string& text) {
  const auto reference = referenceDecodeSnapshot(text);
  for (const testing::Decoder& decoder : decoders) {
    const auto decoded = decoder.snapshot(text);
    ASSERT_EQ(decoded.has_value(), reference.has_value()) << decoder.name << ": " << text;
    if (decoded) {
      EXPECT_TRUE(*decoded == *reference) << decoder.name << ": " << text;
      EXPECT_TRUE(testing::sameUnknownMembers(*decoded, *reference)) << decoder.name << ": " << text;
    }
  }
}

std::string oneSession(const std::string& title, const std::string& extraMember) {
  return R"({"sessions":[{"id":"a","title":")" + title +
         R"(","repo":"r","status":"idle","activity":"x","done":0,"total":1,"updatedAt":5)" + extraMember +
         R"(}],"savedAt":0})";
}

// Strings are checked for escapes and control characters several bytes at a time: one of them at
// every place in strings of every length up to three words, beside bytes of multi-byte characters.
TEST(DecoderAgreementTest, EveryReaderFindsEscapesAndControlCharactersAnywhereInAString) {
  const std::vector<testing::Decoder> decoders = testing::allDecoders();
  for (const std::string special : {"\\n", "\\\"", "\\u00e9", "\x01", "\x1f", "\t", "\x7f", "\xc3\xa9", " "}) {
    for (std::size_t length = 0; length <= 24; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string title(length, 'a');
        title.insert(at, special);
        expectAgreement(decoders, oneSession(title, ""));
      }
    }
  }
}

// Known keys are matched on their raw bytes a word at a time: keys that differ from one in a single
// byte, or are one byte longer or shorter, are unknown members, not the field.
TEST(DecoderAgreementTest, EveryReaderTellsKnownKeysFromKeysThatNearlyMatchThem) {
  const std::vector<testing::Decoder> decoders = testing::allDecoders();
  for (const std::string key : {"id", "title", "repo", "status", "activity", "question", "done", "total",
                                "updatedAt", "pinned"}) {
    for (const std::string& nearly : {key + "x", key.substr(0, key.size() - 1), "x" + key.substr(1),
                                     key.substr(0, key.size() - 1) + "X", key + "AAAAAAAAAAAA", key + "\\u0000"}) {
      expectAgreement(decoders, oneSession("t", ",\"" + nearly + "\":\"v\""));
    }
    expectAgreement(decoders, oneSession("t", ",\"" + key + "\":null"));  // a duplicate or an optional's null
  }
}

}  // namespace
}  // namespace brellan
