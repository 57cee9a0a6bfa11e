// Records of data kept outside an object's own bytes.
//
// StreamedResource names a byte range of a resource file (an audio clip's
// samples): the path, then the 64-bit offset and size. StreamingInfo is the
// older 32-bit form (offset, size, path) that texture-like classes use.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct StreamedResource
{
    QUARN_DECLARE_SERIALIZE(StreamedResource)
    static constexpr bool kMightContainPPtr = false;

    SmallString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};

struct StreamingInfo
{
    QUARN_DECLARE_SERIALIZE(StreamingInfo)
    static constexpr bool kMightContainPPtr = false;

    uint32_t offset = 0;
    uint32_t size = 0;
    SmallString path;
};
