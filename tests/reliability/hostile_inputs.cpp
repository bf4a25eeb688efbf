/*
 * Builds a table of hostile texts for each of the two shared file formats, where a row holds a
 * name, a function that yields the text, and the expected verdict. hostileSnapshots and
 * hostileActions both start from syntaxRows, giving it a valid file and a wrap function that
 * plants a value under the unknown key "x", then append the rows of their own format. Short texts
 * are composed with the table and copied on each call, while the largest are generated inside the
 * row's function, so they take memory only when asked for. Rows at a limit are sized from
 * maxJSONDocumentBytes and maxJSONNestingDepth and follow those constants.
 */
#include "tests/reliability/hostile_inputs.h"

#include <cstddef>

#include "model/json_limits.h"

namespace brellan::reliability {
namespace {

// Decimal megabytes, so 50,000,000 bytes. It has to stay above maxJSONDocumentBytes, or the
// tooLarge rows would expect the wrong verdict.
constexpr std::size_t fiftyMegabytes = 50u * 1000u * 1000u;

// The closing brace must stay the last character, because sessionWith cuts it off to append a
// field. Adding "pinned" or "question" here would turn the rows that append those keys into
// duplicate-key cases.
const std::string sessionText =
    R"({"id":"a","title":"t","repo":"r","status":"working","activity":"x","done":1,"total":2,"updatedAt":5.5})";

// Reserves the full size first, so texts of several megabytes are filled without reallocating. The
// product of size and count must fit in size_t; zero times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Nested arrays whose outermost one sits at depth `at` and whose innermost at `depth`.
std::string nestedTo(std::size_t at, std::size_t depth) {
  // Both ends count, hence the + 1: nestedTo(2, 4) has 3 levels and gives "[[[]]]". The arithmetic
  // is unsigned, so depth must not be less than at - 1, or the count wraps to a huge number.
  const std::size_t levels = depth - at + 1;
  return repeat("[", levels) + repeat("]", levels);
}

// Rows that do not depend on the format: `wrap` puts a JSON value under an unknown top-level key
// of a valid file, `valid` is the file without it.
std::vector<HostileInput> syntaxRows(const std::string& valid, std::function<std::string(std::string)> wrap) {
  // Holds a finished string by value, so the row stays usable after this function returns. The
  // argument is evaluated while the table is built, which is why the very large rows use lambdas
  // of their own.
  auto text = [](std::string fixed) { return [fixed] { return fixed; }; };
  // Stores only the bare value and calls wrap when the text is requested. Wrap is copied into each
  // row, so the caller's function need not outlive the table.
  auto value = [wrap](std::string v) { return [wrap, v] { return wrap(v); }; };
  using V = Verdict;
  // Rows that prepend a key use valid.substr(1) to drop the opening brace, so valid must start
  // with "{" and hold at least one key. NULs come from std::string(1, '\0') because a plain
  // literal would end there. In RawControlCharacter the literal is split so that \x01 does not
  // take the following b as a hex digit. "1e9," is 4 bytes, so maxJSONDocumentBytes / 12 copies
  // fill a third of the limit, but spelled "1000000000.0," at 13 bytes they would exceed it.
  // Taking off 100 copies of "{}," leaves 300 bytes for the surrounding file.
  return {
      {"EmptyFile", text(""), V::rejected},
      {"OnlyWhitespace", text(" \n\t\r "), V::rejected},
      {"ByteOrderMark", text("\xEF\xBB\xBF" + valid), V::rejected},
      {"TrailingGarbage", text(valid + "x"), V::rejected},
      {"SecondObject", text(valid + "{}"), V::rejected},
      {"TrailingNul", text(valid + std::string(1, '\0')), V::rejected},
      {"NulThenGarbage", text(valid + std::string(1, '\0') + "garbage"), V::rejected},
      {"TrailingWhitespace", text(valid + "\n  "), V::accepted},
      {"LeadingComment", text("/* c */" + valid), V::rejected},
      {"LineComment", text(valid + "// c"), V::rejected},
      {"InsideAnArray", text("[" + valid + "]"), V::rejected},
      {"NulInsideTheObject", text("{" + std::string(1, '\0') + valid.substr(1)), V::rejected},
      {"HundredThousandBrackets", value(repeat("[", 100000)), V::rejected},
      {"HundredThousandObjects", value(repeat(R"({"a":)", 100000)), V::rejected},
      {"NestedToTheLimit", value(nestedTo(2, maxJSONNestingDepth)), V::accepted},
      {"NestedOneBeyondTheLimit", value(nestedTo(2, maxJSONNestingDepth + 1)), V::rejected},
      {"InvalidByte", value("\"\xFF\""), V::rejected},
      {"OverlongEncoding", value("\"\xC0\xAF\""), V::rejected},
      {"SurrogateInUTF8", value("\"\xED\xA0\x80\""), V::rejected},
      {"CutMultiByteSequence", value("\"\xE2\x82\""), V::rejected},
      {"BeyondUnicode", value("\"\xF4\x90\x80\x80\""), V::rejected},
      {"FiveByteSequence", value("\"\xF8\x88\x80\x80\x80\""), V::rejected},
      {"InvalidByteInAKey", text("{\"\xFF\":1," + valid.substr(1)), V::rejected},
      {"LoneHighSurrogateEscape", value(R"("\ud800")"), V::rejected},
      {"LoneLowSurrogateEscape", value(R"("\udc00x")"), V::rejected},
      {"EscapedNulAndPair", value(R"("\u0000\ud83d\ude00\"\\\/")"), V::accepted},
      {"RawControlCharacter", value("\"a\x01" "b\""), V::rejected},
      {"RawTab", value("\"a\tb\""), V::rejected},
      {"BadEscape", value(R"("\x41")"), V::rejected},
      {"SingleQuotes", value("'a'"), V::rejected},
      {"UnquotedKey", text("{x:1," + valid.substr(1)), V::rejected},
      {"DuplicateUnknownKey", text(R"({"x":1,"x":2,)" + valid.substr(1)), V::rejected},
      {"DuplicateUnknownKeyWithEqualValues", text(R"({"x":1,"x":1,)" + valid.substr(1)), V::rejected},
      {"DuplicateKeyDeepInAnUnknownValue", value(R"({"k":[{"y":1,"y":2}]})"), V::rejected},
      {"NumberTooLarge", value("1e400"), V::rejected},
      {"NegativeNumberTooLarge", value("-1e400"), V::rejected},
      {"FourHundredDigits", value("1" + std::string(399, '0')), V::rejected},
      {"ThreeHundredDigits", value("1" + std::string(299, '0')), V::accepted},
      {"BeyondUnsigned64", value("18446744073709551616"), V::accepted},
      {"NegativeZero", value("-0"), V::accepted},
      {"Underflow", value("1e-400"), V::accepted},
      {"NaN", value("NaN"), V::rejected},
      {"LowerCaseNan", value("nan"), V::rejected},
      {"Infinity", value("Infinity"), V::rejected},
      {"NegativeInfinity", value("-Infinity"), V::rejected},
      {"PlusSign", value("+1"), V::rejected},
      {"LeadingZero", value("01"), V::rejected},
      {"NoIntegerPart", value(".5"), V::rejected},
      {"NoFractionDigits", value("1."), V::rejected},
      {"NoExponentDigits", value("1e"), V::rejected},
      {"LoneMinus", value("-"), V::rejected},
      {"Hexadecimal", value("0x10"), V::rejected},
      {"CapitalTrue", value("True"), V::rejected},
      {"ManyUnknownKeys",
       [wrap] {
         std::string object = "{";
         // The first key goes without a comma: i = 0 adds "k0":0 and i = 1 adds ,"k1":1. The index
         // keeps the keys distinct, since a repeated one would be rejected as a duplicate.
         for (int i = 0; i < 100000; ++i) object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
         return wrap(object + "}");
       },
       V::accepted},
      {"EightMegabyteString", [wrap] { return wrap("\"" + std::string(8u << 20, 'a') + "\""); }, V::accepted},
      // Unknown values are written back as they were read: "1e9" stays "1e9".
      {"NumbersKeepTheirFormWhenWrittenBack",
       [wrap] { return wrap("[" + repeat("1e9,", maxJSONDocumentBytes / 12) + "1e9]"); }, V::accepted},
      // Sixteen mebibytes of "{}" are kept as their text, not as eight million values.
      {"SixteenMebibytesOfEmptyObjects",
       [wrap] { return wrap("[" + repeat("{},", maxJSONDocumentBytes / 3 - 100) + "{}]"); }, V::accepted},
      {"FiftyMegabyteString", [wrap] { return wrap("\"" + std::string(fiftyMegabytes, 'a') + "\""); }, V::tooLarge},
      {"FiftyMegabytesOfBrackets", [wrap] { return wrap(std::string(fiftyMegabytes, '[')); }, V::tooLarge},
      {"FiftyMegabytesOfWhitespace", [valid] { return valid + std::string(fiftyMegabytes, ' '); }, V::tooLarge},
  };
}

// The topLevel text is pasted after savedAt, so it must be empty or begin with a comma: ,"x":1
// ends the file with "savedAt":1.25,"x":1}. The session text lands inside the array as it is and
// may hold several sessions separated by commas.
std::string snapshotWith(const std::string& topLevel, const std::string& session = sessionText) {
  return R"({"sessions":[)" + session + R"(],"savedAt":1.25)" + topLevel + "}";
}

std::string sessionWith(const std::string& field) {
  // Swaps the closing brace for the field and a new brace, so field needs a leading comma:
  // ,"pinned":null ends the session with "updatedAt":5.5,"pinned":null}.
  return sessionText.substr(0, sessionText.size() - 1) + field + "}";
}

// A session "a" whose texts are given as they are written in JSON (escapes included).
std::string textSession(const std::string& title, const std::string& repo, const std::string& question) {
  // The arguments are pasted without escaping. A bare quote or a real tab would break the JSON, so
  // callers pass a tab as the two characters \t.
  return R"({"id":"a","title":")" + title + R"(","repo":")" + repo + R"(","status":"needsInput","activity":"x",)" +
         R"("question":")" + question + R"(","done":1,"total":2,"updatedAt":5.5})";
}

}  // namespace

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// HostileInput.
void PrintTo(const HostileInput& row, std::ostream* out) { *out << row.name; }

// The base of every syntax row for snapshots: a mistake here would make rejected rows pass for the
// wrong reason.
std::string validSnapshotText() { return snapshotWith(""); }
std::string validActionsText() { return R"({"togglePin":["a"]})"; }

std::vector<HostileInput> hostileSnapshots() {
  // The planted value sits at depth 2, directly inside the top-level object, which is the depth
  // syntaxRows passes to nestedTo.
  auto rows = syntaxRows(validSnapshotText(), [](std::string v) { return snapshotWith(",\"x\":" + v); });
  auto text = [](std::string fixed) { return [fixed] { return fixed; }; };
  using V = Verdict;
  // Optional keys such as needsAccess and pinned may be null, while savedAt may not. The integer
  // rows straddle the signed 64-bit range: 9223372036854775807 is accepted and 9223372036854775808
  // is rejected. The unknown session key starts at depth 4, below the top-level object, the
  // sessions array and the session itself.
  const std::vector<HostileInput> formatRows = {
      {"EmptyObject", text("{}"), V::rejected},
      {"TopLevelArray", text("[]"), V::rejected},
      {"TopLevelString", text(R"("sessions")"), V::rejected},
      {"NoSavedAt", text(R"({"sessions":[]})"), V::rejected},
      {"SavedAtNull", text(R"({"sessions":[],"savedAt":null})"), V::rejected},
      {"SavedAtString", text(R"({"sessions":[],"savedAt":"0"})"), V::rejected},
      {"SavedAtTooLarge", text(R"({"sessions":[],"savedAt":1e400})"), V::rejected},
      {"SessionsAnObject", text(R"({"sessions":{},"savedAt":0})"), V::rejected},
      {"SessionNotAnObject", text(R"({"sessions":[1],"savedAt":0})"), V::rejected},
      {"NeedsAccessNull", text(R"({"sessions":[],"savedAt":0,"needsAccess":null})"), V::accepted},
      {"NeedsAccessString", text(R"({"sessions":[],"savedAt":0,"needsAccess":"true"})"), V::rejected},
      {"DuplicateSavedAt", text(snapshotWith(R"(,"savedAt":2)")), V::rejected},
      {"DuplicateSessions", text(snapshotWith(R"(,"sessions":[])")), V::rejected},
      {"DuplicatePinned", text(snapshotWith("", sessionWith(R"(,"pinned":true,"pinned":false)"))), V::rejected},
      {"DuplicateID", text(snapshotWith("", sessionWith(R"(,"id":"b")"))), V::rejected},
      {"DoneAString", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":"1","total":2,"updatedAt":5})")), V::rejected},
      {"DoneAFraction", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":1.5,"total":2,"updatedAt":5})")), V::rejected},
      {"DoneTwoToThe63", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":9223372036854775808,"total":2,"updatedAt":5})")), V::rejected},
      {"DoneBelowInt64", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":-9223372036854775809,"total":2,"updatedAt":5})")), V::rejected},
      {"DoneInt64Extremes", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":-9223372036854775808,"total":9223372036854775807,"updatedAt":5})")), V::accepted},
      {"UpdatedAtTooLarge", text(snapshotWith("", R"({"id":"a","title":"t","repo":"r","status":"s","activity":"x","done":1,"total":2,"updatedAt":-1e400})")), V::rejected},
      {"PinnedAString", text(snapshotWith("", sessionWith(R"(,"pinned":"true")"))), V::rejected},
      {"PinnedNull", text(snapshotWith("", sessionWith(R"(,"pinned":null)"))), V::accepted},
      {"QuestionANumber", text(snapshotWith("", sessionWith(R"(,"question":1)"))), V::rejected},
      // A date of "1e9" is written back as "1000000000.0": the file grows past the limit on a write-back.
      {"GrowsPastTheLimitWhenWrittenBack",
       [] {
         // This session is 92 bytes, 93 with its comma. Writing 1e9 as 1000000000.0 adds 9 bytes
         // to each, about a tenth of the file.
         const std::string session = R"({"id":"a","title":"","repo":"","status":"","activity":"","done":0,"total":0,"updatedAt":1e9})";
         // Leaving out 4 copies and adding one without a comma keeps the file at least 250 bytes
         // under the limit with its 30 bytes of wrapping, so it still decodes. All sessions share
         // the id "a", which is no decoding error.
         return snapshotWith("", repeat(session + ",", maxJSONDocumentBytes / (session.size() + 1) - 4) + session);
       },
       V::acceptedNotWritable},
      // Texts far longer than a row shows: only what can show is laid out, whatever the length.
      {"MegabyteTitleWithoutABreak",
       [] { return snapshotWith("", textSession(std::string(1u << 20, 'a'), "r", "q")); }, V::accepted},
      {"NinetyThousandTabs",
       [] {
         // Each tab is an escape of two bytes, so every one of the three fields takes 180,000
         // bytes in the file and decodes to 90,000 characters.
         const std::string tabs = repeat("\\t", 90000);
         return snapshotWith("", textSession(tabs, tabs, tabs));
       },
       V::accepted},
      // The bottom of the millionth line lies beyond an int in the text engine's units.
      {"MillionNewlinesInAQuestion", [] { return snapshotWith("", textSession("t", "r", repeat("\\n", 1000000))); },
       V::accepted},
      {"UnknownSessionKeyNestedToTheLimit",
       text(snapshotWith("", sessionWith(",\"y\":" + nestedTo(4, maxJSONNestingDepth)))), V::accepted},
      {"UnknownSessionKeyNestedBeyond",
       text(snapshotWith("", sessionWith(",\"y\":" + nestedTo(4, maxJSONNestingDepth + 1)))), V::rejected},
  };
  // googletest builds test names from the row names, so a name must be unique across both groups
  // and use only letters, digits or underscores.
  rows.insert(rows.end(), formatRows.begin(), formatRows.end());
  return rows;
}

