// Writes the control center's icon as the menu needs it, from the drawing its window uses:
//   kestrane-export-icon FOLDER
// gives FOLDER/hicolor/<N>x<N>/apps/kestrane.png for each size of kPngSizes and
// FOLDER/hicolor/scalable/apps/kestrane.svg.
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/gtk/app_icon.h"

namespace {

constexpr int kPngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The size of the scalable picture's canvas; any size draws the same shapes.
constexpr double kSvgSize = 256;

bool WritePng(const std::filesystem::path& path, int size) {
  // The same pixels as the window's icon of that size.
  GdkPixbuf* icon = CreateApplicationIcon(size, AppIconSign::ControlCenter);
  if (icon == nullptr) {
    return false;
  }
  const bool written = gdk_pixbuf_save(icon, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(icon);
  return written;
}

bool WriteSvg(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kSvgSize, kSvgSize);
  cairo_t* cr = cairo_create(surface);
  DrawApplicationIcon(cr, kSvgSize, AppIconSign::ControlCenter);
  cairo_destroy(cr);
  // The file is complete only once the surface is finished.
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrane-export-icon FOLDER\n");
    return 2;
  }
  const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
  std::error_code error;
  for (int size : kPngSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const auto folder = theme / name / "apps";
    std::filesystem::create_directories(folder, error);
    if (!WritePng(folder / "kestrane.png", size)) {
      std::fprintf(stderr, "kestrane-export-icon: cannot write %s\n", folder.c_str());
      return 1;
    }
  }
  const auto scalable = theme / "scalable" / "apps";
  std::filesystem::create_directories(scalable, error);
  if (!WriteSvg(scalable / "kestrane.svg")) {
    std::fprintf(stderr, "kestrane-export-icon: cannot write %s\n", scalable.c_str());
    return 1;
  }
  return 0;
}
