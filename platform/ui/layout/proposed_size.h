#pragma once
// What a parent offers a child: each dimension a length, or unspecified (the child's ideal size).
// The three named probes are what stacks ask to learn a child's flexibility.

#include "platform/ui/geometry/geometry.h"

#include <optional>

namespace brellan::ui {

struct ProposedSize {
  std::optional<double> width;
  std::optional<double> height;

  static constexpr ProposedSize unspecified() { return {std::nullopt, std::nullopt}; }
  static constexpr ProposedSize exactly(Size size) { return {size.width, size.height}; }

  // The size with unspecified dimensions replaced by fallback.
  Size replacingUnspecified(Size fallback) const {
    return {width.value_or(fallback.width), height.value_or(fallback.height)};
  }
  friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// What one dimension of a proposal asks for: the ideal length (unspecified), the maximum (infinity), or
// a length to fit in (anything finite; 0 asks for the minimum).
enum class Sizing { ideal, maximum, bounded };

constexpr Sizing sizing(std::optional<double> length) {
  if (!length) return Sizing::ideal;
  return *length == infinity ? Sizing::maximum : Sizing::bounded;
}

// The probes along one axis, keeping the other axis as proposed: a stack asks each child for its minimum
// and maximum lengths to learn how flexible it is.
inline ProposedSize minimumProbe(ProposedSize proposal, Axis axis) {
  if (axis == Axis::horizontal) return {0.0, proposal.height};
  return {proposal.width, 0.0};
}
inline ProposedSize idealProbe(ProposedSize proposal, Axis axis) {
  if (axis == Axis::horizontal) return {std::nullopt, proposal.height};
  return {proposal.width, std::nullopt};
}
inline ProposedSize maximumProbe(ProposedSize proposal, Axis axis) {
  if (axis == Axis::horizontal) return {infinity, proposal.height};
  return {proposal.width, infinity};
}

}  // namespace brellan::ui