std::vector<HostileInput> hostileActions() {
  // The value again lands at depth 2, so the nesting rows of syntaxRows hold for this format too.
  auto rows = syntaxRows(validActionsText(), [](std::string v) { return R"({"togglePin":["a"],"x":)" + v + "}"; });
  auto text = [](std::string fixed) { return [fixed] { return fixed; }; };
  using V = Verdict;
  // These rows check the shape of togglePin: it must be present, be an array and hold only
  // strings. An empty string is still a string, so EmptyID is accepted.
  const std::vector<HostileInput> formatRows = {
      {"EmptyObject", text("{}"), V::rejected},
      {"TopLevelArray", text(R"(["a"])"), V::rejected},
      {"TogglePinNull", text(R"({"togglePin":null})"), V::rejected},
      {"TogglePinAString", text(R"({"togglePin":"a"})"), V::rejected},
      {"TogglePinHoldsANumber", text(R"({"togglePin":["a",1]})"), V::rejected},
      {"TogglePinHoldsNull", text(R"({"togglePin":[null]})"), V::rejected},
      {"TogglePinHoldsAnArray", text(R"({"togglePin":[["a"]]})"), V::rejected},
      {"DuplicateTogglePin", text(R"({"togglePin":["a"],"togglePin":["b"]})"), V::rejected},
      {"EmptyID", text(R"({"togglePin":[""]})"), V::accepted},
      {"HundredThousandPresses",
       [] {
         std::string list;
         // Gives "s0","s1" and so on up to "s99999", with the comma placed before every id but the
         // first.
         for (int i = 0; i < 100000; ++i) list += (i ? ",\"s" : "\"s") + std::to_string(i) + "\"";
         return R"({"togglePin":[)" + list + "]}";
       },
       V::accepted},
  };
  rows.insert(rows.end(), formatRows.begin(), formatRows.end());
  return rows;
}

}  // namespace brellan::reliability
