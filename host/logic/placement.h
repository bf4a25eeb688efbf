#pragma once
// Where the widget windows sit on the desktop: a corner of the monitor's work area and a margin,
// from the command line or from the settings file (settings_file.h), and how several windows stack in that corner.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellan::host {

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

// "top-left", "top-right", "bottom-left", "bottom-right".
std::optional<Corner> parseCorner(std::string_view text);
std::string_view name(Corner corner);

// Margins beyond this are surely a typo; they would push the widget off every screen.
inline constexpr int maximumMargin = 1000;
std::optional<int> parseMargin(std::string_view text);

struct Placement {
  Corner corner = Corner::topRight;
  int margin = 24;  // points between the work area's edges and the windows, and between windows
  bool operator==(const Placement&) const = default;
};

// What the settings file says; a key it leaves out stays unset.
struct PlacementSettings {
  std::optional<Corner> corner;
  std::optional<int> margin;
};

// Command line over settings file over defaults.
Placement resolvePlacement(const PlacementSettings& fromFile, std::optional<Corner> corner, std::optional<int> margin);

struct Size {
  int width;
  int height;
};

// Distance of a window's nearest edges from its corner's two edges (what layer-shell margins are).
struct CornerOffset {
  int horizontal;  // from the left edge for the left corners, from the right edge for the right ones
  int vertical;    // from the top edge for the top corners, from the bottom edge for the bottom ones
  bool operator==(const CornerOffset&) const = default;
};

// Windows stack away from the corner along the vertical edge, one margin apart; a window that would
// run past the far edge of the area starts a new column further in.
std::vector<CornerOffset> stackInCorner(const Placement& placement, Size area, const std::vector<Size>& windows);

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};

// Top-left position of a window in the area's coordinates, for hosts that place windows absolutely (X11).
Point absolutePosition(Corner corner, Point areaOrigin, Size area, Size window, CornerOffset offset);

}  // namespace brellan::host
