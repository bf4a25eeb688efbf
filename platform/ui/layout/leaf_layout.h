/*
 * These elements fill in the layout tree's leaves, plus a button that wraps one label element.
 * Text, image and canvas elements copy what they need from the environment when constructed, so
 * measuring and building work without it. measure answers a proposal with a size; build then gives
 * a node, whose frame is already set, its kind and payload.
 */
#pragma once
// Leaf views and the button (internal): text, symbol images, shapes, canvases.

#include "platform/ui/view/button_action.h"
#include "platform/ui/view/canvas.h"
#include "platform/ui/layout/element.h"
#include "platform/ui/view/shapes.h"
#include "platform/ui/text/text_measurer.h"

#include <memory>
#include <string>

namespace brellan::ui {

class TextElement final : public Element {
 public:
  TextElement(std::string text, std::vector<TextRange> isolates, std::optional<std::string> key,
              const Environment& environment, std::optional<double> relativeTo = std::nullopt);

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  // Both measure and build get their lines here, so the text displayed is the text that was
  // measured for that proposal.
  std::shared_ptr<const TextLayout> layoutFor(ProposedSize proposal);
  std::shared_ptr<const TextMeasurer> measurer_;
  TextRequest request_;
  std::optional<std::string> key_;
  std::optional<double> relativeTo_;
  Rgba foreground_;
  // Measured on first use, then shared by proposals with room for it: an ideal of 120 by 16 also
  // answers 200 by 50.
  std::shared_ptr<const TextLayout> ideal_;  // at an unspecified proposal
  // Searched linearly; an infinite dimension is turned into an unspecified one first, so both find
  // the same entry.
  std::vector<std::pair<ProposedSize, std::shared_ptr<const TextLayout>>> layouts_;
};

class ImageElement final : public Element {
 public:
  ImageElement(std::string systemName, std::shared_ptr<const SymbolArtwork> artwork, const Environment& environment);

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  std::string systemName_;
  std::shared_ptr<const SymbolArtwork> artwork_;
  Font font_;
  Rgba foreground_;
};

class ShapeElement final : public Element {
 public:
  using Paint = ShapePayload::Paint;
  ShapeElement(ShapeGeometry geometry, Paint paint, Rgba color, StrokeStyle stroke)
      : geometry_(geometry), paint_(paint), color_(color), stroke_(std::move(stroke)) {}

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  ShapeGeometry geometry_;
  Paint paint_;
  Rgba color_;
  StrokeStyle stroke_;
};

class CanvasElement final : public Element {
 public:
  CanvasElement(CanvasRenderer renderer, const Environment& environment, bool opaque);

 protected:
  Size measure(ProposedSize proposal) override;
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  CanvasRenderer renderer_;
  Rgba foreground_;
  // Kept because the colours the renderer records are resolved only in build.
  ColorScheme scheme_;
  bool opaque_;
};

class ButtonElement final : public Element {
 public:
  ButtonElement(std::shared_ptr<const ButtonAction> action, ElementPtr label)
      : action_(std::move(action)), label_(std::move(label)) {}

 protected:
  // The button adds no size of its own; build places the label at the button's origin with this
  // same proposal.
  Size measure(ProposedSize proposal) override { return label_->sizeThatFits(proposal); }
  void build(LaidOutNode& node, ProposedSize proposal, const PlaceContext& context) override;

 private:
  std::shared_ptr<const ButtonAction> action_;
  ElementPtr label_;
};

}  // namespace brellan::ui
