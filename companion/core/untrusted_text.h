#pragma once
// Texts taken from Copilot's files are outside input: they reach the widget's rows only cleaned.

#include <cstddef>
#include <string>
#include <string_view>

namespace brellan::companion {

// The longest texts the snapshot carries, in characters (code points).
inline constexpr std::size_t maxTitleCharacters = 200;
inline constexpr std::size_t maxActivityCharacters = 100;
inline constexpr std::size_t maxQuestionCharacters = 300;

// Drops bytes that are not UTF-8 and every control character (C0, DEL, C1), makes each run of
// white space one space, trims both ends, and cuts what is longer than `maxCharacters` on a character
// boundary, ending it with "…" (the whole result then has exactly `maxCharacters` characters).
std::string cleanText(std::string_view raw, std::size_t maxCharacters);

// A shorter copy of a possibly huge text, cut on a character boundary, to keep before cleaning.
std::string_view leadingBytes(std::string_view text, std::size_t maxBytes);

}  // namespace brellan::companion
