// TagManager (class 78): the global manager that owns three vocabularies of
// the project, loaded from the global managers file: tags (names game
// objects carry as a small number; 0-7 built in, user tags from 20000), the
// 32 layers (names of the bits layer masks select) and the sorting layers
// (an ordered list of named layers renderers and canvases sort by; unique
// ID 0 is always "Default").
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct SortingLayerEntry
{
    QUARN_DECLARE_SERIALIZE(SortingLayerEntry)
    static constexpr bool kMightContainPPtr = false;

    SortingLayerEntry() : name(), uniqueID(1) {}
    SortingLayerEntry(const char* layerName, uint32_t id) : name(layerName), uniqueID(id) {}

    std::string name;
    uint32_t uniqueID;
};

class TagManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, CLASS_TagManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : uint32_t
    {
        kLayerCount = 32,
        kFirstUserLayer = 8,
        kFirstUserTag = 20000,
        // User tags above this are not written.
        kLastWrittenUserTag = 30000,
    };

    TagManager(MemoryLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    // The built-in tags, layers and the "Default" sorting layer.
    void Reset() override;
    bool ClassQueryFlag() const override { return true; }

    // -1 when the name is not registered.
    int32_t StringToTag(const char* name) const;
    // "" when the value is not registered.
    const char* TagToString(uint32_t tag) const;
    // -1 when the name is not registered.
    int32_t StringToLayer(const char* name) const;
    // Indices outside 0-31 log "Layer index out of bounds" and give "".
    const char* LayerToString(int32_t layer) const;

    // 0 for an empty name or one no entry has.
    uint32_t GetSortingLayerUniqueIDFromName(const char* name) const;
    // Position relative to "Default": negative values sort before it.
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerPosition() const { return m_DefaultSortingLayerPosition; }

    // The first registration of a name or a value wins; later ones log.
    void RegisterDefaultTag(uint32_t tag, const char* name);
    void RegisterDefaultLayer(int32_t layer, const char* name);
    // Puts ("Default", 0) at the front when no entry has unique ID 0.
    void EnsureDefaultSortingLayer();
    // Appends a sorting layer (it sorts after every layer already listed);
    // false, with a log line and nothing changed, for an empty name, unique
    // ID 0 or a name or unique ID already listed.
    bool AddSortingLayer(const char* name, uint32_t uniqueID);

    static void RegisterClass();

private:
    template<class TransferFunction>
    void ReadVocabularies(TransferFunction& transfer);
    void Clear();
    void UpdateDefaultSortingLayerPosition();

    struct TagValue
    {
        std::string name;
        uint32_t value;
    };
    struct TagName
    {
        uint32_t value;
        std::string name;
    };
    struct LayerIndex
    {
        std::string name;
        int32_t index;
    };
    // Sorted by name, by value and by name.
    dynamic_array<TagValue> m_TagValues;
    dynamic_array<TagName> m_TagNames;
    dynamic_array<LayerIndex> m_LayerIndices;
    std::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerPosition;
};

// The manager context's tag manager (index 2).
QUARN_DECLARE_MANAGER_GETTERS(TagManager)
