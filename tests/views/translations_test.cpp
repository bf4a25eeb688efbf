// The widget's localizable texts in each language with a catalog, as the views show them: one row per
// language, the plural forms by the catalog's own rule, and the literal key where no catalog exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/widget_tree.h"
#include "views/translations.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::WidgetFamily;

// One row per language, holding the finished texts as they appear on screen. The locale may carry
// a codeset suffix, as in "fr_FR.UTF-8", and must still find its language.
struct LanguageCase {
  const char* name;
  const char* locale;
  std::vector<std::string> labels;  // the small family's: need you, working, all done, out of date
  std::string noSessions;
  std::string pin;
  std::string unpin;
  std::string oneMore;
  std::string twoMore;
};

class Translations : public testing::TestWithParam<LanguageCase> {
 protected:
  // The locale outlives a single test, so it is put back after each case. GoogleTest also calls
  // this after a fatal failure, so a failing language does not leak into the next test.
  void TearDown() override { useLocale("en_US"); }
};

// All sessions share one status, which makes the summary label predictable. With questions set,
// each row also carries a question, and fewer rows then fit: the large family shows four of five.
std::vector<Session> sessionsOf(const std::string& status, int count, bool questions) {
  std::vector<Session> list;
  for (int i = 0; i < count; ++i) {
    Session s = session(std::to_string(i), status);
    if (questions) s.question = "Which one?";
    list.push_back(s);
  }
  return list;
}

// Index 2 is the label, after the header's "Brellan" at 0 and the number at 1. A text added before
// the label would shift it.
std::string smallLabel(const Entry& entry) { return texts(widgetTree(entry, WidgetFamily::systemSmall))[2]; }

std::string moreLine(const json& tree) {
  // Searches by the untranslated key, which stays the same in every language, instead of by the
  // shown text. Nodes without a key count as having an empty one. If no row is left out there is
  // no such node, and the empty result fails the comparison instead of crashing.
  const auto more = findAll(tree["root"], [](const json& n) { return n.value("key", "") == "+%lld more"; });
  return more.empty() ? "" : more.front()["text"].get<std::string>();
}

TEST_P(Translations, EveryLocalizableTextReadsInTheLanguage) {
  const LanguageCase& c = GetParam();
  // Has to come before the first tree is built, since every text expected below is in this
  // language.
  useLocale(c.locale);

  // The four calls follow the order of the labels field. The last one reuses a working session but
  // with an age of 2000, which turns "working" into "out of date".
  EXPECT_EQ((std::vector<std::string>{smallLabel(entryWith(sessionsOf("needsInput", 1, false))),
                                      smallLabel(entryWith(sessionsOf("working", 1, false))),
                                      smallLabel(entryWith(sessionsOf("idle", 1, false))),
                                      smallLabel(entryWith(sessionsOf("working", 1, false), 2000))}),
            c.labels);
  // The whole list of texts is compared, so this also shows that the name "Brellan" is not
  // translated and that nothing else is shown in the empty state.
  EXPECT_EQ(texts(widgetTree(entryWith({}), WidgetFamily::systemMedium)),
            (std::vector<std::string>{"Brellan", c.noSessions}));

  std::vector<Session> pins = sessionsOf("idle", 2, false);
  // One unpinned and one pinned session bring out both button labels in a single tree. Pin is
  // expected first, in the order of the sessions.
  pins[1].pinned = true;
  std::vector<std::string> labels;
  for (const json& button : nodesOfType(widgetTree(entryWith(pins), WidgetFamily::systemMedium)["root"], "Button")) {
    labels.push_back(button["accessibilityLabel"]);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{c.pin, c.unpin}));

  // Four of five rows with questions fit the large family; five of seven without the extra-large one.
  EXPECT_EQ(moreLine(widgetTree(entryWith(sessionsOf("idle", 5, true)), WidgetFamily::systemLarge)), c.oneMore);
  // Two hidden rows ask for the plural, where the line before had one hidden row and the singular.
  // French shows the difference, "+1 autre" against "+2 autres"; German uses the same word for
  // both.
  EXPECT_EQ(moreLine(widgetTree(entryWith(sessionsOf("idle", 7, false)), WidgetFamily::systemExtraLarge)), c.twoMore);

  // The widget's own numbers and separator read the same in every language.
  Session progress = session("p", "working");
  progress.done = 3;
  progress.total = 5;
  const json row = widgetTree(entryWith({progress}), WidgetFamily::systemMedium);
  EXPECT_TRUE(textNode(row, "3/5").has_value());
  // The space after the escape matters: a hex escape takes in every hex digit that follows it.
  EXPECT_TRUE(textNode(row, "\xC2\xB7 web-app").has_value());
}

