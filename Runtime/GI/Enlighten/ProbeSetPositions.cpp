/*
 * Keeps holder and array in the kit's allocator and streams the array in a count-then-positions
 * layout that Read and Write share.
 */
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <new>

#include "Kits/GI/GeoCore.h"

static_assert(sizeof(Vector4f) == 16, "positions are 16 bytes");

ProbeSetPositions* ProbeSetPositions::Create()
{
    void* block = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 16, "ProbeSetPositions");
    if (block == nullptr)
        return nullptr;
    return new (block) ProbeSetPositions();
}

void ProbeSetPositions::Destroy(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    positions->m_Positions.clear_dealloc();
    // The holder was built by placement new in a kit block, so it is destroyed by hand and the
    // block goes back to the kit.
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions, "ProbeSetPositions ptr");
}

bool ProbeSetPositions::Read(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != 1)
        return false;
    // The division rounds down: with 40 bytes left, two positions fit and a count of 3 is refused.
    if (static_cast<uint64_t>(count) > stream.GetBytesLeft() / sizeof(Vector4f))
        return false;
    m_Positions.resize_uninitialized(count);
    if (count == 0)
        return true;
    // On false the array already has count elements, so its contents must not be used.
    return stream.Read(m_Positions.data(), sizeof(Vector4f), count) == count;
}

bool ProbeSetPositions::Write(Geo::IGeoStream& stream) const
{
    const uint32_t count = static_cast<uint32_t>(m_Positions.size());
    bool ok = stream.Write(&count, sizeof(count), 1) == 1;
    if (ok && count != 0)
        ok = stream.Write(m_Positions.data(), sizeof(Vector4f), count) == count;
    return ok;
}
