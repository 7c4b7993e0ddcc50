/* PELTRA: tiny.f, 16 bytes */
/* #include "tiny.f.h" for tiny_font; it includes "tiny.h",
   the constants, from beside it. */
#ifndef TINY_FONT_H
#define TINY_FONT_H

#include "tiny.h"

extern const unsigned char tiny_font[TINY_FONT_SIZE];

#endif
