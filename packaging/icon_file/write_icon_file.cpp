// Writes an application icon as a Windows icon file, one image per size of kAppIconSizes:
//   kestrane-icon-file download|control-center FILE.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_icon_drawing.h"

namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// One image as the icon file keeps it: a bitmap header, the 32-bit BGRA rows bottom up, then
// the 1-bit mask (set where the image is transparent), its rows padded to 32 bits.
std::string IconImage(int size, AppIconSign sign) {
  const std::vector<CIconPixel> pixels = PaintApplicationIcon(size, sign);
  const int maskStride = (size + 31) / 32 * 4;
  std::string image;
  PutLittleEndian(image, 40, 4);        // the header's size
  PutLittleEndian(image, size, 4);      // width
  PutLittleEndian(image, size * 2, 4);  // height of the colour rows and the mask together
  PutLittleEndian(image, 1, 2);         // planes
  PutLittleEndian(image, 32, 2);        // bits per pixel
  PutLittleEndian(image, 0, 4);         // no compression
  PutLittleEndian(image, size * size * 4 + maskStride * size, 4);
  PutLittleEndian(image, 0, 16);  // resolution and palette: unused
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const CIconPixel& p = pixels[static_cast<std::size_t>(y * size + x)];
      image += static_cast<char>(p.m_blue);
      image += static_cast<char>(p.m_green);
      image += static_cast<char>(p.m_red);
      image += static_cast<char>(p.m_alpha);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(maskStride), '\0');
    for (int x = 0; x < size; ++x) {
      if (pixels[static_cast<std::size_t>(y * size + x)].m_alpha == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
    image += row;
  }
  return image;
}

std::string IconFile(AppIconSign sign) {
  std::vector<std::string> images;
  for (int size : kAppIconSizes) {
    images.push_back(IconImage(size, sign));
  }
  std::string file;
  PutLittleEndian(file, 0, 2);  // reserved
  PutLittleEndian(file, 1, 2);  // an icon, not a cursor
  PutLittleEndian(file, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kAppIconSizes[i];
    file += static_cast<char>(size);  // width and height (below 256)
    file += static_cast<char>(size);
    file += '\0';  // no palette
    file += '\0';
    PutLittleEndian(file, 1, 2);   // planes
    PutLittleEndian(file, 32, 2);  // bits per pixel
    PutLittleEndian(file, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLittleEndian(file, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) {
    file += image;
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 ||
      (argv[1] != std::string_view("download") && argv[1] != std::string_view("control-center"))) {
    std::fprintf(stderr, "usage: kestrane-icon-file download|control-center FILE.ico\n");
    return 2;
  }
  const AppIconSign sign =
      argv[1] == std::string_view("download") ? AppIconSign::Download : AppIconSign::ControlCenter;
  const std::string bytes = IconFile(sign);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "kestrane-icon-file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
