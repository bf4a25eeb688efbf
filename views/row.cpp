#include "views/row.h"

#include "model/session_agent.h"
#include "model/session_machine.h"
#include "platform/ui/ui.h"
#include "views/pin_button.h"
#include "platform/widgetkit/relative_time.h"
#include "views/status_palette.h"
#include "views/typography.h"

namespace brellan {
namespace {

using namespace ui;

// Shared by the card's fill and its border, so both follow the same outline.
constexpr Size cardCorner{9, 9};

Color rowFill(WidgetRenderingMode mode, ColorScheme scheme) {
  // Outside full colour the scheme is ignored: one translucent white serves light and dark alike.
  if (mode != WidgetRenderingMode::fullColor) return Color::white().opacity(0.14);
  return scheme == ColorScheme::dark ? Color::sRGB(0.125, 0.125, 0.14) : Color::white();
}

Color statusTextColor(SessionStatus::Kind status, ColorScheme scheme) {
  return status == SessionStatus::needsInput ? statusColor(status, scheme) : Color::secondary();
}

}  // namespace

View Row::body(const Environment& environment) const {
  const ColorScheme scheme = environment.colorScheme;
  const WidgetRenderingMode mode = environment.widgetRenderingMode;
  const WidgetFamily family = environment.widgetFamily;
  const SessionStatus::Kind status = session.status.kind();

  const View statusBar = Capsule(RoundedCornerStyle::continuous)
                             .fill(statusColor(status, scheme))
                             .frame(3, std::nullopt);

  const View titleLine = HStack(VerticalAlignment::center, 4, {
      Text::verbatim(session.title).isolated().font(appFont(14, Font::Weight::semibold)).lineLimit(1),
      Spacer(4),
      Text::verbatim(widgetkit::relativeTimeText(session.updatedAt, now))
          .relativeTo(session.updatedAt)
          .font(appFont(12, Font::Weight::regular))
          .foregroundStyle(HierarchicalShapeStyle::secondary)
          .lineLimit(1),
      family != WidgetFamily::systemSmall ? PinButton(session) : View(),
  });

  // An empty text takes no room: no blank line for an empty question, no gap before the repository
  // for a working session with an empty activity. Session fields are isolated: a right-to-left title,
  // activity, repository or question keeps its own direction without turning the row around. The
  // design's own labels ("Needs you", "Done", "Closed") are not.
  const std::string label = statusLabel(status, session.activity);
  const Text labelText = status == SessionStatus::working ? Text::verbatim(label).isolated() : Text::verbatim(label);
  const View statusLine = HStack(VerticalAlignment::center, 4, {
      label.empty() ? View() : labelText.foregroundStyle(statusTextColor(status, scheme)),
      // The repository is an argument, never read as a format of its own.
      Text::localized("· %@", ui::Isolated{session.repo}).foregroundStyle(HierarchicalShapeStyle::secondary),
      Spacer(4),
      session.total >= 1 ? Text::localized("%lld/%lld", session.done, session.total)
                               .foregroundStyle(HierarchicalShapeStyle::secondary)
                               .monospacedDigit()
                         : View(),
  }).font(appFont(12, Font::Weight::regular)).lineLimit(1);

  const View question = showQuestion && session.question && !session.question->empty()
                            ? Text::verbatim(*session.question).isolated()
                                  .font(appFont(12, Font::Weight::regular))
                                  .foregroundStyle(HierarchicalShapeStyle::secondary)
                                  .lineLimit(2)
                            : View();

  // Which agent the session is ("Claude Code · api"), and the machine of another machine's session,
  // are said to assistive technology and the tooltip; the card itself shows the same texts as any other.
  View texts = VStack(HorizontalAlignment::leading, 2, {titleLine, statusLine, question});
  std::string notes;
  if (const auto agent = agentNameOf(session)) {
    notes = *agent + (session.repo.empty() ? std::string() : " \xC2\xB7 " + session.repo);
  }
  if (const auto machine = machineOf(session)) {
    notes += (notes.empty() ? "" : ", ") + localizedString("On %@", {*machine});
  }
  if (!notes.empty()) texts = texts.accessibilityLabel(notes);

  return HStack(VerticalAlignment::top, 8, {
             statusBar,
             texts,
         })
      .padding(EdgeSet::vertical(), 7)
      .padding(EdgeSet::horizontal(), 9)
      .background(RoundedRectangle(cardCorner, RoundedCornerStyle::continuous)
                      .fill(rowFill(mode, scheme))
                      .overlay(RoundedRectangle(cardCorner, RoundedCornerStyle::continuous)
                                   .strokeBorder(Color::primary().opacity(0.06), 0.5)))
      // The card is one item for assistive technology: its texts and notes read as the row's name.
      .accessibilityElement(AccessibilityChildBehavior::combine)
      .fixedSize(false, true);
}

}  // namespace brellan
