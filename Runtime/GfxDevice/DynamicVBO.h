#pragma once

// The device's per-frame allocator of transient vertex and index chunks. The
// device creates its one DynamicVBO on first use (GfxDevice::MakeDynamicVBO),
// starts each of its frames (GfxDevice::BeginDynamicVBOFrame) and destroys
// it; callers take chunks from it through the chunk operations, which the
// buffer-based implementation defines.

#include <cstdint>

class DynamicVBO
{
public:
    DynamicVBO() {}
    virtual ~DynamicVBO() {}

    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // A new frame begins (frame number, low 16 bits): the per-frame write
    // positions restart.
    virtual void EndFrame(uint32_t frameNumber) = 0;
};
