#pragma once
// `brellan-widget bar`: the widget's summary as one line for a status bar (Waybar, i3blocks, polybar),
// read the way the widget reads its entry: the counts its header shows, its notices, its staleness.

#include <string>

#include "timeline/entry.h"

namespace brellan::host {

struct BarSummary {
  std::string text;      // "2 need you · 1 working", "all done", "Not running", ...
  std::string tooltip;   // one line per session: title, status, repository, machine (another's), relative time
  std::string cssClass;  // "needs-you", "working", "idle", "stale" or "not-running"
};

// The most sessions the tooltip lists (the widget's largest size shows 8); the rest are counted.
inline constexpr std::size_t maxTooltipSessions = 20;

// The entry as the widget would show it at its date; relative times are measured against that date.
BarSummary summarize(const Entry& entry);

enum class BarFormat { waybar, i3blocks, i3blocksFollow, plain };

// waybar: one JSON object {"text","tooltip","class","alt"} on one line, texts escaped for Pango markup
// (Waybar reads both as markup); i3blocks: full text, short text and colour, one per line;
// i3blocksFollow: the same as one JSON object {"full_text","short_text","color"} on one line, since a
// persistent i3blocks block takes each line as a whole update (read with format=json); plain: the text.
std::string formatBar(const BarSummary& summary, BarFormat format);

}  // namespace brellan::host
