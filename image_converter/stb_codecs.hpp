// What the PNG codecs' file adds to stb_image: a limit on the size of each
// block that the decoder allocates.
#pragma once

#include <cstddef>

/// Each allocation of the decoder from now on may take at most `largest`
/// bytes; a larger one fails (and the decoding with it).
void limit_decoder_allocations(size_t largest);

/// True when an allocation was refused since the limit was set.
bool decoder_allocation_refused();