// When adding a language, split a literal in two wherever a digit or a letter from a to f would
// directly follow a hex escape, or the escape swallows it. The name field becomes part of the
// test's name, so it must be unique and made of letters and digits, as in "SimplifiedChinese". The
// last two rows expect the same English keys, one for a language without a catalog and one for the
// C locale.
INSTANTIATE_TEST_SUITE_P(
    Languages, Translations,
    testing::Values(
        LanguageCase{"German", "de_DE", {"warten auf dich", "in Arbeit", "alles erledigt", "veraltet"},
                     "Keine aktiven Sitzungen", "Anheften", "L\xC3\xB6sen", "+1 weitere", "+2 weitere"},
        // French takes the singular for 0 and 1.
        LanguageCase{"French", "fr_FR.UTF-8", {"vous attendent", "en cours", "tout est fait", "pas \xC3\xA0 jour"},
                     "Aucune session active", "\xC3\x89pingler", "D\xC3\xA9s\xC3\xA9pingler", "+1 autre", "+2 autres"},
        LanguageCase{"Spanish", "es_ES", {"te necesitan", "en curso", "todo listo", "desactualizado"},
                     "No hay sesiones activas", "Fijar", "Dejar de fijar", "+1 m\xC3\xA1s", "+2 m\xC3\xA1s"},
        // One form for every count.
        LanguageCase{"Japanese", "ja_JP",
                     {"\xE5\xAF\xBE\xE5\xBF\x9C\xE5\xBE\x85\xE3\x81\xA1", "\xE4\xBD\x9C\xE6\xA5\xAD\xE4\xB8\xAD",
                      "\xE3\x81\x99\xE3\x81\xB9\xE3\x81\xA6\xE5\xAE\x8C\xE4\xBA\x86", "\xE6\x9C\xAA\xE6\x9B\xB4\xE6\x96\xB0"},
                     "\xE3\x82\xA2\xE3\x82\xAF\xE3\x83\x86\xE3\x82\xA3\xE3\x83\x96\xE3\x81\xAA\xE3\x82\xBB\xE3\x83\x83"
                     "\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3\xE3\x81\xAF\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
                     "\xE3\x82\x93",
                     "\xE3\x83\x94\xE3\x83\xB3\xE7\x95\x99\xE3\x82\x81",
                     "\xE3\x83\x94\xE3\x83\xB3\xE7\x95\x99\xE3\x82\x81\xE3\x82\x92\xE5\xA4\x96\xE3\x81\x99",
                     "\xE3\x81\xBB\xE3\x81\x8B 1 \xE4\xBB\xB6", "\xE3\x81\xBB\xE3\x81\x8B 2 \xE4\xBB\xB6"},
        LanguageCase{"SimplifiedChinese", "zh_CN.UTF-8",
                     {"\xE9\x9C\x80\xE8\xA6\x81\xE4\xBD\xA0\xE5\xA4\x84\xE7\x90\x86", "\xE8\xBF\x9B\xE8\xA1\x8C\xE4\xB8\xAD",
                      "\xE5\x85\xA8\xE9\x83\xA8\xE5\xAE\x8C\xE6\x88\x90", "\xE5\xB7\xB2\xE8\xBF\x87\xE6\x97\xB6"},
                     "\xE6\xB2\xA1\xE6\x9C\x89\xE6\xB4\xBB\xE5\x8A\xA8\xE7\x9A\x84\xE4\xBC\x9A\xE8\xAF\x9D",
                     "\xE5\x9B\xBA\xE5\xAE\x9A", "\xE5\x8F\x96\xE6\xB6\x88\xE5\x9B\xBA\xE5\xAE\x9A",
                     "\xE8\xBF\x98\xE6\x9C\x89 1 \xE4\xB8\xAA", "\xE8\xBF\x98\xE6\x9C\x89 2 \xE4\xB8\xAA"},
        // No catalog: every key shows its literal form.
        LanguageCase{"SwedishHasNoCatalog", "sv_SE", {"need you", "working", "all done", "out of date"},
                     "No active sessions", "Pin", "Unpin", "+1 more", "+2 more"},
        LanguageCase{"CLocale", "C", {"need you", "working", "all done", "out of date"}, "No active sessions", "Pin",
                     "Unpin", "+1 more", "+2 more"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::testing_views
