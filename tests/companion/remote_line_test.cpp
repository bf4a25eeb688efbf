// The remote stream's lines as the local companion reads them: what is taken, cleaned, moved to our
// clock, and what is refused whole; the bounded line splitter; the settings sections and the checks
// that keep another user's file from running a command.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "companion/core/pin_presses.h"
#include "companion/remote/line_splitter.h"
#include "companion/remote/remote_settings.h"
#include "companion/remote/remote_stream.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

using nlohmann::json;

constexpr double remoteNow = 800000000;
const foundation::Date localNow{800000100};  // our clock runs 100 s ahead of the remote's

// A valid session for tests to spoil. By default it was updated 60 s before the line was saved,
// which on our clock is localNow - 60.
json sessionObject(const std::string& id, double updatedAt = remoteNow - 60) {
  return json{{"id", id},           {"title", "Fix the build"}, {"repo", "web"},    {"status", "working"},
              {"activity", "Edit"}, {"done", 1},                {"total", 3},       {"updatedAt", updatedAt}};
}

// savedAt is the remote's own clock at the time of sending. Set against the arrival time it gives
// the offset: 800000100 - 800000000 = 100 s.
json lineObject(json sessions, double savedAt = remoteNow) {
  return json{{"sessions", std::move(sessions)}, {"savedAt", savedAt}, {remoteStreamKey, 1}, {"machine", "build1.lan"}};
}

// The offset is taken by value, so each call starts afresh and what the decoder learns is dropped.
// A test that needs it carried from line to line calls decodeRemoteLine itself.
DecodedRemoteLine decode(const json& line, ClockOffset offset = {}) {
  return decodeRemoteLine(line.dump(), "build1", localNow, offset);
}

TEST(RemoteLine, ServedLineReadsBackAsTheMachinesRowsNamedAndOnOurClock) {
  WidgetSnapshot served;
  served.savedAt = foundation::Date{remoteNow};
  WidgetSnapshot::Session session;
  session.id = "abc";
  session.title = "Fix the build";
  session.status = SessionStatus::needsInput;
  session.question = "Allow rm?";
  session.updatedAt = foundation::Date{remoteNow - 60};
  session.pinned = true;
  served.sessions.push_back(session);
  const auto line = encodeRemoteLine(served, "build1.lan");
  ASSERT_TRUE(line);
  // The receiving side cuts the stream at newlines, so an encoded snapshot must not hold one.
  EXPECT_EQ(line->find('\n'), std::string::npos);
  ClockOffset offset;
  const auto decoded = decodeRemoteLine(*line, "build1", localNow, offset);
  ASSERT_TRUE(decoded.update) << decoded.refusal;
  ASSERT_EQ(decoded.update->sessions.size(), 1u);
  const auto& row = decoded.update->sessions[0];
  EXPECT_EQ(row.id, "build1/abc");
  EXPECT_EQ(row.question, "Allow rm?");
  EXPECT_EQ(row.pinned, true);
  // Sent as 799999940 and moved by the 100 s between the clocks, the time becomes 800000040, still
  // 60 s old.
  EXPECT_DOUBLE_EQ(row.updatedAt.secondsSinceReferenceDate, localNow.secondsSinceReferenceDate - 60);
  // The row carries the name given to the remote on this side, as does its id. The name the remote
  // gives itself is kept apart, in announcedMachine.
  EXPECT_EQ(row.extra.toObject(), (json{{"machine", "build1"}}));
  EXPECT_EQ(decoded.update->announcedMachine, "build1.lan");
}

