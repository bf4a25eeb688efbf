#include "platform/ui/layout/leaf_layout.h"

#include "platform/ui/text/displayable_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brellan::ui {

namespace {

// Shapes and canvases take what they are offered; an unspecified dimension gets this ideal length.
constexpr double idealFlexibleLength = 10;

Size fillProposal(ProposedSize proposal) {
  return proposal.replacingUnspecified({idealFlexibleLength, idealFlexibleLength});
}

// Layout knows texts only through the measurer the environment names: the programs' entry points name
// Pango's, layout tests a fixed-advance one. Without one no text could be sized, which is a caller's fault.
const std::shared_ptr<const TextMeasurer>& requiredMeasurer(const Environment& environment) {
  if (!environment.textMeasurer) throw std::logic_error("a text was laid out in an environment without a text measurer");
  return environment.textMeasurer;
}

}  // namespace

TextElement::TextElement(std::string text, std::vector<TextRange> isolates, std::optional<std::string> key,
                         const Environment& environment, std::optional<double> relativeTo)
    : measurer_(requiredMeasurer(environment)),
      key_(std::move(key)),
      relativeTo_(relativeTo),
      foreground_(environment.resolvedForeground()) {
  request_.text = displayableText(text, isolates);
  request_.isolates = std::move(isolates);
  request_.font = environment.font;
  request_.lineLimit = environment.lineLimit;
  request_.monospacedDigit = environment.monospacedDigit;
  // Elements are all made before any is measured: the text engine can look up every face at once.
  measurer_->willMeasure(request_.font);
}

std::shared_ptr<const TextLayout> TextElement::layoutFor(ProposedSize proposal) {
  // A maximum measures like the ideal: a text is never wider than its ideal lines.
  if (sizing(proposal.width) == Sizing::maximum) proposal.width.reset();
  if (sizing(proposal.height) == Sizing::maximum) proposal.height.reset();
  for (const auto& [cached, layout] : layouts_) {
    if (cached == proposal) return layout;
  }
  // Room for the ideal layout gives the ideal layout: no need to measure again.
  if (!ideal_) ideal_ = measurer_->measure(request_);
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
  auto layout = measurer_->measure(request);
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
  node.kind = NodeKind::text;
  node.payload = TextPayload{request_.text,      key_,
                             layoutFor(proposal), request_.font,
                             foreground_,        request_.lineLimit,
                             request_.monospacedDigit, relativeTo_,
                             !request_.isolates.empty()};
}

ImageElement::ImageElement(std::string systemName, std::shared_ptr<const SymbolArtwork> artwork,
                           const Environment& environment)
    : systemName_(std::move(systemName)),
      artwork_(std::move(artwork)),
      font_(environment.font),
      foreground_(environment.resolvedForeground()) {}

Size ImageElement::measure(ProposedSize) { return artwork_ ? symbolSize(*artwork_, font_) : Size{}; }

void ImageElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.kind = NodeKind::image;
  node.payload = ImagePayload{systemName_, artwork_, font_, foreground_};
}

Size ShapeElement::measure(ProposedSize proposal) { return fillProposal(proposal); }

void ShapeElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.kind = NodeKind::shape;
  node.payload = ShapePayload{geometry_, paint_, color_, stroke_};
}

CanvasElement::CanvasElement(CanvasRenderer renderer, const Environment& environment, bool opaque)
    : renderer_(std::move(renderer)),
      foreground_(environment.resolvedForeground()),
      scheme_(environment.colorScheme),
      opaque_(opaque) {}

Size CanvasElement::measure(ProposedSize proposal) { return fillProposal(proposal); }

void CanvasElement::build(LaidOutNode& node, ProposedSize, const PlaceContext&) {
  node.kind = NodeKind::canvas;
  CanvasPayload canvas{foreground_, opaque_, {}};
  GraphicsContext context(node.frame.size());
  if (renderer_) renderer_(context, node.frame.size());
  for (const GraphicsContext::Operation& operation : context.operations()) {
    const Rgba color =
        operation.shading.isForeground() ? foreground_ : operation.shading.colorValue()->resolve(scheme_);
    const auto kind = operation.kind == GraphicsContext::Operation::Kind::fill ? CanvasPayload::Operation::Kind::fill
                                                                                : CanvasPayload::Operation::Kind::stroke;
    canvas.operations.push_back({kind, operation.path, color, operation.fill, operation.stroke});
  }
  node.payload = std::move(canvas);
}

void ButtonElement::build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) {
  node.kind = NodeKind::button;
  node.payload = ButtonPayload{action_, plainButtonStyle};
  node.children.push_back(label_->place(node.frame.origin(), proposal, context));
}

}  // namespace brellan::ui
