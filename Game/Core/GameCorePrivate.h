// Registration words and small helpers shared by the game core's files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedMetadata.h"

namespace gamecore
{
inline constexpr uint32_t kGameClass = kTypeAttrPublic;
inline constexpr uint32_t kGameSealedClass = kTypeAttrPublic | kTypeAttrSealed;
inline constexpr uint32_t kGameStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
inline constexpr uint32_t kGamePublic = kMethodAttrPublic;
inline constexpr uint32_t kGamePrivate = kMethodAttrPrivate;
inline constexpr uint32_t kGameConstructor = kMethodAttrPublic | kMethodAttrSpecialName;

// The deepest nesting of JSON arrays and objects in a text, counted outside
// strings; stops counting once past the limit. Texts from outside are
// checked with it before they are parsed.
inline int JsonNestingDepth(const char* text, size_t length, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > deepest && (deepest = depth) > limit)
                return deepest;
        }
        else if (c == '}' || c == ']')
            --depth;
    }
    return deepest;
}
}
