#pragma once
// The widget's typeface: Inter in four weights, registered for this process on the first font request.

#include "platform/foundation/resource_bundle.h"
#include "platform/ui/view/font.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>
#include <string_view>

namespace brellan {

// In registration order. Each is the suffix of a resource name ("Inter-" + weight name, extension "ttf")
// and of the face name the toolkit is given.
inline constexpr std::array<std::string_view, 4> interWeightNames{"Regular", "Medium", "SemiBold", "Bold"};

// Every text of the widget gets its font here: the Inter face for the weight at exactly `size` points,
// fixed in size. Registers the faces first when this process has not yet done so.
ui::Font appFont(double size, ui::Font::Weight weight);

// The face name appFont uses for a weight: bold, heavy and black share "Inter-Bold"; semibold and medium
// have their own faces; every other weight gets "Inter-Regular".
std::string_view appFontFaceName(ui::Font::Weight weight);

// Registers the faces of the program's resources folder with the process's font set, once per process;
// concurrent first callers wait for the one that registers. Called by appFont, not by views.
void registerFonts();

// The registration itself, for one bundle: each "Inter-<weight>.ttf" it holds is added to fontconfig's
// application fonts, in the order of interWeightNames; a missing file or a failed addition is skipped.
// The text engine notices the grown application font set on its next measurement. Returns the file
// names of the faces not added.
std::vector<std::string> registerFontsFrom(const foundation::ResourceBundle& bundle);

// The one line registerFonts prints on stderr when faces are missing: which, and the folders looked in.
std::string missingFontsLine(const std::vector<std::string>& missing, const std::vector<std::filesystem::path>& folders);

}  // namespace brellan
