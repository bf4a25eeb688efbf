/*
 * Runs snapshot JSON through decoding and encoding and checks that a text is taken whole or
 * refused whole. Small helpers splice raw JSON text into a valid document, and tables of such
 * texts are crossed with the readers from allDecoders(), so one row holds the readers to one
 * answer. Round-trip tests build a snapshot in memory, encode it and decode it again; the
 * write-back test starts from text instead, because snapshot equality ignores unknown keys. The
 * refusal tables call decodeSnapshot directly and check the path, byte offset and reason it
 * reports. Tests share only constant texts, so their order does not matter.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "model/snapshot_json.h"
#include "tests/support/decoders.h"

namespace brellan {
namespace {

using json = nlohmann::json;
using testing::allDecoders;
using testing::Decoder;

// A table's row name and the reader it runs against.
template <class Row>
std::string rowAndDecoder(const ::testing::TestParamInfo<std::tuple<Row, Decoder>>& info) {
  // GoogleTest needs unique parameter names made of letters, digits and underscores. Row names
  // must therefore differ within a table, and the reader's name keeps one row's runs apart.
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// The smallest complete session: the required keys, without the optional "question" and "pinned".
// It must stay valid JSON, since sessionWith parses it.
const std::string session =
    R"({"id":"a","title":"T","repo":"r","status":"working","activity":"Editing","done":1,"total":2,"updatedAt":10})";

// Both arguments are pasted in as raw text, so they may be malformed on purpose. `more` has to
// bring its own leading comma: withSessions("", ",\"x\":1") gives
// {"sessions":[],"savedAt":0,"x":1}.
std::string withSessions(const std::string& sessions, const std::string& more = "") {
  return R"({"sessions":[)" + sessions + R"(],"savedAt":0)" + more + "}";
}

// Gives the valid session with one key replaced or added. The value is raw JSON text and never
// passes through the JSON library, so it can hold what that library would refuse or change, such
// as 1e400, bad UTF-8 or a second key: the value `true,"pinned":false` yields "pinned" twice.
std::string sessionWith(const std::string& key, const std::string& value) {
  json object = json::parse(session);
  object.erase(key);
  // Position 1 is just after the opening brace, so the new member comes first: sessionWith("done",
  // "1.5") starts {"done":1.5,"activity":. The old member was erased above; otherwise the text
  // would be refused as a duplicate key, whatever the value.
  return object.dump().insert(1, "\"" + key + "\":" + value + (object.empty() ? "" : ","));
}

// Counts arrays only. The object around them adds one level, so nested(63) under a top-level key
// is 64 deep and must be accepted, while nested(64) is 65 deep and must be refused.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A row's text, made when its test runs: every test runs in a process of its own that builds the
// whole table first, and one text is 50 MB.
struct RowText {
  // Left implicit so that a table row can give plain text. The const char* overload is needed too,
  // because a literal would otherwise take two user-defined conversions, which the language does
  // not chain.
  RowText(std::string fixed) : make([fixed = std::move(fixed)] { return fixed; }) {}
  RowText(const char* fixed) : RowText(std::string(fixed)) {}
  // For large texts: the table holds only the function, and the 50u << 20 = 52,428,800 characters
  // exist only once make() is called.
  explicit RowText(std::function<std::string()> generate) : make(std::move(generate)) {}
  std::function<std::string()> make;
};

// One input and its expected outcome. The name becomes part of the test's name, so it has to be a
// valid identifier fragment.
struct DecodeCase {
  const char* name;
  RowText text;
  // Absent: the decode must fail. Otherwise a check of the decoded record.
  std::function<void(const WidgetSnapshot&)> check;
};

// The parameter is a pair of table row and reader, as produced by Combine below.
class DecodeSnapshotTest : public ::testing::TestWithParam<std::tuple<DecodeCase, Decoder>> {};

// The reader returns an optional, so a refused text leaves no partial record to inspect. The same
// row has to give the same verdict with each reader.
TEST_P(DecodeSnapshotTest, DecodesAllOrNothing) {
  const auto& [row, decoder] = GetParam();
  const auto decoded = decoder.snapshot(row.text.make());
  // An empty std::function tests as false. The early return also matters because calling an empty
  // one would throw.
  if (!row.check) {
    EXPECT_FALSE(decoded.has_value());
    return;
  }
  ASSERT_TRUE(decoded.has_value());
  row.check(*decoded);
}

// Named so that a refusal row reads as such; it is the empty check that the test above looks for.
const auto fails = std::function<void(const WidgetSnapshot&)>{};

// Rows near a limit come in pairs, one on each side. For 64-bit integers, 9223372036854775807 is
// accepted and 9223372036854775808 refused; -9223372036854775808 is accepted and
// -9223372036854775809 refused. An integer must also be spelled as one: 1e2 equals 100 but is
// refused. Limits on syntax, nesting and number size hold under unknown keys as well, because
// those values are kept and written back.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeSnapshotTest,
    ::testing::Combine(::testing::Values(
        DecodeCase{"emptySessionsAtReferenceDate", withSessions(""),
                   [](const WidgetSnapshot& s) {
                     // The date is written as the integer 0, so this also shows that a date needs
                     // no decimal point. Zero is a real date here, not a sign of a missing one.
                     EXPECT_TRUE(s.sessions.empty());
                     EXPECT_EQ(s.savedAt.secondsSinceReferenceDate, 0.0);
                     EXPECT_FALSE(s.needsAccess.has_value());
                   }},
        DecodeCase{"needsAccessNull", withSessions("", R"(,"needsAccess":null)"),
                   [](const WidgetSnapshot& s) { EXPECT_FALSE(s.needsAccess.has_value()); }},
        DecodeCase{"needsAccessTrue", withSessions("", R"(,"needsAccess":true)"),
                   [](const WidgetSnapshot& s) { EXPECT_EQ(s.needsAccess, true); }},
        DecodeCase{"sessionWithoutOptionals", withSessions(session),
                   [](const WidgetSnapshot& s) {
                     // Stops before the indexing below if the list has the wrong length.
                     ASSERT_EQ(s.sessions.size(), 1u);
                     EXPECT_FALSE(s.sessions[0].question.has_value());
                     EXPECT_FALSE(s.sessions[0].pinned.has_value());
                     EXPECT_EQ(s.sessions[0].updatedAt.secondsSinceReferenceDate, 10.0);
                   }},
        DecodeCase{"optionalsNull", withSessions(sessionWith("question", "null") + "," + sessionWith("pinned", "null")),
                   [](const WidgetSnapshot& s) {
                     // An explicit null reads the same as a missing key, for a string and for a
                     // boolean.
                     EXPECT_FALSE(s.sessions[0].question.has_value());
                     EXPECT_FALSE(s.sessions[1].pinned.has_value());
                   }},
        DecodeCase{"keysInAnyOrder", R"({"savedAt":-1.5,"needsAccess":false,"sessions":[]})",
                   [](const WidgetSnapshot& s) {
                     EXPECT_EQ(s.savedAt.secondsSinceReferenceDate, -1.5);
                     // An absent optional does not equal false, so this passes only if the value
                     // was read as present.
                     EXPECT_EQ(s.needsAccess, false);
                   }},
        DecodeCase{"extremeInt64", withSessions(sessionWith("done", "-9223372036854775808") ),
                   [](const WidgetSnapshot& s) { EXPECT_EQ(s.sessions[0].done, std::numeric_limits<std::int64_t>::min()); }},
        DecodeCase{"largestInt64", withSessions(sessionWith("total", "9223372036854775807")),
                   [](const WidgetSnapshot& s) { EXPECT_EQ(s.sessions[0].total, std::numeric_limits<std::int64_t>::max()); }},
        DecodeCase{"unknownKeysKept", withSessions(sessionWith("x-note", R"({"deep":[1,2]})"), R"(,"appVersion":"2.1")"),
                   [](const WidgetSnapshot& s) {
                     // Unknown keys stay at the level where they were found, the top-level one
                     // here and the session's own in that session. Known keys must not show up
                     // among them.
                     EXPECT_EQ(s.extra.toObject(), json({{"appVersion", "2.1"}}));
                     EXPECT_EQ(s.sessions[0].extra.toObject(), json::parse(R"({"x-note":{"deep":[1,2]}})"));
                   }},
        DecodeCase{"longMantissaRoundedCorrectly", R"({"sessions":[],"savedAt":-0.59223372036854775807})",
                   [](const WidgetSnapshot& s) { EXPECT_EQ(s.savedAt.secondsSinceReferenceDate, -0.59223372036854775807); }},
        DecodeCase{"exponentPast64BitsUnderflowsToZero", withSessions("", R"(,"x":[-1e-30823372036854775807])"),
                   [](const WidgetSnapshot& s) {
                     // The exponent, about 3.08e19, does not fit in 64 bits, so a reader that
                     // counts it in such an integer could wrap around. A tiny number may round to
                     // zero, but the next row, with the same digits in a positive exponent, must
                     // be refused.
                     EXPECT_EQ(s.extra.toObject(), json::parse(R"({"x":[-1e-30823372036854775807]})"));
                   }},
        DecodeCase{"exponentPast64BitsOverflows", withSessions("", R"(,"x":1e30823372036854775807)"), fails},
        DecodeCase{"deepestAllowedNesting", withSessions("", R"(,"x":)" + nested(63)),
                   [](const WidgetSnapshot& s) { EXPECT_TRUE(s.extra.toObject().contains("x")); }},
        DecodeCase{"doneAsString", withSessions(sessionWith("done", R"("1")")), fails},
        DecodeCase{"doneWithFraction", withSessions(sessionWith("done", "1.5")), fails},
        DecodeCase{"doneAsExponent", withSessions(sessionWith("done", "1e2")), fails},
        DecodeCase{"doneTwoToThe63", withSessions(sessionWith("done", "9223372036854775808")), fails},
        DecodeCase{"totalBelowInt64", withSessions(sessionWith("total", "-9223372036854775809")), fails},
        DecodeCase{"missingSavedAt", R"({"sessions":[]})", fails},
        DecodeCase{"missingSessions", R"({"savedAt":0})", fails},
        DecodeCase{"emptyObject", "{}", fails},
        DecodeCase{"sessionsNull", R"({"sessions":null,"savedAt":0})", fails},
        DecodeCase{"savedAtNull", R"({"sessions":[],"savedAt":null})", fails},
        DecodeCase{"savedAtString", R"({"sessions":[],"savedAt":"0"})", fails},
        DecodeCase{"savedAtOverflows", R"({"sessions":[],"savedAt":1e400})", fails},
        DecodeCase{"updatedAtOverflows", withSessions(sessionWith("updatedAt", "-1e400")), fails},
        DecodeCase{"needsAccessString", withSessions("", R"(,"needsAccess":"yes")"), fails},
        DecodeCase{"pinnedNumber", withSessions(sessionWith("pinned", "1")), fails},
        DecodeCase{"questionNumber", withSessions(sessionWith("question", "3")), fails},
        DecodeCase{"missingId", withSessions(R"({"title":"T","repo":"r","status":"s","activity":"a","done":1,"total":2,"updatedAt":1})"), fails},
        DecodeCase{"sessionNotObject", withSessions("[]"), fails},
        DecodeCase{"oneBadSessionFailsAll", withSessions(session + "," + sessionWith("id", "7")), fails},
        DecodeCase{"topLevelArray", "[" + withSessions("") + "]", fails},
        DecodeCase{"topLevelString", R"("x")", fails},
        DecodeCase{"emptyText", "", fails},
        DecodeCase{"whitespaceOnly", " \n", fails},
        DecodeCase{"trailingGarbage", withSessions("") + "x", fails},
        DecodeCase{"secondValue", withSessions("") + withSessions(""), fails},
        DecodeCase{"byteOrderMark", "\xEF\xBB\xBF" + withSessions(""), fails},
        DecodeCase{"invalidUtf8InString", withSessions(sessionWith("title", "\"\xC3\x28\"")), fails},
        DecodeCase{"overlongUtf8", withSessions(sessionWith("title", "\"\xC0\xAF\"")), fails},
        DecodeCase{"utf8Surrogate", withSessions(sessionWith("title", "\"\xED\xA0\x80\"")), fails},
        DecodeCase{"loneEscapedSurrogate", withSessions(sessionWith("title", R"("\ud800")")), fails},
        DecodeCase{"invalidUtf8OutsideString", withSessions("") + "\xFF", fails},
        DecodeCase{"rawControlCharacter", withSessions(sessionWith("title", "\"a\x01b\"")), fails},
        DecodeCase{"nanToken", R"({"sessions":[],"savedAt":NaN})", fails},
        DecodeCase{"infinityToken", R"({"sessions":[],"savedAt":Infinity})", fails},
        DecodeCase{"comment", R"({"sessions":[],/* c */"savedAt":0})", fails},
        DecodeCase{"truncated", withSessions(session).substr(0, 40), fails},
        DecodeCase{"duplicateKnownKey", R"({"sessions":[],"savedAt":0,"savedAt":1})", fails},
        DecodeCase{"duplicateSessionKey", withSessions(sessionWith("pinned", "true,\"pinned\":false")), fails},
        DecodeCase{"duplicateUnknownKey", withSessions("", R"(,"x":{"a":1,"a":2})"), fails},
        DecodeCase{"nestingOneTooDeep", withSessions("", R"(,"x":)" + nested(64)), fails},
        DecodeCase{"hundredThousandBrackets", std::string(100000, '['), fails},
        DecodeCase{"hundredThousandBracketsInUnknownKey", withSessions("", R"(,"x":)" + nested(100000)), fails},
        DecodeCase{"fiftyMegabyteString",
                   RowText([] { return withSessions("", R"(,"x":")" + std::string(50u << 20, 'a') + "\""); }), fails}),
                       ::testing::ValuesIn(allDecoders())),
    rowAndDecoder<DecodeCase>);

