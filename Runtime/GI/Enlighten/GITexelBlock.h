#pragma once

// A block of 32-bit texels of one GI system (its "ecm" file): width and
// height, then the texels row by row when width x height is positive. The
// block and its texels carry memory label GI, 16-byte aligned.

#include <cstdint>

namespace Geo
{
class IGeoStream;
}

struct GITexelBlock
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // Texels allocated (all zero) when width x height is positive; null when
    // out of memory.
    static GITexelBlock* Create(int32_t width, int32_t height);
    // Frees the texels, then the block; null is ignored.
    static void Release(GITexelBlock* block);

    // Width and height, then the texels. A size that is not positive reads
    // as success with the data unchanged; texels the stream cannot hold
    // (more than its bytes left) fail before anything is allocated.
    bool Read(Geo::IGeoStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
};
