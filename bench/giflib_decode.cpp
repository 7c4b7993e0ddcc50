// Decodes a whole GIF file with giflib (DGifSlurp): the peer that the
// converter's whole run is measured against.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) return 1;
  std::printf("%d images\n", gif->ImageCount);
  DGifCloseFile(gif, &error);
  return 0;
}