TEST(RemoteLine, ClockOffsetHoldsAgainstTransitTimeAndFollowsARealJump) {
  ClockOffset offset;
  const json first = lineObject(json::array({sessionObject("a")}));
  auto once = decodeRemoteLine(first.dump(), "m", localNow, offset);
  ASSERT_TRUE(once.update);
  // The next line arrives 1.5 s later than its clock says: the rows do not move.
  auto again = decodeRemoteLine(lineObject(json::array({sessionObject("a")}), remoteNow + 10).dump(), "m",
                                foundation::Date{localNow.secondsSinceReferenceDate + 11.5}, offset);
  ASSERT_TRUE(again.update);
  // Taken alone, this line would give an offset of 101.5 s. Keeping the first 100 s leaves
  // updatedAt at 800000040, so the sessions compare equal and a slow line does not look like a
  // change.
  EXPECT_EQ(again.update->sessions, once.update->sessions);
  // Clocks within two seconds of each other count as the same: times are taken as sent.
  ClockOffset close;
  // The difference is 1 s here, so 799999940 stays as it is. A fresh offset is needed, since the
  // one above already holds 100 s.
  auto same = decodeRemoteLine(first.dump(), "m", foundation::Date{remoteNow + 1}, close);
  ASSERT_TRUE(same.update);
  EXPECT_DOUBLE_EQ(same.update->sessions[0].updatedAt.secondsSinceReferenceDate, remoteNow - 60);
  // The remote's clock jumps by an hour: the offset follows.
  auto jumped = decodeRemoteLine(lineObject(json::array({sessionObject("a", remoteNow + 3600 - 60)}), remoteNow + 3600).dump(),
                                 "m", localNow, offset);
  ASSERT_TRUE(jumped.update);
  // The new offset is 800000100 - 800003600 = -3500 s, and 800003540 - 3500 = 800000040. With the
  // old 100 s the row would lie almost an hour in our future.
  EXPECT_DOUBLE_EQ(jumped.update->sessions[0].updatedAt.secondsSinceReferenceDate, localNow.secondsSinceReferenceDate - 60);
}

