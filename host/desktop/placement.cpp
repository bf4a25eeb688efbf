/*
 * Turns placement settings into window positions. The corner and margin are read from a key file,
 * each checked by itself, and merged with explicitly given values and the defaults. Windows are
 * then stacked as offsets inward from the chosen corner, the same for all four corners; only
 * absolutePosition turns such an offset into screen coordinates.
 */
#include "host/desktop/placement.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <utility>

namespace brellan::host {
namespace {

// Read in both directions, by parseCorner and by name, so a spelling is changed here alone.
constexpr std::array<std::pair<std::string_view, Corner>, 4> cornerNames{{
    {"top-left", Corner::topLeft},
    {"top-right", Corner::topRight},
    {"bottom-left", Corner::bottomLeft},
    {"bottom-right", Corner::bottomRight},
}};

constexpr const char* placementGroup = "placement";

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// A missing group or key gives none, which the caller takes as "not set" and not as a problem.
// GLib hands over an allocated string, so it is copied and freed here.
std::optional<std::string> stringValue(GKeyFile* file, const char* key) {
  gchar* value = g_key_file_get_string(file, placementGroup, key, nullptr);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  g_free(value);
  return text;
}

}  // namespace

std::optional<Corner> parseCorner(std::string_view text) {
  for (const auto& [key, corner] : cornerNames) {
    if (key == text) return corner;
  }
  return std::nullopt;
}

std::string_view name(Corner corner) {
  for (const auto& [key, value] : cornerNames) {
    if (value == corner) return key;
  }
  return "top-right";
}

// Takes the whole text or nothing: "24px" stops before the end, " 24" and "+24" do not parse, and
// a number too large for int is an error. "-5" parses but fails the range check.
std::optional<int> parseMargin(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > maximumMargin) return std::nullopt;
  return value;
}

SettingsFileResult readPlacementSettings(const std::string& path) {
  SettingsFileResult result;
  std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &error)) {
    // Having no settings file is normal and gives empty settings without a problem; other load
    // errors are reported.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    if (!missing) result.problem = path + ": " + error->message;
    g_error_free(error);
    return result;
  }
  std::string problems;
  if (const auto corner = stringValue(file.get(), "corner")) {
    result.settings.corner = parseCorner(*corner);
    // A bad value leaves its setting empty, so the default can still apply, and the other key is
    // read all the same.
    if (!result.settings.corner) problems += "corner \"" + *corner + "\" is not top-left, top-right, bottom-left or bottom-right";
  }
  if (const auto margin = stringValue(file.get(), "margin")) {
    result.settings.margin = parseMargin(*margin);
    if (!result.settings.margin) {
      if (!problems.empty()) problems += "; ";
      problems += "margin \"" + *margin + "\" is not a whole number from 0 to " + std::to_string(maximumMargin);
    }
  }
  if (!problems.empty()) result.problem = path + ": " + problems + " (ignored)";
  return result;
}

std::string defaultSettingsPath() {
  gchar* path = g_build_filename(g_get_user_config_dir(), "brellan-widget", "settings.ini", nullptr);
  std::string text(path);
  g_free(path);
  return text;
}

// Corner and margin are settled separately: the explicit value wins, then the file's, then
// Placement's default.
Placement resolvePlacement(const PlacementSettings& fromFile, std::optional<Corner> corner, std::optional<int> margin) {
  Placement placement;
  placement.corner = corner.value_or(fromFile.corner.value_or(placement.corner));
  placement.margin = margin.value_or(fromFile.margin.value_or(placement.margin));
  return placement;
}

// Fills a column from the corner along the vertical edge, then starts the next one further in.
// With margin 10, height 500 and three 200x200 windows, the first two get (10, 10) and (10, 220);
// the third would need 430 + 200 + 10 = 640, so it goes to (220, 10).
std::vector<CornerOffset> stackInCorner(const Placement& placement, Size area, const std::vector<Size>& windows) {
  std::vector<CornerOffset> offsets;
  offsets.reserve(windows.size());
  const int margin = placement.margin;
  int column = margin;       // distance of the current column from the vertical edge
  int columnWidth = 0;
  int along = margin;        // where the next window starts along the column
  for (const Size& window : windows) {
    // A window too tall for the area still takes the start of a column; without this test it would
    // leave an empty column before it.
    const bool columnStarted = along > margin;
    if (columnStarted && along + window.height + margin > area.height) {
      column += columnWidth + margin;
      columnWidth = 0;
      along = margin;
    }
    offsets.push_back(CornerOffset{column, along});
    along += window.height + margin;
    columnWidth = std::max(columnWidth, window.width);
  }
  return offsets;
}

// At the right and bottom edges the window's own size is subtracted too, as a position names its
// top-left corner: in an area 1920 wide, a 300 wide window at offset 24 gets x = 1920 - 24 - 300 =
// 1596, plus the area's origin.
Point absolutePosition(Corner corner, Point areaOrigin, Size area, Size window, CornerOffset offset) {
  const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
  const bool top = corner == Corner::topLeft || corner == Corner::topRight;
  const int x = left ? offset.horizontal : area.width - offset.horizontal - window.width;
  const int y = top ? offset.vertical : area.height - offset.vertical - window.height;
  return Point{areaOrigin.x + x, areaOrigin.y + y};
}

}  // namespace brellan::host
