#pragma once
// Lays a widget view out as the host does and searches the JSON tree dump.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/widget_snapshot.h"
#include "platform/foundation/clock.h"
#include "platform/ui/view/environment_values.h"
#include "platform/widgetkit/widget_render.h"
#include "platform/widgetkit/widget_sizes.h"
#include "timeline/entry.h"
#include "views/widget_view.h"

namespace brellan::testing_views {

using Session = WidgetSnapshot::Session;
using nlohmann::json;

// 2026-01-01 12:00:00 UTC: the entries' date and the render clock in these tests.
inline constexpr double testNow = 788961600;

inline Session session(std::string id, std::string status, std::string title = "A task") {
  Session s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.repo = "web-app";
  s.status = SessionStatus::fromKeyword(std::move(status));
  s.activity = "Editing files";
  s.updatedAt = foundation::Date{testNow - 60};
  return s;
}

// An entry dated testNow whose snapshot was saved `age` seconds before it.
inline Entry entryWith(std::vector<Session> sessions, double age = 0, std::optional<bool> needsAccess = {}) {
  WidgetSnapshot snapshot;
  snapshot.sessions = std::move(sessions);
  snapshot.savedAt = foundation::Date{testNow - age};
  snapshot.needsAccess = needsAccess;
  return Entry{foundation::Date{testNow}, std::move(snapshot)};
}

inline widgetkit::WidgetLayout layOut(const ui::View& view, ui::WidgetFamily family,
                                      ui::ColorScheme scheme = ui::ColorScheme::light,
                                      ui::WidgetRenderingMode mode = ui::WidgetRenderingMode::fullColor) {
  return widgetkit::layoutWidget(view, {family, scheme, mode});
}

// The whole widget tree: {"family","scheme","mode","size","background","root"}.
inline json widgetTree(const Entry& entry, ui::WidgetFamily family, ui::ColorScheme scheme = ui::ColorScheme::light,
                       ui::WidgetRenderingMode mode = ui::WidgetRenderingMode::fullColor) {
  const ui::View view =
      ui::View(WidgetView(entry)).clock(std::make_shared<foundation::FixedClock>(foundation::Date{testNow}));
  return widgetkit::widgetTree(layOut(view, family, scheme, mode));
}

// Every node below (and including) `node` that satisfies `match`, in depth-first painting order.
// A whole widget tree is searched from its root.
inline std::vector<json> findAll(const json& node, const std::function<bool(const json&)>& match) {
  std::vector<json> found;
  std::function<void(const json&)> visit = [&](const json& n) {
    if (match(n)) found.push_back(n);
    if (n.contains("children")) {
      for (const json& child : n.at("children")) visit(child);
    }
  };
  visit(node.contains("root") ? node.at("root") : node);
  return found;
}

inline std::vector<json> nodesOfType(const json& node, const std::string& type) {
  return findAll(node, [&](const json& n) { return n.at("type") == type; });
}

// The texts shown, in order.
inline std::vector<std::string> texts(const json& node) {
  std::vector<std::string> shown;
  for (const json& text : nodesOfType(node, "Text")) shown.push_back(text["text"]);
  return shown;
}

// The first text node whose string is `text`.
inline std::optional<json> textNode(const json& node, const std::string& text) {
  auto found = findAll(node, [&](const json& n) { return n["type"] == "Text" && n["text"] == text; });
  if (found.empty()) return std::nullopt;
  return found.front();
}

// The rows of a list: the elements ForEach identified by session id.
inline std::vector<json> rows(const json& node) {
  return findAll(node, [](const json& n) { return n.contains("id"); });
}

// Test cases with a name print as that name in failure messages.
template <class Case>
  requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

inline json rgba(double r, double g, double b, double a = 1) { return {{"r", r}, {"g", g}, {"b", b}, {"a", a}}; }

}  // namespace brellan::testing_views
