/*
 * Finds shaders by name, including retired names that are mapped to current ones. The serialized
 * data pairs each shader reference with its name; a second index from name to reference is derived
 * from it and has to be rebuilt after each change. ScriptMapper tries the given name and then its
 * replacement from a fixed table. FindShaderForParser builds on this for the parser, or searches a
 * list of shaders instead, and has the result parsed. Parsing can change the global current shader
 * name, so the helpers save it and put it back.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Hide flags of objects made at run time that are neither shown nor saved.
constexpr uint32_t kHiddenAndUnsaved = 61;

// m_ObjectToName as the stream sees it: a "map" of "pair"s.
struct ShaderNamePair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The member order and names are part of the serialized layout, so changing either breaks
        // reading of existing data.
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    PPtr<Shader> first;
    std::string second;
};

// A type of its own, so that the traits below can give it the type name "map" without changing how
// a plain vector of pairs is serialized.
struct ShaderNameArray : std::vector<ShaderNamePair>
{
};

struct LegacyShaderName
{
    // Compared exactly, case and leading space included: " Diffuse" and "Diffuse" are two separate
    // entries.
    const char* retired;
    const char* current;
};

// Retired names whose current name is "Legacy Shaders/" + the retired name,
// then the renamed ones.
#define LEGACY_SHADER(name) {name, "Legacy Shaders/" name}
// Searched from the top, and the first match wins. The macro joins string literals, so
// LEGACY_SHADER("Decal") becomes {"Decal", "Legacy Shaders/Decal"}.
const LegacyShaderName kLegacyShaderNames[] = {
    LEGACY_SHADER("Diffuse"),
    LEGACY_SHADER("Bumped Specular"),
    LEGACY_SHADER("Bumped Diffuse"),
    LEGACY_SHADER("VertexLit"),
    LEGACY_SHADER("Parallax Specular"),
    LEGACY_SHADER("Parallax Diffuse"),
    LEGACY_SHADER("Specular"),
    LEGACY_SHADER("Diffuse Detail"),
    LEGACY_SHADER("Decal"),
    LEGACY_SHADER("Reflective/Bumped Diffuse"),
    LEGACY_SHADER("Reflective/VertexLit"),
    LEGACY_SHADER("Reflective/Parallax Specular"),
    LEGACY_SHADER("Reflective/Parallax Diffuse"),
    LEGACY_SHADER("Reflective/Specular"),
    LEGACY_SHADER("Reflective/Diffuse"),
    LEGACY_SHADER("Reflective/Bumped VertexLit"),
    LEGACY_SHADER("Reflective/Bumped Specular"),
    LEGACY_SHADER("Reflective/Bumped Unlit"),
    LEGACY_SHADER("Self-Illumin/Bumped Diffuse"),
    LEGACY_SHADER("Self-Illumin/Parallax Specular"),
    LEGACY_SHADER("Self-Illumin/Parallax Diffuse"),
    LEGACY_SHADER("Self-Illumin/Specular"),
    LEGACY_SHADER("Self-Illumin/Diffuse"),
    LEGACY_SHADER("Self-Illumin/Bumped Specular"),
    LEGACY_SHADER("Self-Illumin/VertexLit"),
    LEGACY_SHADER("Transparent/Bumped Diffuse"),
    LEGACY_SHADER("Transparent/VertexLit"),
    LEGACY_SHADER("Transparent/Parallax Specular"),
    LEGACY_SHADER("Transparent/Parallax Diffuse"),
    LEGACY_SHADER("Transparent/Specular"),
    LEGACY_SHADER("Transparent/Diffuse"),
    LEGACY_SHADER("Transparent/Bumped Specular"),
    LEGACY_SHADER("Transparent/Cutout/VertexLit"),
    LEGACY_SHADER("Transparent/Cutout/Soft Edge Unlit"),
    LEGACY_SHADER("Transparent/Cutout/Specular"),
    LEGACY_SHADER("Transparent/Cutout/Diffuse"),
    LEGACY_SHADER("Transparent/Cutout/Bumped Specular"),
    LEGACY_SHADER("Transparent/Cutout/Bumped Diffuse"),
    LEGACY_SHADER("Lightmapped/VertexLit"),
    LEGACY_SHADER("Lightmapped/Diffuse"),
    LEGACY_SHADER("Lightmapped/Specular"),
    LEGACY_SHADER("Lightmapped/Bumped Diffuse"),
    LEGACY_SHADER("Lightmapped/Bumped Specular"),
    LEGACY_SHADER("Diffuse Fast"),
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

#undef LEGACY_SHADER

// Stops the build when a row is lost or added by accident; change the number together with the
// table.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 78, "78 retired shader names");

// Replaces a null name with an empty text, because strcmp must not be given null.
const char* ShaderName(const Shader* shader)
{
    const char* name = shader->GetName();
    return name != nullptr ? name : "";
}
}  // namespace

// Has to stand before the Transfer below, which uses these traits; a specialization declared after
// its first use is ill-formed.
template<>
struct SerializeTraits<ShaderNameArray> : SerializeTraitsContainer<ShaderNameArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

// ---------------------------------------------------------------------------
// NameToObjectMap

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // A flat copy: reading keeps the first pair of a reference, and a remap
    // pass can write references back.
    ShaderNameArray pairs;
    // Remap passes do not count as reading, so they fill the list here as well and have their
    // references visited.
    if (!transfer.IsReading())
    {
        pairs.reserve(m_ObjectToName.size());
        for (const auto& entry : m_ObjectToName)
            pairs.push_back(ShaderNamePair{entry.first, entry.second});
    }
    transfer.Transfer(pairs, "m_ObjectToName");
    if (transfer.IsReading())
    {
        m_ObjectToName.clear();
        // emplace ignores a key that is already present, so of two pairs with the same reference
        // the first one's name stays.
        for (ShaderNamePair& pair : pairs)
            m_ObjectToName.emplace(pair.first, std::move(pair.second));
        RebuildNameIndex();
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Written-back references may reorder or merge: rebuild in stream
        // order, the first pair of a reference kept.
        if (transfer.IsReadingPPtr())
        {
            // Keys of a map cannot be changed in place, hence a new map and a swap. If references
            // A "X" and B "Y" are both remapped to C, the result is C "X".
            ObjectToName remapped;
            for (ShaderNamePair& pair : pairs)
                remapped.emplace(pair.first, std::move(pair.second));
            m_ObjectToName.swap(remapped);
            RebuildNameIndex();
        }
    }
}

Shader* NameToObjectMap::FindShader(const char* name) const
{
    // Several shaders can share one name. A hidden and unsaved one is taken only while nothing
    // else has been found, and the last one that is not both replaces earlier ones. For hidden H1,
    // visible V1, hidden H2, visible V2 the result goes H1, V1, V1, V2.
    Shader* result = nullptr;
    const auto range = m_NameToObject.equal_range(name != nullptr ? name : "");
    for (auto it = range.first; it != range.second; ++it)
    {
        // A reference that yields no object is skipped, so a stale entry does not hide a live
        // shader of the same name.
        Shader* shader = it->second.Dereference();
        if (shader == nullptr)
            continue;
        // The whole mask has to match. A shader with only some of these flags counts as an
        // ordinary one.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenAndUnsaved) != kHiddenAndUnsaved)
            result = shader;
    }
    return result;
}

void NameToObjectMap::RebuildNameIndex()
{
    // Started from empty, so that names which no longer occur disappear. Inserting with the end as
    // hint keeps equal names in the order of m_ObjectToName, and FindShader depends on that order
    // for ties.
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.emplace_hint(m_NameToObject.end(), entry.second, entry.first);
}

void NameToObjectMap::Add(PPtr<Shader> shader, const char* name)
{
    // A shader has one name here: adding it again overwrites the old name, and the rebuild drops
    // the old index entry. Each call rebuilds the whole index, so its cost grows with the map.
    m_ObjectToName[shader] = name != nullptr ? name : "";
    RebuildNameIndex();
}

// Both maps are emptied together, since the index must not refer to shaders missing from the main
// map.
void NameToObjectMap::Clear()
{
    m_ObjectToName.clear();
    m_NameToObject.clear();
}

// ---------------------------------------------------------------------------
// ScriptMapper

ScriptMapper::ScriptMapper(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PreloadShaders(false), m_Shaders(this)
{
}

ScriptMapper::~ScriptMapper() = default;

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The skip flag is obeyed only while m_PreloadShaders is false; with preloading on, the map is
    // transferred regardless. The value held on entry decides, as the field itself is transferred
    // last.
    const bool skipShaders = (transfer.GetFlags() & kTransferSkipShaderMap) != 0 && !m_PreloadShaders;
    if (!skipShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

void ScriptMapper::RegisterClass()
{
    // The base class is registered before the class that derives from it.
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<ScriptMapper>(false);
}

Shader* ScriptMapper::LookupShaderByName(const char* name) const
{
    // The name as given comes first, so a shader that really is called "Diffuse" wins over "Legacy
    // Shaders/Diffuse".
    if (Shader* shader = m_Shaders.FindShader(name))
        return shader;
    // Translated once only; the replacement is not looked up in the table again. Null means that
    // the name is not a retired one.
    const char* current = GetLegacyShaderName(name);
    return current != nullptr ? m_Shaders.FindShader(current) : nullptr;
}

QUARN_IMPLEMENT_MANAGER_GETTERS(ScriptMapper, ManagerContext::kScriptMapper)

// ---------------------------------------------------------------------------
// Names

const char* GetLegacyShaderName(const char* name)
{
    // Returns null both for a null name and for a name not in the table. Other results point to
    // string literals, so callers need not copy or free them.
    if (name == nullptr)
        return nullptr;
    for (const LegacyShaderName& entry : kLegacyShaderNames)
    {
        if (std::strcmp(name, entry.retired) == 0)
            return entry.current;
    }
    return nullptr;
}

void EnsureShaderParsed(Shader* shader)
{
    // A shader that is being parsed is left alone. Without this, two shaders that name each other
    // as fallback would recurse without end; the caller may therefore get a shader whose parsing
    // is not finished.
    if (shader == nullptr || shader->IsBeingParsed() || !shader->NeedsParse())
        return;
    // Nested parsing puts other names in the global, so the name is kept here and restored for the
    // messages of the outer shader.
    const ShaderString saved = GetCurrentShaderName();
    shader->ParseIfNeeded();
    SetCurrentShaderName(saved.c_str());
}

Shader* FindShaderForParser(const char* name, dynamic_array<InstanceID>& shaders, bool useList)
{
    if (name == nullptr)
        name = "";
    const ShaderString saved = GetCurrentShaderName();
    Shader* found = nullptr;
    if (useList)
    {
        // Fetched once before the loop, as it depends on the requested name only.
        const char* current = GetLegacyShaderName(name);
        for (InstanceID id : shaders)
        {
            Shader* shader = PPtr<Shader>::FromInstanceID(id).Dereference();
            if (shader == nullptr)
                continue;
            // Parsed before its name is read, so a name set by parsing is the one compared. Each
            // listed shader up to the match is parsed this way.
            EnsureShaderParsed(shader);
            const char* shaderName = ShaderName(shader);
            // Both names are tested on each shader, so list order decides. For "Diffuse", a listed
            // "Legacy Shaders/Diffuse" that comes earlier wins over a later "Diffuse", unlike in
            // LookupShaderByName, where the given name has priority.
            if (std::strcmp(shaderName, name) == 0 || (current != nullptr && std::strcmp(shaderName, current) == 0))
            {
                found = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
    {
        found = mapper->LookupShaderByName(name);
    }
    // Done before the early return, so that the name is restored when nothing was found too.
    SetCurrentShaderName(saved.c_str());
    if (found == nullptr)
        return nullptr;
    // Needed for a shader that came from the mapper. One from the list has been through this
    // already, and the call returns at once if no parse is needed.
    EnsureShaderParsed(found);
    if (!useList)
    {
        // Records a shader found through the mapper as a dependency, once even if it is requested
        // repeatedly. In list mode the shader is in the list already.
        const InstanceID id = found->GetInstanceID();
        if (std::find(shaders.begin(), shaders.end(), id) == shaders.end())
            shaders.push_back(id);
    }
    return found;
}