// A session with the required fields set and "question" and "pinned" left absent, which later
// tests rely on when they compare absent with false.
WidgetSnapshot::Session makeSession(std::string id) {
  WidgetSnapshot::Session s;
  s.id = std::move(id);
  s.title = "Title";
  s.repo = "repo";
  s.status = SessionStatus::needsInput;
  s.activity = "Needs you";
  s.done = 1;
  s.total = 2;
  s.updatedAt = foundation::Date{1.0};
  return s;
}

// `change` edits a valid two-session snapshot in place, so a row states only what is special about
// it and may index sessions 0 and 1.
struct RoundTripCase {
  const char* name;
  std::function<void(WidgetSnapshot&)> change;
};

class SnapshotRoundTripTest : public ::testing::TestWithParam<std::tuple<RoundTripCase, Decoder>> {};

// Encodes, decodes with each reader and compares with the snapshot in memory. Equality leaves out
// unknown keys, so this test cannot show that they survive.
TEST_P(SnapshotRoundTripTest, ReadsBackEqual) {
  const auto& [row, decoder] = GetParam();
  WidgetSnapshot snapshot;
  snapshot.sessions = {makeSession("1"), makeSession("2")};
  snapshot.savedAt = foundation::Date{0};
  row.change(snapshot);
  const auto text = encodeSnapshot(snapshot);
  ASSERT_TRUE(text.has_value());
  // Compares lengths with the library's own compact form, so a different key order passes, while
  // added spaces or line breaks make the text longer and fail.
  EXPECT_EQ(text->size(), json::parse(*text).dump().size()) << "compact output";
  const auto back = decoder.snapshot(*text);
  ASSERT_TRUE(back.has_value()) << *text;
  EXPECT_EQ(*back, snapshot) << *text;
  // For doubles -0.0 == 0.0 is true, so the sign is checked by itself; the negativeZero row
  // depends on it.
  EXPECT_EQ(std::signbit(back->savedAt.secondsSinceReferenceDate),
            std::signbit(snapshot.savedAt.secondsSinceReferenceDate));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotRoundTripTest,
    ::testing::Combine(::testing::Values(
        RoundTripCase{"plain", [](WidgetSnapshot&) {}},
        RoundTripCase{"fractionalDates",
                      [](WidgetSnapshot& s) {
                        // None of these values is exact in binary. The writer has to print enough
                        // digits for the reader to arrive at the very same double.
                        s.savedAt = foundation::Date{787654321.123456789};
                        s.sessions[0].updatedAt = foundation::Date{0.1};
                        s.sessions[1].updatedAt = foundation::Date{-1e-300};
                      }},
        RoundTripCase{"extremeDates",
                      [](WidgetSnapshot& s) {
                        s.savedAt = foundation::distantPast;
                        // The largest finite double and, below, the smallest positive one, about
                        // 1.8e308 and 4.9e-324. A step further out would overflow or become zero.
                        s.sessions[0].updatedAt = foundation::Date{std::numeric_limits<double>::max()};
                        s.sessions[1].updatedAt = foundation::Date{std::numeric_limits<double>::denorm_min()};
                      }},
        RoundTripCase{"negativeZero", [](WidgetSnapshot& s) { s.savedAt = foundation::Date{-0.0}; }},
        RoundTripCase{"extremeInt64",
                      [](WidgetSnapshot& s) {
                        // Neither count may pass through a double on the way: the maximum, 2^63 -
                        // 1, would round to 2^63 and no longer fit.
                        s.sessions[0].done = std::numeric_limits<std::int64_t>::min();
                        s.sessions[0].total = std::numeric_limits<std::int64_t>::max();
                      }},
        RoundTripCase{"nonAscii",
                      [](WidgetSnapshot& s) {
                        // Mixes two-, three- and four-byte UTF-8 characters with a quote, a
                        // backslash and a tab, which JSON requires to be escaped.
                        s.sessions[0].title = "Überarbeitung – 設計 🚀 \"quoted\" \\ \t tab";
                        s.sessions[0].id = "caf\xC3\xA9";
                        // The length is given because construction from a plain literal would stop
                        // at the NUL, after 3 of the 10 bytes. Inside a string a NUL must survive;
                        // as a raw byte after the document it is refused.
                        s.sessions[1].question = std::string("nul\0inside", 10);
                      }},
        RoundTripCase{"allOptionalsPresent",
                      [](WidgetSnapshot& s) {
                        // False and the empty string are values, not absence. A writer that
                        // skipped them would read back as absent and fail the comparison.
                        s.needsAccess = false;
                        s.sessions[0].pinned = false;
                        s.sessions[1].pinned = true;
                        s.sessions[1].question = "";
                      }}),
                       ::testing::ValuesIn(allDecoders())),
    rowAndDecoder<RoundTripCase>);

