/* PELTRA: the constants of tiny.m, tiny.f */
/* #include "tiny.h" to test them before the data; its twins' headers
   include it too, and each constant is defined once. */
#ifndef TINY_MAP_SIZE
#define TINY_MAP_SIZE    0x0001
#endif
#ifndef TINY_WIDTH
#define TINY_WIDTH       0x0001
#endif
#ifndef TINY_HEIGHT
#define TINY_HEIGHT      0x0001
#endif
#ifndef TINY_FONT_SIZE
#define TINY_FONT_SIZE   0x0010
#endif
#ifndef TINY_CHARACTERS
#define TINY_CHARACTERS  0x0001
#endif
