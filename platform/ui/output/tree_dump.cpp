/*
 * Turns a laid-out tree into nested JSON objects, one for each node. The recursive dump writes the
 * optional common keys, lets a visitor add the keys of the node's payload, then adds type, frame,
 * opacity and the dumped children. Small helpers spell alignments, fonts, colours and optional
 * numbers the same way for every payload.
 */
#include "platform/ui/output/tree_dump.h"

#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/text/text_measurer.h"

#include <string>

namespace brellan::ui {

nlohmann::json actionValuesJson(const ButtonAction& action) {
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [name, value] : action.actionValues()) {
    // A name without a value keeps its key with null, so it differs from a name that is absent.
    values[name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  }
  return values;
}

namespace {

using nlohmann::json;

const char* name(HorizontalAlignment alignment) {
  switch (alignment) {
    case HorizontalAlignment::leading: return "leading";
    case HorizontalAlignment::center: return "center";
    case HorizontalAlignment::trailing: return "trailing";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn about an unhandled one.
  return "center";
}

const char* name(VerticalAlignment alignment) {
  switch (alignment) {
    case VerticalAlignment::top: return "top";
    case VerticalAlignment::center: return "center";
    case VerticalAlignment::bottom: return "bottom";
  }
  return "center";
}

// Centred on both axes gives "center", and centred on one axis gives the other axis's name alone.
// Otherwise the vertical name comes first and the horizontal one is capitalized: top with leading
// gives "topLeading".
std::string name(Alignment alignment) {
  const bool centerX = alignment.horizontal == HorizontalAlignment::center;
  const bool centerY = alignment.vertical == VerticalAlignment::center;
  if (centerX && centerY) return "center";
  if (centerY) return name(alignment.horizontal);
  if (centerX) return name(alignment.vertical);
  std::string horizontal = name(alignment.horizontal);
  // Plain ASCII arithmetic, which holds because each horizontal name starts with a lowercase
  // letter.
  horizontal[0] = static_cast<char>(horizontal[0] - 'a' + 'A');
  return std::string(name(alignment.vertical)) + horizontal;
}

// An unset value becomes null rather than a missing key. Both branches are wrapped in json because
// the conditional needs one common type.
json optionalNumber(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

// JSON has no infinity: an infinite bound is written as the string "infinity".
json bound(const std::optional<double>& value) {
  // Only positive infinity matches: an infinite maxWidth gives "infinity", 120 stays 120 and an
  // unset bound gives null.
  if (value && *value == infinity) return "infinity";
  return optionalNumber(value);
}

json fontJson(const Font& font) {
  json out{{"name", font.displayName()}, {"size", font.size()}};
  // A custom font has no weight key at all, rather than a null one.
  if (!font.isCustom()) out["weight"] = name(font.weight());
  return out;
}

// The keys of each payload kind.
struct PayloadKeys {
  // Used as the visitor for the payload variant: each alternative needs an overload here, or
  // std::visit does not compile. The references are valid only during the dump call that creates
  // it.
  const LaidOutNode& node;
  json& out;

  void operator()(const NoPayload&) const {}
  void operator()(const StackPayload& stack) const {
    // A horizontal stack aligns its children vertically; the other kinds with this payload report
    // the horizontal alignment.
    out["alignment"] = node.kind == NodeKind::hStack ? name(stack.alignment.vertical) : name(stack.alignment.horizontal);
    out["spacing"] = stack.spacing;
    if (node.kind == NodeKind::fittingVStack) out["hidden"] = stack.hidden;
  }
  void operator()(const AlignmentPayload& aligned) const { out["alignment"] = name(aligned.alignment); }
  void operator()(const SpacerPayload& spacer) const { out["minLength"] = spacer.minLength; }
  void operator()(const TextPayload& text) const {
    out["text"] = text.text;
    // The key and the two flags below appear only when set, while lineLimit is always present and
    // null when there is no limit.
    if (text.key) out["key"] = *text.key;
    out["displayed"] = text.layout->displayed();
    out["font"] = fontJson(text.font);
    out["resolvedFamily"] = text.layout->resolvedFamily();
    out["foreground"] = toJson(text.foreground);
    out["lineLimit"] = text.lineLimit ? json(*text.lineLimit) : json(nullptr);
    if (text.monospacedDigit) out["monospacedDigit"] = true;
    out["truncated"] = text.layout->truncated();
    if (text.isolated) out["isolated"] = true;
  }
  void operator()(const ImagePayload& image) const {
    out["systemName"] = image.systemName;
    out["foreground"] = toJson(image.foreground);
    out["font"] = fontJson(image.font);
  }
  void operator()(const ShapePayload& shape) const {
    const ShapeGeometry& geometry = shape.geometry;
    if (geometry.kind == ShapeGeometry::Kind::roundedRectangle || geometry.kind == ShapeGeometry::Kind::capsule) {
      // Computed from the frame's size, so the value written belongs to the shape as laid out.
      out["cornerRadius"] = geometry.cornerRadius(node.frame.size());
      out["cornerStyle"] = geometry.style == RoundedCornerStyle::continuous ? "continuous" : "circular";
    }
    // A shape carries either a fill or a stroke key, which tells a reader how it is painted.
    if (shape.paint == ShapePayload::Paint::fill) {
      out["fill"] = toJson(shape.color);
    } else {
      out["stroke"] = {{"color", toJson(shape.color)}, {"lineWidth", shape.stroke.lineWidth}};
    }
  }
  void operator()(const CanvasPayload& canvas) const {
    out["foreground"] = toJson(canvas.foreground);
    out["opaque"] = canvas.opaque;
    // Only the number of operations is written, so two canvases with different drawings of equal
    // length dump alike here.
    out["operations"] = canvas.operations.size();
  }
  void operator()(const ButtonPayload& button) const {
    // A button always says whether it has a label.
    out["accessibilityLabel"] = node.accessibilityLabel ? json(*node.accessibilityLabel) : json(nullptr);
    // A button without an action still writes the key, as null.
    if (button.action) {
      out["action"] = {{"name", button.action->actionName()}, {"values", actionValuesJson(*button.action)}};
    } else {
      out["action"] = nullptr;
    }
    out["buttonStyle"] = button.plainStyle ? "plain" : "automatic";
  }
  void operator()(const PaddingPayload& padding) const {
    const EdgeInsets& insets = padding.insets;
    out["insets"] = {{"top", insets.top}, {"leading", insets.leading}, {"bottom", insets.bottom}, {"trailing", insets.trailing}};
  }
  void operator()(const FramePayload& frame) const {
    out["width"] = optionalNumber(frame.width);
    out["height"] = optionalNumber(frame.height);
    out["alignment"] = name(frame.alignment);
  }
  void operator()(const FlexibleFramePayload& frame) const {
    const FlexibleFrame& bounds = frame.bounds;
    out["minWidth"] = bound(bounds.minWidth);
    out["idealWidth"] = bound(bounds.idealWidth);
    out["maxWidth"] = bound(bounds.maxWidth);
    out["minHeight"] = bound(bounds.minHeight);
    out["idealHeight"] = bound(bounds.idealHeight);
    out["maxHeight"] = bound(bounds.maxHeight);
    out["alignment"] = name(bounds.alignment);
  }
  void operator()(const FixedSizePayload& fixed) const {
    out["horizontal"] = fixed.horizontal;
    out["vertical"] = fixed.vertical;
  }
};

}  // namespace

// Each inner pair starts with a string, which makes nlohmann build an object here instead of an
// array of arrays.
json toJson(const Rgba& color) { return {{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}}; }

json toJson(const Rect& rect) {
  return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

json dumpTree(const LaidOutNode& node) {
  json out = json::object();
  if (node.id) out["id"] = *node.id;
  if (node.accessibilityLabel) out["accessibilityLabel"] = *node.accessibilityLabel;
  if (node.widgetAccentable) out["widgetAccentable"] = *node.widgetAccentable;
  if (node.containerBackground) out["containerBackground"] = toJson(*node.containerBackground);
  // Zero is left out, so a missing key means priority 0.
  if (node.layoutPriority != 0) out["layoutPriority"] = node.layoutPriority;
  // Runs after the common label is written, so a button's overload replaces that key and adds null
  // when no label is set. The type, frame and opacity assigned below would win over payload keys
  // of the same name.
  std::visit(PayloadKeys{node, out}, node.payload);
  out["type"] = node.typeName();
  out["frame"] = toJson(node.frame);
  out["opacity"] = node.opacity;
  json children = json::array();
  // Depth-first in child order; a leaf still gets an empty array, so readers can iterate without
  // checking for the key.
  for (const LaidOutNode& child : node.children) children.push_back(dumpTree(child));
  out["children"] = std::move(children);
  return out;
}

}  // namespace brellan::ui