TEST(EncodeSnapshotTest, WritesOptionalKeysOnlyWhenPresent) {
  WidgetSnapshot snapshot;
  snapshot.sessions = {makeSession("1")};
  const json written = json::parse(*encodeSnapshot(snapshot));
  EXPECT_FALSE(written.contains("needsAccess"));
  EXPECT_FALSE(written["sessions"][0].contains("question"));
  EXPECT_FALSE(written["sessions"][0].contains("pinned"));
  // savedAt was not set, so this is the default date of a new snapshot. It differs from 0, so a
  // reader cannot treat the two alike.
  EXPECT_EQ(written["savedAt"], -63114076800.0);
}

TEST(EncodeSnapshotTest, FailsRatherThanWriteWhatCannotBeReadBack) {
  WidgetSnapshot invalidText;
  // The byte 0xFF cannot occur in valid UTF-8, so this id has no JSON form that the readers would
  // accept.
  invalidText.sessions = {makeSession("\xFF")};
  EXPECT_FALSE(encodeSnapshot(invalidText).has_value());
  WidgetSnapshot notFinite;
  // JSON has no spelling for infinity or NaN. The snapshot has no sessions, so the date alone
  // causes the failure; the next case puts NaN inside a session to cover that path.
  notFinite.savedAt = foundation::Date{std::numeric_limits<double>::infinity()};
  EXPECT_FALSE(encodeSnapshot(notFinite).has_value());
  WidgetSnapshot nanDate;
  nanDate.sessions = {makeSession("1")};
  nanDate.sessions[0].updatedAt = foundation::Date{std::nan("")};
  EXPECT_FALSE(encodeSnapshot(nanDate).has_value());
}

