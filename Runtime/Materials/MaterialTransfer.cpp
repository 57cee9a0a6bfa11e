// The stored form of a material: the record's fields, the override tags as
// text pairs and the saved properties.
#include "Runtime/Materials/Material.h"

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// One override tag as it is stored: both halves are text, so the record does not carry the numeric
// tag IDs that are used in memory.
struct StoredTagPair
{
    std::string first;
    std::string second;
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }
};

// A type of its own rather than a plain vector, so that the traits below can label it a map. Being
// a vector, it can hold equal keys until the read collapses them.
struct StoredTagMap : std::vector<StoredTagPair>
{
};
}  // namespace

template<>
struct SerializeTraits<StoredTagMap> : SerializeTraitsContainer<StoredTagMap>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    // Runs for the binary writer alone and ahead of the first field, so whatever it does to the
    // material is done before the saved properties are transferred at the end.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        CompleteSavedProperties();

    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Shader, "m_Shader");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Tags, keywords and numbers hold no references.
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }

    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    StoredTagMap tags;
    if constexpr (!TransferFunction::IsReading())
    {
        // Without shared data the list stays empty but is still transferred, so the tag field
        // keeps its place between the render queue and the saved properties.
        if (m_SharedData != nullptr)
        {
            // By key text; a later entry with the same text replaces the
            // value.
            std::map<std::string, std::string> byText;
            // The map iterates in key order, so the tags are written sorted by text, whatever the
            // order of their IDs.
            for (const auto& entry : m_SharedData->overrideTags)
                byText[GetShaderTagName(entry.first)] = GetShaderTagName(entry.second);
            for (const auto& pair : byText)
                tags.push_back(StoredTagPair{pair.first, pair.second});
        }
    }
    transfer.Transfer(tags, "stringTagMap");
    if constexpr (TransferFunction::IsReading())
    {
        // The first of equal keys wins.
        std::map<std::string, std::string> byText;
        for (const StoredTagPair& pair : tags)
            byText.emplace(pair.first, pair.second);
        tags.clear();
        tags.shrink_to_fit();
        OverrideTagMap& overrides = WritableData().overrideTags;
        for (const auto& pair : byText)
        {
            const int32_t tagID = GetShaderTagID(pair.first.c_str());
            const int32_t valueID = GetShaderTagID(pair.second.c_str());
            // The overrides must stay sorted by tag ID, because this binary search relies on it.
            // With IDs 3 and 9 present, tag 5 finds the entry of 9 and is inserted before it,
            // giving 3, 5, 9; tag 9 finds its own entry and only the value changes.
            auto found = std::lower_bound(overrides.begin(), overrides.end(), tagID,
                                          [](const std::pair<int32_t, int32_t>& entry, int32_t id) {
                                              return entry.first < id;
                                          });
            if (found != overrides.end() && found->first == tagID)
                found->second = valueID;
            else
                overrides.insert(found, std::make_pair(tagID, valueID));
        }
    }

    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Material)
