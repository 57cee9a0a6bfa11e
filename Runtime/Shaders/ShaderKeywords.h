#pragma once

// Shader keywords: names that select program variants of a shader
// ("SHADOWS_DEPTH", "FOG_EXP2", a material's own "_EMISSION"). One registry
// maps every keyword name to a small index, 0 to 127, in registration order;
// sets of enabled keywords are 128-bit masks. A mask's text form is its
// names sorted by bytes and joined by single blanks, so it does not depend
// on registration order.
//
// The first 29 indices are fixed (ShaderKeywordRegistry::Create registers
// the built-in names below in this order) because other parts set and
// clear those bits by number. The registry exists from the shader runtime's
// start-up to its shut-down, takes no lock and is used on the main thread;
// masks are plain values, copied between threads rather than shared.

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordLightmapOff = 11,
    kKeywordLightmapOn = 12,
    kKeywordDirLightmapCombined = 13,
    kKeywordDirLightmapSeparate = 14,
    kKeywordDynamicLightmapOff = 15,
    kKeywordDynamicLightmapOn = 16,
    kKeywordFogLinear = 17,
    kKeywordFogExp = 18,
    kKeywordFogExp2 = 19,
    kKeywordEmission = 20,
    kKeywordVertexLightOn = 21,
    kKeywordSoftParticlesOn = 22,
    kKeywordHDROn = 23,
    kKeywordLODFadePercentage = 24,
    kKeywordLODFadeCrossfade = 25,
    kKeywordInstancingOn = 26,
    kKeywordSinglePassStereo = 27,
    kKeywordEtc1ExternalAlpha = 28,
    kBuiltinShaderKeywordCount = 29,
};

typedef int32_t ShaderKeyword;
enum : int32_t
{
    kMaxShaderKeywords = 128,
    // A name that has no index (the registry was full); every keyword
    // operation skips it.
    kInvalidShaderKeyword = -1,
};

// The built-in names in index order.
extern const char* const kBuiltinShaderKeywordNames[kBuiltinShaderKeywordCount];

class ShaderKeywordRegistry
{
public:
    // Registers the built-in names. Allocates under the memory label Shader.
    ShaderKeywordRegistry();
    ~ShaderKeywordRegistry();

    ShaderKeywordRegistry(const ShaderKeywordRegistry&) = delete;
    ShaderKeywordRegistry& operator=(const ShaderKeywordRegistry&) = delete;

    // The process-wide registry: Create makes it (with the built-ins) unless
    // it exists, Destroy frees it and clears the global.
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static ShaderKeywordRegistry* Get();

    // The index of a name, registering it (a copy) with the next index while
    // fewer than 128 names are registered. Past that a new name is reported
    // once (an error naming every registered keyword) and answers
    // kInvalidShaderKeyword.
    ShaderKeyword GetKeywordIndex(const char* name);
    // The name registered with an index; the empty text when none has it.
    const char* GetKeywordName(ShaderKeyword index) const;
    int GetKeywordCount() const;

private:
    struct NameMap;
    NameMap* m_Map;
};

// GetKeywordIndex on the process-wide registry, which must exist.
ShaderKeyword GetShaderKeywordIndex(const char* name);
// GetKeywordName on the process-wide registry, created (with the built-ins)
// when it does not exist yet.
const char* GetShaderKeywordName(ShaderKeyword index);

// A set of keyword indices: index i is bit (i mod 64) of word (i div 64).
struct ShaderKeywordMask
{
    uint64_t words[2] = {0, 0};

    // Each skips an index outside 0-127 (kInvalidShaderKeyword among them).
    void Enable(ShaderKeyword index);
    void Disable(ShaderKeyword index);
    bool IsEnabled(ShaderKeyword index) const;

    void Union(const ShaderKeywordMask& other)
    {
        words[0] |= other.words[0];
        words[1] |= other.words[1];
    }
    void Reset() { words[0] = words[1] = 0; }
    bool IsEmpty() const { return (words[0] | words[1]) == 0; }
    // The number of set bits.
    int Count() const;

    // Clears the mask, then enables every keyword named in the text: names
    // are separated by blanks (0x20 only) and empty pieces are skipped.
    // Names not yet registered are registered in the process-wide registry.
    void SetFromString(const char* text);
    // The names of the set bits, sorted by bytes (a proper prefix first).
    // The texts belong to the process-wide registry.
    void GetNames(dynamic_array<const char*>& outNames) const;
    // The sorted names joined by single blanks.
    std::string ToString() const;

    bool operator==(const ShaderKeywordMask& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const ShaderKeywordMask& other) const { return !(*this == other); }
};

// The names in list order with one blank between two names.
std::string JoinKeywordNames(const dynamic_array<const char*>& names);