TEST(SnapshotEqualityTest, ComparesEveryKnownFieldAndNotTheUnknownKeys) {
  WidgetSnapshot a;
  a.sessions = {makeSession("1")};
  WidgetSnapshot b = a;
  // Different unknown keys at both levels still leave the snapshots equal. Code that compares
  // snapshots therefore does not notice a change in unknown keys alone.
  b.extra = UnknownMembers::fromObject({{"x", 1}});
  b.sessions[0].extra = UnknownMembers::fromObject({{"y", 2}});
  EXPECT_EQ(a, b);
  b = a;
  b.sessions[0].pinned = false;
  EXPECT_NE(a, b) << "absent differs from false";
  b = a;
  b.needsAccess = false;
  EXPECT_NE(a, b);
  b = a;
  // The next double above 1.0, the date makeSession sets, so even the smallest possible difference
  // counts.
  b.sessions[0].updatedAt = foundation::Date{1.0000000000000002};
  EXPECT_NE(a, b) << "dates compare exactly";
}

// The companion app's own keys survive a read, a pin toggle and a write-back; only "pinned" changes.
TEST(SnapshotWriteBackTest, KeepsUnknownKeysAndChangesOnlyPinned) {
  // Session "a" has no "pinned" and gains the key, while "b" is already pinned and must stay
  // untouched. Unknown keys with nested values sit at both levels.
  const std::string original = R"({"sessions":[)"
                               R"({"id":"a","title":"T","repo":"r","status":"working","activity":"x","done":1,)"
                               R"("total":2,"updatedAt":1.25,"branch":"main","meta":{"n":[1,2.5,"s",null,true]}},)"
                               R"({"id":"b","title":"U","repo":"r","status":"idle","activity":"y","done":0,)"
                               R"("total":0,"updatedAt":2,"pinned":true,"colour":"red"}],)"
                               R"("savedAt":100.5,"appVersion":"3.0","counts":{"all":2}})";
  json expected = json::parse(original);
  expected["sessions"][0]["pinned"] = true;
  for (const Decoder& decoder : allDecoders()) {
    SCOPED_TRACE(decoder.name);
    auto snapshot = decoder.snapshot(original);
    ASSERT_TRUE(snapshot.has_value());
    snapshot->sessions[0].pinned = true;
    const auto written = encodeSnapshot(*snapshot);
    ASSERT_TRUE(written.has_value());
    // Compares parsed values, not text, so key order and number spelling do not matter: an
    // updatedAt of 2 may come back as 2.0 and still match.
    EXPECT_EQ(json::parse(*written), expected);
  }
}

