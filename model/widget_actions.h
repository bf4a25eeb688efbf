#pragma once
// The record the widget hands back to the companion app through the actions file.

#include <string>
#include <vector>

#include "model/unknown_members.h"

namespace brellan {

struct WidgetActions {
  // Session ids, one per pin press, oldest first.
  std::vector<std::string> togglePin;
  // Keys other than "togglePin", with their values, kept as text through an append.
  UnknownMembers extra;

  // The lists alone decide; the unknown keys take no part.
  friend bool operator==(const WidgetActions& a, const WidgetActions& b) { return a.togglePin == b.togglePin; }
};

}  // namespace brellan