// Values that are out of range but of a usable type are brought into range, and the line is still
// taken. Compare the malformed lines further down, which are refused whole.
TEST(RemoteLine, HostileValuesAreBoundedAndTextsCleaned) {
  json session = sessionObject("a");
  session["title"] = std::string("\x1b[31mred\x07 ") + std::string(5000, 'x');
  session["activity"] = "line\nbreak";
  session["status"] = std::string(1000, 's');
  session["done"] = -5;
  // Too large for a 32-bit count, so it has to be limited before it is narrowed; the expected
  // result is the upper bound of 1,000,000,000 and not a wrapped number.
  session["total"] = 9'000'000'000'000LL;
  session["agent"] = json::object();  // not a string: left out
  json future = sessionObject("b", remoteNow + 1e9);  // updated after the line's own time
  json ancient = sessionObject("c", -1e300);
  const auto decoded = decode(lineObject(json::array({session, future, ancient})));
  ASSERT_TRUE(decoded.update) << decoded.refusal;
  const auto& rows = decoded.update->sessions;
  ASSERT_EQ(rows.size(), 3u);
  // The escape and bell characters are gone, while the printable "[31m" that followed the escape
  // stays as ordinary text.
  EXPECT_EQ(rows[0].title.rfind("[31mred x", 0), 0u) << rows[0].title;
  // The bound is checked in bytes and leaves room for 200 characters of four bytes, the longest a
  // character gets in UTF-8.
  EXPECT_LE(rows[0].title.size(), 200u * 4);
  EXPECT_EQ(rows[0].activity, "line break");
  EXPECT_LE(rows[0].status.keyword().size(), 32u * 4);
  EXPECT_EQ(rows[0].done, 0);
  EXPECT_EQ(rows[0].total, 1'000'000'000);
  // An agent of the wrong type costs just that member. A count of the wrong type, such as "three"
  // for done, refuses the whole line instead.
  EXPECT_EQ(rows[0].extra.toObject(), (json{{"machine", "build1"}}));
  // A time after savedAt is held to savedAt, which is localNow on our clock, so no row is dated in
  // the future.
  EXPECT_DOUBLE_EQ(rows[1].updatedAt.secondsSinceReferenceDate, localNow.secondsSinceReferenceDate);
  // The lower bound is about a century before now, which keeps -1e300 from reaching code that
  // works out or prints an age.
  EXPECT_GT(rows[2].updatedAt.secondsSinceReferenceDate, localNow.secondsSinceReferenceDate - 101 * 365.25 * 86400);
}

// The remote's clock is far outside any sensible date, yet the age is still right because
// updatedAt is judged against the line's own savedAt. Limiting it against our clock before the
// shift would lose the 30 s. The tolerance allows for doubles near 1e12 lying about 0.0001 s
// apart.
TEST(RemoteLine, AFarFutureClockStillGivesTrueAges) {
  const double farAhead = 1e12;
  const auto decoded = decode(lineObject(json::array({sessionObject("a", farAhead - 30)}), farAhead));
  ASSERT_TRUE(decoded.update) << decoded.refusal;
  EXPECT_NEAR(decoded.update->sessions[0].updatedAt.secondsSinceReferenceDate, localNow.secondsSinceReferenceDate - 30,
              1e-3);
}

// The agent text is cleaned like the others: outer spaces go and the newline becomes a space.
// Members of the session are not copied into extra wholesale, so "secret" does not come through.
TEST(RemoteLine, TheAgentMemberIsKeptBesideTheMachine) {
  json session = sessionObject("a");
  session["agent"] = "  claude\ncode ";
  session["secret"] = "dropped";
  const auto decoded = decode(lineObject(json::array({session})));
  ASSERT_TRUE(decoded.update);
  EXPECT_EQ(decoded.update->sessions[0].extra.toObject(), (json{{"machine", "build1"}, {"agent", "claude code"}}));
}

// A repeated id is dropped without refusing the line, so each id still names one row.
TEST(RemoteLine, DuplicateIdsKeepTheFirst) {
  json second = sessionObject("a");
  second["title"] = "second";
  const auto decoded = decode(lineObject(json::array({sessionObject("a"), second})));
  ASSERT_TRUE(decoded.update);
  ASSERT_EQ(decoded.update->sessions.size(), 1u);
  EXPECT_EQ(decoded.update->sessions[0].title, "Fix the build");
}

struct RefusedCase {
  const char* name;
  std::string line;
  const char* reason;  // a part of the refusal
};

// Takes the line by value, so the caller's good line stays whole for the next case.
std::string withOut(json line, const char* key) {
  line.erase(key);
  return line.dump();
}

// A refusal leaves no update at all, even when part of the line is good: the line with "../etc"
// also holds a valid session "a".
TEST(RemoteLine, MalformedLinesAreRefusedWholeWithAReason) {
  const json good = lineObject(json::array({sessionObject("a")}));
  json wrongVersion = good;
  wrongVersion[remoteStreamKey] = 2;
  json textVersion = good;
  textVersion[remoteStreamKey] = "1";
  // A slash joins the machine's name to the id in local ids such as build1/abc, so an id from the
  // remote may not hold one.
  json slashID = lineObject(json::array({sessionObject("a"), sessionObject("../etc")}));
  json controlID = lineObject(json::array({sessionObject("a\tb")}));
  json badType = good;
  badType["sessions"][0]["done"] = "three";
  json many = lineObject(json::array());
  // One session past the limit of 200. The ids differ, so the rule for duplicates cannot bring the
  // number down.
  for (int i = 0; i < 201; ++i) many["sessions"].push_back(sessionObject("s" + std::to_string(i)));
  const std::vector<RefusedCase> cases = {
      {"not JSON", "{not json", "not a snapshot line"},
      {"an array", "[1,2]", "not a snapshot line"},
      {"empty", "", "not a snapshot line"},
      {"no version", withOut(good, remoteStreamKey), "no \"brellanStream\""},
      {"a later version", wrongVersion.dump(), "stream version 2"},
      {"a version as text", textVersion.dump(), "stream version \"1\""},
      {"no clock", withOut(good, "savedAt"), "not a snapshot line"},
      {"an id with a slash", slashID.dump(), "plain name"},
      {"an id with a tab", controlID.dump(), "plain name"},
      {"a count as text", badType.dump(), "sessions[0].done"},
      {"too many sessions", many.dump(), "more than 200"},
      {"too long", std::string(maxRemoteLineBytes + 1, ' '), "longer than 512 KiB"},
  };
  for (const auto& row : cases) {
    // A fresh offset for each row keeps the cases independent of their order.
    ClockOffset offset;
    const auto decoded = decodeRemoteLine(row.line, "build1", localNow, offset);
    EXPECT_FALSE(decoded.update) << row.name;
    EXPECT_NE(decoded.refusal.find(row.reason), std::string::npos) << row.name << ": " << decoded.refusal;
  }
}

// Press lines follow the same rule for ids as session lines: "../x" is refused, as are a number,
// text that is not JSON and a line past the size limit. Splitting a local id needs something on
// both sides of the slash, so "/abc" and "build1/" give nothing.
TEST(RemoteLine, PressLinesAndIdsRoundTrip) {
  EXPECT_EQ(decodePressLine(encodePressLine("abc-1")), "abc-1");
  EXPECT_FALSE(decodePressLine("{\"togglePin\":\"../x\"}"));
  EXPECT_FALSE(decodePressLine("{\"togglePin\":3}"));
  EXPECT_FALSE(decodePressLine("nonsense"));
  EXPECT_FALSE(decodePressLine(std::string(maxPressLineBytes + 1, ' ')));
  const auto split = splitRemoteID(localRemoteID("build1", "abc"));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->name, "build1");
  EXPECT_EQ(split->id, "abc");
  EXPECT_FALSE(splitRemoteID("local-id"));
  EXPECT_FALSE(splitRemoteID("/abc"));
  EXPECT_FALSE(splitRemoteID("build1/"));
}