// The reason `brellan-widget check` gives: the path of the value at fault, the byte where it starts
// (where `marker` first occurs; 0 without one) and what is wrong with it.
struct RefusalCase {
  const char* name;
  std::string text;
  std::string path;
  // Only the beginning of the reported reason, so a row can leave out detail that follows it.
  std::string reason;
  // Must first occur exactly where the fault is reported; an earlier occurrence would give the
  // wrong expected offset.
  std::string marker;
};

class SnapshotRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The refusal is filled in through the second argument, which the other tests here leave out.
TEST_P(SnapshotRefusalTest, SaysWhereAndWhy) {
  const RefusalCase& row = GetParam();
  JSONRefusal refusal;
  ASSERT_FALSE(decodeSnapshot(row.text, &refusal).has_value());
  EXPECT_EQ(pathText(refusal.path), row.path);
  EXPECT_EQ(refusal.reason.substr(0, row.reason.size()), row.reason) << refusal.reason;
  // The offset is that of the value, not of its key. For savedAtNull the key starts at byte 15,
  // the colon is at 24 and a space at 25, so 26 is expected. A marker that is not in the text
  // gives npos and fails the test.
  EXPECT_EQ(refusal.offset, row.marker.empty() ? 0 : row.text.find(row.marker));
}

// The first session is valid and only the second has a quoted count, so the path must carry index
// 1. The marker `"1",` does not match the first session's unquoted 1.
const std::string doneAString =
    R"({"sessions":[{"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":1,"total":2,"updatedAt":5},)"
    R"({"id":"b","title":"t","repo":"r","status":"s","activity":"x","done":"1","total":2,"updatedAt":5}],"savedAt":0})";

