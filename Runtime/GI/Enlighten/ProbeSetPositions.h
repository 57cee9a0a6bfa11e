#pragma once

// The probe positions of one GI probe set, read from its "pos" file: an
// unsigned 32-bit count, then count positions of 16 bytes. Made and destroyed
// through the GI kit's allocator.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"

namespace Geo
{
class IGeoStream;
}

class ProbeSetPositions
{
public:
    static ProbeSetPositions* Create();
    // Frees the positions, then the holder; null is ignored.
    static void Destroy(ProbeSetPositions* positions);

    // True only when the count and every position arrived; a count the
    // stream cannot hold fails before anything is allocated.
    bool Read(Geo::IGeoStream& stream);
    bool Write(Geo::IGeoStream& stream) const;

    dynamic_array<Vector4f>& GetPositions() { return m_Positions; }
    const dynamic_array<Vector4f>& GetPositions() const { return m_Positions; }

private:
    ProbeSetPositions() {}
    ~ProbeSetPositions() {}

    dynamic_array<Vector4f> m_Positions;
};
