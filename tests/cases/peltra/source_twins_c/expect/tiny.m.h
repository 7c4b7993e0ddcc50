/* PELTRA: tiny.m, 1 byte */
/* #include "tiny.m.h" for tiny_map; it includes "tiny.h",
   the constants, from beside it. */
#ifndef TINY_MAP_H
#define TINY_MAP_H

#include "tiny.h"

extern const unsigned char tiny_map[TINY_MAP_SIZE];

#endif