// What the offset points at depends on the fault. A missing key is reported at the start of the
// object lacking it, a duplicate at its second occurrence, and a syntax error at the offending
// byte, with the path of the last key read. Faults of the whole text have "(top level)" as their
// path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotRefusalTest,
    ::testing::Values(
        RefusalCase{"doneAString", doneAString, "sessions[1].done", "expected an integer, found a string", R"("1",)"},
        RefusalCase{"missingKeyShownAtItsObject", R"({"sessions":[ {"id":"a"}],"savedAt":0})", "sessions[0].title",
                    "missing", R"({"id")"},
        RefusalCase{"sessionNotAnObject", R"({"sessions":[1, 2],"savedAt":0})", "sessions[0]",
                    "expected an object, found an integer", "1"},
        RefusalCase{"noSavedAt", R"({"sessions":[]})", "savedAt", "missing", ""},
        RefusalCase{"savedAtNull", R"({"sessions":[],"savedAt": null})", "savedAt",
                    "expected a number of seconds, found null", "null"},
        RefusalCase{"pinnedAString", withSessions(sessionWith("pinned", "\"yes\"")), "sessions[0].pinned",
                    "expected true, false or null, found a string", "\"yes\""},
        RefusalCase{"topLevelArray", "[]", "(top level)", "expected an object, found an array", ""},
        RefusalCase{"duplicateKey", R"({"sessions":[],"savedAt":0,"savedAt":1})", "savedAt", "a key that appears twice",
                    R"("savedAt":1)"},
        RefusalCase{"trailingComma", R"({"sessions":[],"savedAt":0,})", "savedAt", "not valid JSON", "}"},
        RefusalCase{"invalidUTF8", "{\"sessions\":[],\"savedAt\":0,\"x\":\"a\xFF\"}", "x", "not valid JSON", "\xFF"},
        RefusalCase{"numberBeyondADouble", R"({"sessions":[],"savedAt":1e400})", "savedAt",
                    "a number too large for a double", "1e400"},
        RefusalCase{"byteOrderMark", "\xEF\xBB\xBF{}", "(top level)", "starts with a byte-order mark", ""},
        RefusalCase{"nulByte", std::string(R"({"sessions":[],"savedAt":0})") + '\0', "(top level)", "a NUL byte",
                    std::string(1, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotRefusalTest, DescribesInOneLine) {
  JSONRefusal refusal;
  ASSERT_FALSE(decodeSnapshot(doneAString, &refusal).has_value());
  // Checks the complete line, including the end of the reason, which the table compares only as a
  // prefix. The byte number is computed from the text, so editing doneAString does not break it.
  EXPECT_EQ(describeRefusal(refusal), "sessions[1].done: expected an integer, found a string (at byte " +
                                          std::to_string(doneAString.find(R"("1",)")) + ")");
}

}  // namespace
}  // namespace brellan
