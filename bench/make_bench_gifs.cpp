// Writes four-colour GIF files with giflib: noise.gif (random pixels, the
// worst case for LZW) and drawing.gif (smooth shapes), 2048 x 2048 each,
// and noise160.gif and drawing160.gif, their 160 x 144 top left corners.
#include <gif_lib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes the top left w x h of a picture `stride` pixels wide.
bool write_gif(const std::string& path, int w, int h, const std::vector<GifPixelType>& pixels, int stride) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  GifColorType colours[4] = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  bool ok = EGifPutScreenDesc(gif, w, h, 2, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, const_cast<GifPixelType*>(&pixels[size_t(y) * stride]), w) == GIF_OK;
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const int w = 2048, h = 2048;
  std::vector<GifPixelType> pixels(size_t(w) * h);
  std::mt19937 random(1);
  for (auto& p : pixels) p = GifPixelType(random() & 3);
  if (!write_gif(folder + "/noise.gif", w, h, pixels, w) || !write_gif(folder + "/noise160.gif", 160, 144, pixels, w))
    return 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x - 1024, dy = y - 1024;
      const int ring = (dx * dx + dy * dy) / 40000;
      const int band = ((x / 96) + (y / 160)) % 7 == 0 ? 3 : 0;
      pixels[size_t(y) * w + x] = GifPixelType(band ? band : ring % 3);
    }
  if (!write_gif(folder + "/drawing.gif", w, h, pixels, w) ||
      !write_gif(folder + "/drawing160.gif", 160, 144, pixels, w))
    return 1;
  return 0;
}