TEST(RemotePresses, AreHandedOnInOrderNeverPinnedHereAndNotTwiceAfterAnUnclearedDrain) {
  WidgetActions actions;
  actions.togglePin = {"local", "build1/a", "build1/b", "build1/a"};
  std::vector<std::string> forwarded;
  const auto isRemote = [](const std::string& id) { return id.rfind("build1/", 0) == 0; };
  const PinState first = applyPresses(PinState{}, actions, PressRouting{isRemote, &forwarded, {}});
  EXPECT_EQ(first.pinned, (std::set<std::string>{"local"}));
  // Both presses of build1/a are handed on. Each one toggles, so merging them into one would pin a
  // session that two presses leave as it was.
  EXPECT_EQ(forwarded, (std::vector<std::string>{"build1/a", "build1/b", "build1/a"}));
  // The drain stopped before clearing the file; the next one finds the same list and one new press.
  actions.togglePin.push_back("build1/c");
  forwarded.clear();
  // The state from the first drain goes back in, and with it the presses already taken. Of the
  // five entries only the last is new; taking "local" a second time would have unpinned it.
  const PinState second = applyPresses(first, actions, PressRouting{isRemote, &forwarded, {}});
  EXPECT_EQ(second.pinned, first.pinned);
  EXPECT_EQ(forwarded, (std::vector<std::string>{"build1/c"}));
}

TEST(LineSplitter, LinesAcrossReadsOverlongLinesDroppedAndReported) {
  LineSplitter splitter(8);
  std::vector<std::string> lines;
  int overlong = 0;
  const auto line = [&](std::string_view text) { lines.emplace_back(text); };
  const auto tooLong = [&] { ++overlong; };
  // With a limit of 8 bytes, "one" is delivered at once and "tw" is held until the next read
  // completes it.
  splitter.feed("one\ntw", line, tooLong);
  splitter.feed("o\n", line, tooLong);
  splitter.feed("0123456789abcdef", line, tooLong);  // past the limit, no end yet
  splitter.feed("more bytes of it", line, tooLong);
  EXPECT_EQ(splitter.heldBytes(), 0u);  // an overlong line is never held
  // "end" is still the tail of the overlong line and is dropped with it, so the three reads it
  // spans count as one report. Reading then goes on as usual, and the empty line is delivered too.
  splitter.feed("end\nthree\n\n", line, tooLong);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", ""}));
  EXPECT_EQ(overlong, 1);
  splitter.feed("part", line, tooLong);
  // Without the reset the held "part" would join the next read as "partnew", which at 7 bytes is
  // within the limit.
  splitter.reset();
  splitter.feed("new\n", line, tooLong);
  EXPECT_EQ(lines.back(), "new");
}

class RemoteSettingsTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  // Built from folder_, so it has to be declared after it.
  std::string file_ = (folder_ / "settings.ini").string();
  // The mode is set by chmod after writing, because a mode given at creation is reduced by the
  // umask and bits such as those of 0622 could be lost.
  void write(const std::string& text, mode_t mode = 0600) {
    testing::writeFile(file_, text);
    ::chmod(file_.c_str(), mode);
  }
};

