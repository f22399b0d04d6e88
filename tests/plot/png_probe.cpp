// png_probe FILE.png [X Y ...]: the size of a PNG picture on the first line,
// then the colour of each pixel asked for as "R G B", one line each (0 to
// 255; "- - -" outside the picture).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fputs("usage: png_probe FILE.png [X Y ...]\n", stderr);
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "png_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "png_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  std::printf("%u %u\n", image.width, image.height);
  for (int i = 2; i + 1 < argc; i += 2) {
    const long x = std::strtol(argv[i], nullptr, 10), y = std::strtol(argv[i + 1], nullptr, 10);
    if (x < 0 || y < 0 || x >= static_cast<long>(image.width) ||
        y >= static_cast<long>(image.height)) {
      std::puts("- - -");
      continue;
    }
    const png_byte* p =
        &pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3];
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
  }
  return 0;
}
