/*
 * Gives keyword names small stable indices and turns sets of them into 128-bit masks and back into
 * text. The registry copies each new name and numbers it by how many names it already holds, which
 * puts the built-in ones first. Parsing a mask from text goes through the process-wide registry
 * and may register names there; printing asks the same registry for the names of the set bits. A
 * mask therefore has a meaning only together with the registry that numbered its bits.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

// The position in this table becomes the index, so the order has to match the BuiltinShaderKeyword
// enum. An entry inserted in the middle would shift the indices after it.
const char* const kBuiltinShaderKeywordNames[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "QUARN_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "QUARN_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
};

// Keys are heap copies owned by the registry, compared by their characters and not by address.
// Iteration therefore runs in byte order of the names, not in index order.
struct ShaderKeywordRegistry::NameMap
{
    typedef std::map<const char*, ShaderKeyword, CStringLess,
                     ShaderStlAllocator<std::pair<const char* const, ShaderKeyword>>>
        Map;
    Map map;
};

ShaderKeywordRegistry::ShaderKeywordRegistry()
    : m_Map(QUARN_NEW(NameMap, kMemShader)())
{
    // Works only on the empty map: the first name finds size 0 and gets index 0, the last finds 28
    // and gets 28. A name listed twice would not grow the map and would move all later indices
    // down.
    for (const char* name : kBuiltinShaderKeywordNames)
        GetKeywordIndex(name);
}

ShaderKeywordRegistry::~ShaderKeywordRegistry()
{
    // The map frees its nodes but not the texts its keys point to, so these go first.
    for (auto& entry : m_Map->map)
        QUARN_FREE(kMemShader, const_cast<char*>(entry.first));
    QUARN_DELETE(m_Map, kMemShader);
}

ShaderKeyword ShaderKeywordRegistry::GetKeywordIndex(const char* name)
{
    NameMap::Map::const_iterator found = m_Map->map.find(name);
    if (found != m_Map->map.end())
        return found->second;

    // The size can serve as the next index because single names are never removed.
    const int count = static_cast<int>(m_Map->map.size());
    if (count >= kMaxShaderKeywords)
    {
        std::string message = "Maximum number (" + std::to_string(kMaxShaderKeywords) + ") of shader keywords exceeded, keyword ";
        message += name;
        message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\nKeywords used in project now:";
        for (const auto& entry : m_Map->map)
        {
            message += ' ';
            message += entry.first;
        }
        // The text contains the rejected name, so each such name makes a message of its own, while
        // repeats of the same name stay silent.
        LogOnce(message, kLogModeScriptingError, 0);
        return kInvalidShaderKeyword;
    }

    // The caller's text may be short-lived, such as the temporary buffer in SetFromString, so the
    // map must not keep that pointer.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    m_Map->map.emplace(copy, count);
    return count;
}

const char* ShaderKeywordRegistry::GetKeywordName(ShaderKeyword index) const
{
    // The map is keyed by name, so finding an index means walking up to 128 entries. The returned
    // pointer is the registry's own copy and lasts until the registry is destroyed.
    for (const auto& entry : m_Map->map)
    {
        if (entry.second == index)
            return entry.first;
    }
    return "";
}

int ShaderKeywordRegistry::GetKeywordCount() const
{
    return static_cast<int>(m_Map->map.size());
}

namespace
{
ShaderKeywordRegistry* s_KeywordRegistry = nullptr;

// Created and destroyed by the shader runtime's start-up and shut-down
// (ShaderErrors.h).
}

void ShaderKeywordRegistry::Create()
{
    if (s_KeywordRegistry == nullptr)
        s_KeywordRegistry = QUARN_NEW(ShaderKeywordRegistry, kMemShader)();
}

void ShaderKeywordRegistry::Destroy()
{
    QUARN_DELETE(s_KeywordRegistry, kMemShader);
    s_KeywordRegistry = nullptr;
}

ShaderKeywordRegistry* ShaderKeywordRegistry::Get()
{
    return s_KeywordRegistry;
}

ShaderKeyword GetShaderKeywordIndex(const char* name)
{
    // The registry exists from start-up on; made here too so that a call
    // before start-up finds the built-ins at their indices.
    ShaderKeywordRegistry::Create();
    return s_KeywordRegistry->GetKeywordIndex(name);
}

const char* GetShaderKeywordName(ShaderKeyword index)
{
    ShaderKeywordRegistry::Create();
    return s_KeywordRegistry->GetKeywordName(index);
}

// --- ShaderKeywordMask ---

namespace
{
// Guards the word access in the mask: a negative or too large index would address outside the two
// words.
inline bool IsKeywordInRange(ShaderKeyword index)
{
    return index >= 0 && index < kMaxShaderKeywords;
}
}

void ShaderKeywordMask::Enable(ShaderKeyword index)
{
    // Index 70, for example, is word 1 (70 >> 6), bit 6 (70 & 63).
    if (IsKeywordInRange(index))
        words[index >> 6] |= uint64_t(1) << (index & 63);
}

void ShaderKeywordMask::Disable(ShaderKeyword index)
{
    if (IsKeywordInRange(index))
        words[index >> 6] &= ~(uint64_t(1) << (index & 63));
}

bool ShaderKeywordMask::IsEnabled(ShaderKeyword index) const
{
    return IsKeywordInRange(index) && (words[index >> 6] & (uint64_t(1) << (index & 63))) != 0;
}

int ShaderKeywordMask::Count() const
{
    return std::popcount(words[0]) + std::popcount(words[1]);
}

// Cuts a private copy into pieces by overwriting blanks with terminators, so the caller's text
// stays untouched. When the registry is full, a new name yields kInvalidShaderKeyword, which
// Enable skips.
void ShaderKeywordMask::SetFromString(const char* text)
{
    Reset();
    const size_t length = std::strlen(text);
    char* buffer = static_cast<char*>(QUARN_MALLOC(kMemTempAlloc, length + 1));
    std::memcpy(buffer, text, length + 1);
    char* piece = buffer;
    // Runs up to and including the terminator, so that the last name is handled even without a
    // trailing blank.
    for (size_t i = 0; i <= length; ++i)
    {
        if (buffer[i] != ' ' && buffer[i] != '\0')
            continue;
        buffer[i] = '\0';
        // Two blanks in a row, or one at either end, leave an empty piece, which must not be
        // registered as a keyword.
        if (*piece != '\0')
            Enable(GetShaderKeywordIndex(piece));
        piece = buffer + i + 1;
    }
    QUARN_FREE(kMemTempAlloc, buffer);
}

void ShaderKeywordMask::GetNames(dynamic_array<const char*>& outNames) const
{
    outNames.clear();
    outNames.reserve(Count());
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (IsEnabled(i))
            outNames.push_back(GetShaderKeywordName(i));
    }
    // The loop collects in index order: SPOT (0) comes before DIRECTIONAL (1), but sorting puts
    // DIRECTIONAL first.
    std::sort(outNames.begin(), outNames.end(), CStringLess());
}

std::string ShaderKeywordMask::ToString() const
{
    dynamic_array<const char*> names(kMemTempAlloc);
    GetNames(names);
    return JoinKeywordNames(names);
}

std::string JoinKeywordNames(const dynamic_array<const char*>& names)
{
    // One byte per name is counted for a blank, which is one more than needed: "B",
    // "A_LONGER_NAME" and "C" reserve 18 for a text of 17.
    size_t size = 0;
    for (const char* name : names)
        size += std::strlen(name) + 1;
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += ' ';
        text += names[i];
    }
    return text;
}
