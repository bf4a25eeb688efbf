#include "platform/ui/layout/leaf_layout.h"

#include "platform/ui/output/tree_dump.h"
#include "platform/ui/symbols/symbol_artwork.h"

#include <algorithm>
#include <cmath>

namespace brellan::ui {

namespace {

// Shapes and canvases take what they are offered; an unspecified dimension gets this ideal length.
constexpr double idealFlexibleLength = 10;

Size fillProposal(ProposedSize proposal) {
  return proposal.replacingUnspecified({idealFlexibleLength, idealFlexibleLength});
}

nlohmann::json fontJson(const Font& font) {
  nlohmann::json json{{"name", font.displayName()}, {"size", font.size()}};
  if (!font.isCustom()) json["weight"] = name(font.weight());
  return json;
}

}  // namespace

TextElement::TextElement(std::string text, std::optional<std::string> key, const Environment& environment)
    : key_(std::move(key)), foreground_(environment.resolvedForeground()) {
  request_.text = displayableText(std::move(text));
  request_.font = environment.font;
  request_.lineLimit = environment.lineLimit;
  request_.monospacedDigit = environment.monospacedDigit;
}

std::shared_ptr<const TextLayout> TextElement::layoutFor(ProposedSize proposal) {
  // An infinite length measures like an unspecified one.
  if (proposal.width && std::isinf(*proposal.width)) proposal.width.reset();
  if (proposal.height && std::isinf(*proposal.height)) proposal.height.reset();
  for (const auto& [cached, layout] : layouts_) {
    if (cached == proposal) return layout;
  }
  // Room for the ideal layout gives the ideal layout: no need to measure again.
  if (!ideal_) ideal_ = TextLayout::make(request_);
  const Size ideal = ideal_->size();
  if ((!proposal.width || *proposal.width >= ideal.width) && (!proposal.height || *proposal.height >= ideal.height)) {
    layouts_.emplace_back(proposal, ideal_);
    return ideal_;
  }
  // A height only matters when it is too low for the lines the width gives, and one line always shows.
  if (proposal.height) {
    auto unlimited = layoutFor({proposal.width, std::nullopt});
    if (unlimited->lines().size() <= 1 || *proposal.height >= unlimited->size().height) {
      layouts_.emplace_back(proposal, unlimited);
      return unlimited;
    }
  }
  TextRequest request = request_;
  request.width = proposal.width;
  request.height = proposal.height;
  auto layout = TextLayout::make(request);
  layouts_.emplace_back(proposal, layout);
  return layout;
}

Size TextElement::measure(ProposedSize proposal) {
  Size size = layoutFor(proposal)->size();
  // A text offered less than even its "…" reports the offer; it cannot be squeezed further.
  if (proposal.width) size.width = std::min(size.width, *proposal.width);
  return size;
}

void TextElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext&) {
  const auto layout = layoutFor(proposal);
  node.type = "Text";
  node.attributes["text"] = request_.text;
  if (key_) node.attributes["key"] = *key_;
  node.attributes["displayed"] = layout->displayed();
  node.attributes["font"] = fontJson(request_.font);
  node.attributes["resolvedFamily"] = layout->resolvedFamily();
  node.attributes["foreground"] = toJson(foreground_);
  node.attributes["lineLimit"] = request_.lineLimit ? nlohmann::json(*request_.lineLimit) : nlohmann::json(nullptr);
  if (request_.monospacedDigit) node.attributes["monospacedDigit"] = true;
  node.attributes["truncated"] = layout->truncated();
  node.drawing.push_back({TextCommand{layout, node.frame.origin(), foreground_}, node.accentable});
}

ImageElement::ImageElement(std::string systemName, const Environment& environment)
    : systemName_(std::move(systemName)), font_(environment.font), foreground_(environment.resolvedForeground()) {}

Size ImageElement::measure(ProposedSize) { return symbols::symbolSize(systemName_, font_).value_or(Size{}); }

void ImageElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.type = "Image";
  node.attributes["systemName"] = systemName_;
  node.attributes["foreground"] = toJson(foreground_);
  node.attributes["font"] = fontJson(font_);
  node.drawing.push_back({SymbolCommand{systemName_, font_, node.frame, foreground_}, node.accentable});
}

Size ShapeElement::measure(ProposedSize proposal) { return fillProposal(proposal); }

void ShapeElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.type = geometry_.typeName();
  if (geometry_.kind == ShapeGeometry::Kind::roundedRectangle || geometry_.kind == ShapeGeometry::Kind::capsule) {
    node.attributes["cornerRadius"] = geometry_.cornerRadius(node.frame.size());
    node.attributes["cornerStyle"] = geometry_.style == RoundedCornerStyle::continuous ? "continuous" : "circular";
  }
  if (paint_ == Paint::fill) {
    node.attributes["fill"] = toJson(color_);
    node.drawing.push_back({FillCommand{geometry_.path(node.frame), color_, {}}, node.accentable});
    return;
  }
  node.attributes["stroke"] = {{"color", toJson(color_)}, {"lineWidth", stroke_.lineWidth}};
  // strokeBorder: the shape inset by half the line width, so the stroke lies wholly inside the edge.
  const double inset = stroke_.lineWidth / 2;
  const Rect inner{node.frame.x + inset, node.frame.y + inset, std::max(0.0, node.frame.width - 2 * inset),
                   std::max(0.0, node.frame.height - 2 * inset)};
  ShapeGeometry insetGeometry = geometry_;
  insetGeometry.cornerSize = {std::max(0.0, geometry_.cornerSize.width - inset),
                              std::max(0.0, geometry_.cornerSize.height - inset)};
  node.drawing.push_back({StrokeCommand{insetGeometry.path(inner), color_, stroke_}, node.accentable});
}

CanvasElement::CanvasElement(CanvasRenderer renderer, const Environment& environment, bool opaque)
    : renderer_(std::move(renderer)),
      foreground_(environment.resolvedForeground()),
      scheme_(environment.colorScheme),
      opaque_(opaque) {}

Size CanvasElement::measure(ProposedSize proposal) { return fillProposal(proposal); }

void CanvasElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.type = "Canvas";
  node.attributes["foreground"] = toJson(foreground_);
  node.attributes["opaque"] = opaque_;
  GraphicsContext context(node.frame.size());
  if (renderer_) renderer_(context, node.frame.size());
  node.attributes["operations"] = context.operations().size();
  for (const GraphicsContext::Operation& operation : context.operations()) {
    const Rgba color =
        operation.shading.isForeground() ? foreground_ : operation.shading.colorValue()->resolve(scheme_);
    Path path = operation.path.offsetBy(node.frame.x, node.frame.y);
    if (operation.kind == GraphicsContext::Operation::Kind::fill) {
      node.drawing.push_back({FillCommand{std::move(path), color, operation.fill}, node.accentable});
    } else {
      node.drawing.push_back({StrokeCommand{std::move(path), color, operation.stroke}, node.accentable});
    }
  }
}

void ButtonElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.type = "Button";
  node.action = action_;
  node.attributes["accessibilityLabel"] =
      accessibilityLabel ? nlohmann::json(*accessibilityLabel) : nlohmann::json(nullptr);
  if (action_) {
    node.attributes["action"] = {{"name", action_->actionName()}, {"values", action_->actionValues()}};
  } else {
    node.attributes["action"] = nullptr;
  }
  node.attributes["buttonStyle"] = plainButtonStyle ? "plain" : "automatic";
  node.children.push_back(label_->place(node.frame.origin(), proposal, context));
}

}  // namespace brellan::ui
