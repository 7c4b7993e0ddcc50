/* PELTRA: tiny.m, 1 byte */
#include "tiny.m.h"

const unsigned char tiny_map[0x0001] = {
    0x00,
};
