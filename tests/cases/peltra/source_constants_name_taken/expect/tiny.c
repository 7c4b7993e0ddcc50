/* PELTRA: tiny, 1 byte */
#include "tiny.h"

const unsigned char tiny_map[0x0001] = {
    0x00,
};