TEST_F(RemoteSettingsTest, SectionsGiveSplitCommandsAndTimes) {
  write("[notifications]\nenabled=false\n"
        "[remote build1]\ncommand=ssh -T 'build 1' brellan-companion serve --stdio\nkeep-for=2.5\n"
        "[remote box]\ncommand=docker exec -i box brellan-companion serve --stdio\nquiet-after=30\nretry-max=5\n");
  const auto configuration = readRemoteSettings(file_);
  // Sections of other kinds, here [notifications], are passed over without being reported.
  EXPECT_TRUE(configuration.problems.empty());
  ASSERT_EQ(configuration.remotes.size(), 2u);
  EXPECT_EQ(configuration.remotes[0].name, "build1");
  EXPECT_EQ(configuration.remotes[0].argv,
            (std::vector<std::string>{"ssh", "-T", "build 1", "brellan-companion", "serve", "--stdio"}));
  EXPECT_DOUBLE_EQ(configuration.remotes[0].keepForSeconds, 2.5);
  // build1 sets no quiet-after, so this is the default, while the section after it has its own 30.
  EXPECT_DOUBLE_EQ(configuration.remotes[0].quietAfterSeconds, 720);
  EXPECT_DOUBLE_EQ(configuration.remotes[1].quietAfterSeconds, 30);
  EXPECT_DOUBLE_EQ(configuration.remotes[1].retryMaxSeconds, 5);
}

TEST_F(RemoteSettingsTest, BadSectionsAreLeftOutEachWithAReason) {
  using Reason = RemoteSettingsProblem::Reason;
  struct Case {
    const char* section;
    Reason reason;
    const char* group;
  };
  const std::vector<Case> cases = {
      {"[remote a/b]\ncommand=true\n", Reason::badName, "remote a/b"},
      {"[remote  ]\ncommand=true\n", Reason::badName, "remote  "},
      {"[remote x]\nkeep-for=3\n", Reason::noCommand, "remote x"},
      {"[remote x]\ncommand=ssh 'unclosed\n", Reason::commandNotSplit, "remote x"},
      {"[remote x]\ncommand=true\nkeep-for=soon\n", Reason::badSeconds, "remote x"},
      {"[remote x]\ncommand=true\nretry-max=-1\n", Reason::badSeconds, "remote x"},
  };
  for (const auto& row : cases) {
    // The bad section comes first and a good one follows, which shows that a problem in one does
    // not stop the reading of the next.
    write(std::string(row.section) + "[remote fine]\ncommand=true\n");
    const auto configuration = readRemoteSettings(file_);
    ASSERT_EQ(configuration.remotes.size(), 1u) << row.section;
    EXPECT_EQ(configuration.remotes[0].name, "fine");
    ASSERT_EQ(configuration.problems.size(), 1u) << row.section;
    EXPECT_EQ(configuration.problems[0].reason, row.reason) << describe(configuration.problems[0]);
    EXPECT_EQ(configuration.problems[0].section, row.group) << describe(configuration.problems[0]);
    EXPECT_EQ(configuration.problems[0].file, file_);
  }
  std::string seventeen;
  // The loop runs to maxRemotes inclusive, giving one section too many: m0 to m16 at a limit of
  // 16. The first 16 are kept and a single problem is reported.
  for (int i = 0; i <= static_cast<int>(maxRemotes); ++i) seventeen += "[remote m" + std::to_string(i) + "]\ncommand=true\n";
  write(seventeen);
  const auto many = readRemoteSettings(file_);
  EXPECT_EQ(many.remotes.size(), maxRemotes);
  ASSERT_EQ(many.problems.size(), 1u);
  EXPECT_EQ(many.problems[0].reason, Reason::tooManyRemotes);
}

