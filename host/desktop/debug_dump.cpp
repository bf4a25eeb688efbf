/*
 * Turns a rendered widget into JSON and writes such JSON to a file. describeFrame gathers the
 * size, the buttons, the rows and the redrawn areas, and stands in a digest for the picture
 * itself, so two dumps can be compared without the pixels. It only reads the frame it is given;
 * writing is a separate step, which lets a caller combine several frames into one dump.
 */
#include "host/desktop/debug_dump.h"

#include "platform/ui/output/tree_dump.h"

#include <glib.h>

#include <cstdio>

namespace brellan::host {

// Gives the SHA-256 in hex, or an empty string when there is no image surface or its pixel data is
// unavailable, so a frame without a picture can still be described.
std::string pictureDigest(cairo_surface_t* image) {
  if (image == nullptr || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return "";
  // Cairo may hold drawing that has not reached pixel memory yet; without the flush the digest
  // could miss it.
  cairo_surface_flush(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  if (data == nullptr) return "";
  // Hashes stride times height bytes: a stride of 400 and a height of 50 give 20000. The cast
  // comes first so that the product is not computed in int.
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data, static_cast<gsize>(stride) * height);
  std::string text(digest);
  g_free(digest);
  return text;
}

namespace {

// A button's action, e.g. {"TogglePinIntent":{"sessionID":"1"}}: built here, when a dump is written,
// never while a frame is drawn.
nlohmann::json describeAction(const ui::ButtonAction* action) {
  // Becomes JSON null, so the button's entry keeps its "action" member.
  if (action == nullptr) return nullptr;
  nlohmann::json description;
  description[action->actionName()] = ui::actionValuesJson(*action);
  return description;
}

nlohmann::json frameJSON(const Frame& frame) {
  return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

}  // namespace

nlohmann::json describeFrame(const RenderedWidget& rendered) {
  nlohmann::json buttons = nlohmann::json::array();
  for (const ButtonTarget& target : rendered.buttons) {
    buttons.push_back({
        {"accessibilityLabel", target.accessibilityLabel},
        {"action", describeAction(target.action.get())},
        {"frame", frameJSON(target.frame)},
        {"hitFrame", frameJSON(target.hitFrame)},
        {"accessibleDescription", target.accessibleDescription},
        {"enabled", static_cast<bool>(target.activate)},
    });
  }
  nlohmann::json rows = nlohmann::json::array();
  for (const RowTarget& row : rendered.rows) {
    rows.push_back({{"frame", frameJSON(row.frame)}, {"name", row.name}, {"tooltip", row.tooltip}});
  }
  // What the last frame that changed the picture drew again: "whole", or the areas.
  nlohmann::json redrawn = "whole";
  // A partial redraw replaces the string with an array of frames, so a reader of the dump must
  // accept both types.
  if (!rendered.redrawnWhole) {
    redrawn = nlohmann::json::array();
    for (const Frame& area : rendered.redrawnAreas) redrawn.push_back(frameJSON(area));
  }
  return {
      {"redrawn", redrawn},
      {"rows", rows},
      {"size", {{"width", rendered.width}, {"height", rendered.height}}},
      {"scale", rendered.scale},
      {"pictureDigest", pictureDigest(rendered.image.get())},
      {"buttons", buttons},
  };
}

void writeDebugDump(const std::string& path, const nlohmann::json& dump) {
  const std::string text = dump.dump(2) + "\n";
  g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace brellan::host
