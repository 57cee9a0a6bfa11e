#pragma once

// The mirror decoder: reads one command of the render command stream by the
// shape its id has in the command table (RenderCommands.h), unit for unit as
// a reader must, and hands back every unit's bytes. It is the format's
// reference reader: the golden test checks every writer against it, and
// the tests' stub worker decodes the client's stream with it.
//
// Decoded units are copies; the stream is released only where the large and
// upload forms release it, as the render thread does (the caller releases
// at command boundaries).

#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"

#include <cstdint>
#include <vector>

class ThreadedByteQueue;

struct DecodedRenderUnit
{
    enum Form : uint8_t
    {
        kPlain = 0,   // a unit of the stream
        kLarge = 1,   // the large form: bytes holds the payload, chunks its chunk count
        kNoCopy = 2,  // an upload by address: bytes holds the 8-byte address
    };
    uint32_t size = 0;  // the unit's size (for the large form, the payload's length)
    uint8_t alignment = 4;
    uint8_t form = kPlain;
    uint32_t chunks = 0;
    std::vector<uint8_t> bytes;

    uint32_t Word(size_t offset = 0) const;
    uint64_t Word64(size_t offset = 0) const;
};

struct DecodedRenderCommand
{
    uint32_t id = 0;
    std::vector<DecodedRenderUnit> units;
};

// The sizes of the patch units that follow a display list's address in
// command 10116 (scalars, vectors, matrices, textures, buffers; 0 for a kind
// without patches): the display lists' own unless a test installs another.
typedef void (*DisplayListPatchSizesFunction)(const void* list, uint32_t outSizes[5]);
class DisplayListPatchSizesOverride
{
public:
    explicit DisplayListPatchSizesOverride(DisplayListPatchSizesFunction function);
    ~DisplayListPatchSizesOverride();
    DisplayListPatchSizesOverride(const DisplayListPatchSizesOverride&) = delete;
    DisplayListPatchSizesOverride& operator=(const DisplayListPatchSizesOverride&) = delete;

private:
    DisplayListPatchSizesFunction m_Previous;
};

// Reads the next command. False for an id outside the table or one without
// a writer (nothing after the id is read: the stream cannot be trusted after
// it), and for a stream that ends inside the command; out.id holds the id
// read.
bool DecodeRenderCommand(RenderCommandReader& reader, DecodedRenderCommand& out);