TEST_F(RemoteSettingsTest, AFileOthersCanChangeRunsNothing) {
  using Reason = RemoteSettingsProblem::Reason;
  // 0622 lets the group and others write. The file is then refused as a whole, with one problem
  // and no remotes, unlike a bad section.
  write("[remote x]\ncommand=touch /tmp/never\n", 0622);
  auto configuration = readRemoteSettings(file_);
  EXPECT_TRUE(configuration.remotes.empty());
  ASSERT_EQ(configuration.problems.size(), 1u);
  EXPECT_EQ(configuration.problems[0].reason, Reason::writableByOthers);

  write("[remote x]\ncommand=true\n");
  ::chmod(folder_.path().c_str(), 0777);  // anyone could put another file in its place
  // The file itself is the user's and has mode 0600, so the folder alone causes this refusal. Its
  // mode is put back right after the read, before an ASSERT can leave the test.
  configuration = readRemoteSettings(file_);
  ::chmod(folder_.path().c_str(), 0700);
  EXPECT_TRUE(configuration.remotes.empty());
  ASSERT_EQ(configuration.problems.size(), 1u);
  EXPECT_EQ(configuration.problems[0].reason, Reason::folderWritableByOthers);
  EXPECT_EQ(configuration.problems[0].folder, folder_.path());

  // Giving a file away takes root, so other users skip this part. Root can still read the file, so
  // the refusal comes from its owner and not from a failed read.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file_.c_str(), 65534, 65534), 0);
    configuration = readRemoteSettings(file_);
    EXPECT_TRUE(configuration.remotes.empty());
    ASSERT_EQ(configuration.problems.size(), 1u);
    EXPECT_EQ(configuration.problems[0].reason, Reason::notTheUsersOwn);
  }
  // A missing file is no problem: no remote is configured.
  EXPECT_TRUE(readRemoteSettings((folder_ / "none.ini").string()).problems.empty());
}

// The words a problem is said in on stderr.
TEST(RemoteSettingsWords, TheFileTheSectionWhyAndWhatIsLeftOut) {
  using Reason = RemoteSettingsProblem::Reason;
  const auto words = [](Reason reason, std::string section = {}, int error = 0, std::string detail = {}) {
    return describe(RemoteSettingsProblem{reason, "/c/settings.ini", std::move(section), "/c", error, std::move(detail)});
  };
  // The text for an unreadable file comes from the error number. The problems down to notAKeyFile
  // concern the whole file and so end by saying that no remote is followed.
  EXPECT_EQ(words(Reason::unreadable, {}, EACCES), "/c/settings.ini: Permission denied; no remote machine is followed");
  EXPECT_EQ(words(Reason::writableByOthers),
            "/c/settings.ini: the file can be written by others (chmod go-w); no remote machine is followed");
  EXPECT_EQ(words(Reason::notTheUsersOwn), "/c/settings.ini: the file is not the user's own; no remote machine is followed");
  EXPECT_EQ(words(Reason::overSizeLimit), "/c/settings.ini: the file is over 1 MiB; no remote machine is followed");
  EXPECT_EQ(words(Reason::folderWritableByOthers),
            "/c/settings.ini: its folder /c can be written by others; no remote machine is followed");
  EXPECT_EQ(words(Reason::folderAnotherUsers), "/c/settings.ini: its folder /c is another user's; no remote machine is followed");
  EXPECT_EQ(words(Reason::notAKeyFile, {}, 0, "Key file contains line “x” which is not a key-value pair"),
            "/c/settings.ini: Key file contains line “x” which is not a key-value pair; no remote machine is followed");
  // From here on a problem belongs to one section: its name is added in brackets, and the ending
  // says that this section alone is left out.
  EXPECT_EQ(words(Reason::badName, "remote a/b"),
            "/c/settings.ini: [remote a/b]: a remote's name is 1 to 64 characters without \"/\"; it is left out");
  EXPECT_EQ(words(Reason::tooManyRemotes, "remote m16"),
            "/c/settings.ini: [remote m16]: at most 16 remotes are followed; it is left out");
  EXPECT_EQ(words(Reason::noCommand, "remote x"), "/c/settings.ini: [remote x]: command= is missing; it is left out");
  EXPECT_EQ(words(Reason::commandNotSplit, "remote x", 0, "Text ended before matching quote was found for '."),
            "/c/settings.ini: [remote x]: command= cannot be split into words (Text ended before matching quote was "
            "found for '.); it is left out");
  EXPECT_EQ(words(Reason::badSeconds, "remote x"),
            "/c/settings.ini: [remote x]: keep-for, quiet-after and retry-max take a number of seconds; it is left out");
}

}  // namespace
}  // namespace brellan::companion
