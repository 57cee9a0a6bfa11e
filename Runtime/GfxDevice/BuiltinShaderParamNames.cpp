/*
 * Turns built-in shader parameter names into indices and back. Static name arrays, filled from the
 * parameter lists, answer index to name by plain subscript. The other direction goes through one
 * heap-allocated registry of sorted tables, which also take in aliases and array names. Creation
 * fills and sorts the tables once; after that the find and count functions only read them, and
 * they report a miss or a count of 1 while the registry pointer is null.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

namespace
{
// Keeps just the name of each list entry, so a name's position in its list becomes its index. A
// list shorter than its count would leave null names, which the sort would hand to strcmp; a
// longer one does not compile.
#define QUARN_BUILTIN_NAME(id, name) name,
const char* const kPerObjectMatrixNames[kShaderPerObjMatCount] = {QUARN_BUILTIN_PER_OBJECT_MATRICES(QUARN_BUILTIN_NAME)};
const char* const kMatrixNames[kShaderMatCount] = {QUARN_BUILTIN_MATRICES(QUARN_BUILTIN_NAME)};
const char* const kVectorNames[kShaderVecCount] = {QUARN_BUILTIN_VECTORS(QUARN_BUILTIN_NAME)};
const char* const kTextureNames[kShaderTexCount] = {QUARN_BUILTIN_TEXTURES(QUARN_BUILTIN_NAME)};
#undef QUARN_BUILTIN_NAME

// A second name for an index that a primary name already holds.
struct NameAlias
{
    const char* name;
    int index;
};

// A name for a whole run of elements: index is the first element and count the length of the run.
struct ArrayName
{
    const char* name;
    int index;
    uint16_t count;
};

const NameAlias kPerObjectMatrixAliases[] = {
    {"_Object2World", kShaderPerObjMatQuarnObjectToWorld},
    {"_World2Object", kShaderPerObjMatQuarnWorldToObject},
};

// These indices are literals, so reordering the vector list means updating them by hand. For
// example, glstate_light3_position is 11, the first light position at 8 plus 3.
const NameAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2}, {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24}, {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

const ArrayName kVectorArrays[] = {
    {"quarn_LightColor", kShaderVecQuarnLightColor0, 8},
    {"quarn_LightPosition", kShaderVecQuarnLightPosition0, 8},
    {"quarn_SpotDirection", kShaderVecQuarnSpotDirection0, 8},
    {"quarn_LightAtten", kShaderVecQuarnLightAtten0, 8},
    {"_ShadowOffsets", kShaderVecShadowOffsets0, 4},
    {"quarn_ShadowSplitSpheres", kShaderVecQuarnShadowSplitSpheres0, 4},
    {"quarn_CameraWorldClipPlanes", kShaderVecQuarnCameraWorldClipPlanes0, 6},
};

// The bare name and the one ending in 0 both give the first shadow matrix, 6; the suffixes 1 to 3
// give 7 to 9.
const NameAlias kMatrixAliases[] = {
    {"_World2Shadow", 6}, {"_World2Shadow0", 6}, {"_World2Shadow1", 7},
    {"_World2Shadow2", 8}, {"_World2Shadow3", 9},
    {"quarn_World2Shadow", 6}, {"quarn_World2Shadow0", 6}, {"quarn_World2Shadow1", 7},
    {"quarn_World2Shadow2", 8}, {"quarn_World2Shadow3", 9},
    {"_WorldToCamera", kShaderMatQuarnWorldToCamera},
    {"_CameraToWorld", kShaderMatQuarnCameraToWorld},
    {"_GUIClipTextureMatrix", kShaderMatQuarnGUIClipTextureMatrix},
    {"_LightMatrix0", kShaderMatQuarnWorldToLight},
    {"_Projector", kShaderMatQuarnProjector},
    {"_ProjectorDistance", kShaderMatQuarnProjectorDistance},
    {"_ProjectorClip", kShaderMatQuarnProjectorClip},
};

const ArrayName kMatrixArrays[] = {
    {"quarn_WorldToShadow", kShaderMatQuarnWorldToShadow0, 4},
};

struct NameEntry
{
    const char* name;
    int index;
};

// Sorting and searching must share this order, or the binary search would miss names that are
// present.
bool NameEntryLess(const NameEntry& a, const NameEntry& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

// One name-to-index table. Add everything first, then call Sort, then Find; an entry added after
// Sort would break the order that Find relies on.
class NameTable
{
public:
    // With counts, each index starts as a single element. Without them m_Counts stays empty and
    // GetCount answers 1 for every index.
    explicit NameTable(int indexCount, bool withCounts)
        : m_Entries(kMemShader), m_Counts(kMemShader)
    {
        if (withCounts)
            m_Counts.resize_initialized(indexCount, 1);
    }

    // Stores the pointer and not the characters, so a name has to outlive the table; the names
    // added here are string literals.
    void Add(const char* name, int index) { m_Entries.push_back({name, index}); }
    void AddArray(const char* name, int index, uint16_t count)
    {
        Add(name, index);
        // The size test also covers a table built without counts, where the name is still added
        // but no count is kept.
        if (index >= 0 && (size_t)index < m_Counts.size())
            m_Counts[index] = count;
    }
    // Names should be unique within a table: equal names compare as equivalent, so which of their
    // indices Find returns would depend on how the sort left them.
    void Sort() { std::sort(m_Entries.begin(), m_Entries.end(), NameEntryLess); }

    bool Find(const char* name, int* outIndex) const
    {
        if (name == nullptr)
            return false;
        // The comparison looks at names alone, so the key's index is a dummy.
        NameEntry key = {name, 0};
        // Yields the first entry not less than the name, which may be a different name or the end.
        // Searching quarn_LightPosition8 stops at such a neighbour, and the strcmp below rejects
        // it.
        const NameEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, NameEntryLess);
        if (found == m_Entries.end() || std::strcmp(found->name, name) != 0)
            return false;
        // Written on a match only; after a miss the caller's variable keeps its old value.
        if (outIndex != nullptr)
            *outIndex = found->index;
        return true;
    }

    uint16_t GetCount(int index) const
    {
        return (index >= 0 && (size_t)index < m_Counts.size()) ? m_Counts[index] : (uint16_t)1;
    }

private:
    dynamic_array<NameEntry> m_Entries;
    dynamic_array<uint16_t> m_Counts;
};

// The four tables are separate name spaces: _Object2World is found among the per-object matrices
// but not among the other matrices.
struct BuiltinShaderParamNames
{
    BuiltinShaderParamNames()
        : perObjectMatrices(kShaderPerObjMatCount, false),
          vectors(kShaderVecCount, true),
          matrices(kShaderMatCount, true),
          textures(kShaderTexCount, false)
    {
        for (int i = 0; i < kShaderPerObjMatCount; ++i)
            perObjectMatrices.Add(kPerObjectMatrixNames[i], i);
        for (const NameAlias& alias : kPerObjectMatrixAliases)
            perObjectMatrices.Add(alias.name, alias.index);
        perObjectMatrices.Sort();

        for (int i = 0; i < kShaderVecCount; ++i)
            vectors.Add(kVectorNames[i], i);
        for (const NameAlias& alias : kVectorAliases)
            vectors.Add(alias.name, alias.index);
        // The count lands on the first index only. quarn_LightPosition starts at 8 with 8
        // elements, so index 8 reports 8 while 9 to 15 keep 1.
        for (const ArrayName& array : kVectorArrays)
            vectors.AddArray(array.name, array.index, array.count);
        vectors.Sort();

        for (int i = 0; i < kShaderMatCount; ++i)
            matrices.Add(kMatrixNames[i], i);
        for (const NameAlias& alias : kMatrixAliases)
            matrices.Add(alias.name, alias.index);
        for (const ArrayName& array : kMatrixArrays)
            matrices.AddArray(array.name, array.index, array.count);
        matrices.Sort();

        for (int i = 0; i < kShaderTexCount; ++i)
            textures.Add(kTextureNames[i], i);
        textures.Sort();
    }

    NameTable perObjectMatrices;
    NameTable vectors;
    NameTable matrices;
    NameTable textures;
};

// Shared by all lookups below and read without a lock; null means not built.
BuiltinShaderParamNames* s_Names = nullptr;

const char* NameAt(const char* const* names, int count, int index)
{
    // Checks both ends of the range, so -1 and count itself give null instead of reading outside
    // the array.
    return (index >= 0 && index < count) ? names[index] : nullptr;
}
}  // namespace

void CreateBuiltinShaderParamNames()
{
    if (s_Names == nullptr)
        s_Names = QUARN_NEW(BuiltinShaderParamNames, kMemShader)();
}

void DestroyBuiltinShaderParamNames()
{
    QUARN_DELETE(s_Names, kMemShader);
    // Cleared so that later lookups miss instead of reading freed memory, and so that a new create
    // call builds the registry again.
    s_Names = nullptr;
}

bool AreBuiltinShaderParamNamesCreated()
{
    return s_Names != nullptr;
}

bool FindPerObjectMatrix(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->perObjectMatrices.Find(name, outIndex);
}

bool FindBuiltinVector(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->vectors.Find(name, outIndex);
}

bool FindBuiltinMatrix(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->matrices.Find(name, outIndex);
}

bool FindBuiltinTexture(const char* name, int* outIndex)
{
    return s_Names != nullptr && s_Names->textures.Find(name, outIndex);
}

uint16_t GetBuiltinVectorCount(int index)
{
    return s_Names != nullptr ? s_Names->vectors.GetCount(index) : (uint16_t)1;
}

uint16_t GetBuiltinMatrixCount(int index)
{
    return s_Names != nullptr ? s_Names->matrices.GetCount(index) : (uint16_t)1;
}

const char* GetPerObjectMatrixName(int index)
{
    return NameAt(kPerObjectMatrixNames, kShaderPerObjMatCount, index);
}

const char* GetBuiltinMatrixName(int index)
{
    return NameAt(kMatrixNames, kShaderMatCount, index);
}

const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, kShaderVecCount, index);
}

const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, kShaderTexCount, index);
}
