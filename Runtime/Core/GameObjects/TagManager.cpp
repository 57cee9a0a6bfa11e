/*
 * Keeps the project's tags, layers and sorting layers and answers lookups on them. Tags live in
 * two arrays, one sorted by name and one by value; layer names have a sorted array plus a table by
 * index, so each direction has its own lookup. Sorting layers stay in list order, because the
 * position is what they sort by. Reading first resets to the built-in names and then registers the
 * stored names on top through the same methods, so built-ins win a clash. Writing leaves out
 * built-in tags but stores all 32 layer names and the sorting layers.
 */
#include "Runtime/Core/GameObjects/TagManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr TransferMetaFlags kVocabularyMetaFlags = 0x800;

// Binary search, so the array must already be sorted by what keyOf returns. The pointer refers
// into the array and must not be kept across an insert.
template<class Entry, class Key, class KeyOf>
Entry* FindSorted(dynamic_array<Entry>& entries, const Key& key, KeyOf keyOf)
{
    Entry* it = std::lower_bound(entries.begin(), entries.end(), key,
                                 [&](const Entry& e, const Key& k) { return keyOf(e) < k; });
    // lower_bound stops at the first entry not below the key, which may be a larger one: looking
    // for tag 4 among 3, 5, 6 lands on 5, and 4 < 5 turns that into null.
    return it != entries.end() && !(key < keyOf(*it)) ? it : nullptr;
}

template<class Entry, class Key, class KeyOf>
const Entry* FindSorted(const dynamic_array<Entry>& entries, const Key& key, KeyOf keyOf)
{
    // The cast lets both overloads share one search, which changes nothing, and the result goes
    // back out as const.
    return FindSorted(const_cast<dynamic_array<Entry>&>(entries), key, keyOf);
}

// Inserts unless the key is there; false when it was.
template<class Entry, class Key, class KeyOf>
bool InsertSorted(dynamic_array<Entry>& entries, const Key& key, const Entry& entry, KeyOf keyOf)
{
    Entry* it = std::lower_bound(entries.begin(), entries.end(), key,
                                 [&](const Entry& e, const Key& k) { return keyOf(e) < k; });
    if (it != entries.end() && !(key < keyOf(*it)))
        return false;
    // Inserting at the lower bound keeps the array sorted, which later searches depend on.
    entries.insert(it, entry);
    return true;
}

struct BuiltinTag
{
    uint32_t value;
    const char* name;
};
// In registration order.
const BuiltinTag kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
// Indices 3, 6 and 7 have no name here and lie below kFirstUserLayer, so stored data cannot name
// them either.
const BuiltinTag kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};
}  // namespace

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
}

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_TagValues(kMemResource),
      m_TagNames(kMemResource),
      m_LayerIndices(kMemResource),
      m_SortingLayers(label),
      m_DefaultSortingLayerPosition(0)
{
}

TagManager::~TagManager()
{
    Clear();
}

void TagManager::RegisterClass()
{
    RegisterObjectClass<TagManager>(false);
}

// Sorting layers are not touched here; Reset rebuilds them itself. An emptied layer name marks its
// slot as free for RegisterDefaultLayer.
void TagManager::Clear()
{
    m_TagValues.clear();
    m_TagNames.clear();
    m_LayerIndices.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
}

void TagManager::Reset()
{
    // Has to come before the registrations: existing entries win over new ones, so leftovers would
    // block the built-ins.
    Clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry("Default", 0));
    m_DefaultSortingLayerPosition = 0;
    for (const BuiltinTag& tag : kBuiltinTags)
        RegisterDefaultTag(tag.value, tag.name);
    for (const BuiltinTag& layer : kBuiltinLayers)
        RegisterDefaultLayer(static_cast<int32_t>(layer.value), layer.name);
}

// ---------------------------------------------------------------------------
// Registration

void TagManager::RegisterDefaultTag(uint32_t tag, const char* name)
{
    const std::string text = name != nullptr ? name : "";
    auto byName = [](const TagValue& e) -> const std::string& { return e.name; };
    auto byValue = [](const TagName& e) { return e.value; };
    // The two arrays are filled independently. Registering "Player" as 20002 after the built-in 6
    // is refused here, so the name still gives 6, but the next step still enters 20002 with the
    // name "Player".
    if (!InsertSorted(m_TagValues, text, TagValue{text, tag}, byName) && !text.empty())
        LogFormat(kLogModeLog, 0, "Default GameObject Tag: %s already registered", text.c_str());
    if (!InsertSorted(m_TagNames, tag, TagName{tag, text}, byValue))
        LogFormat(kLogModeLog, 0, "Default GameObject Tag for name: %s already registered", text.c_str());
}

void TagManager::RegisterDefaultLayer(int32_t layer, const char* name)
{
    const std::string text = name != nullptr ? name : "";
    auto byName = [](const LayerIndex& e) -> const std::string& { return e.name; };
    // Unnamed layers share the empty name; the first one enters the array and the others are
    // passed over without a log line.
    if (!InsertSorted(m_LayerIndices, text, LayerIndex{text, layer}, byName) && !text.empty())
        LogFormat(kLogModeLog, 0, "Default GameObject BitMask: %s already registered", text.c_str());
    // Guards the fixed-size name table; the sorted array above has already been handled by then.
    if (layer < 0 || layer >= static_cast<int32_t>(kLayerCount))
        return;
    if (!m_LayerNames[layer].empty())
        LogFormat(kLogModeLog, 0, "Default GameObject BitMask for name: %s already registered", text.c_str());
    else
        m_LayerNames[layer] = text;
}

// ---------------------------------------------------------------------------
// Queries

int32_t TagManager::StringToTag(const char* name) const
{
    const std::string text = name != nullptr ? name : "";
    const TagValue* entry = FindSorted(m_TagValues, text, [](const TagValue& e) -> const std::string& { return e.name; });
    return entry != nullptr ? static_cast<int32_t>(entry->value) : -1;
}

// The text belongs to the entry, so copy it if it must outlast a later registration or reset.
const char* TagManager::TagToString(uint32_t tag) const
{
    const TagName* entry = FindSorted(m_TagNames, tag, [](const TagName& e) { return e.value; });
    return entry != nullptr ? entry->name.c_str() : "";
}

int32_t TagManager::StringToLayer(const char* name) const
{
    const std::string text = name != nullptr ? name : "";
    const LayerIndex* entry =
        FindSorted(m_LayerIndices, text, [](const LayerIndex& e) -> const std::string& { return e.name; });
    return entry != nullptr ? entry->index : -1;
}

const char* TagManager::LayerToString(int32_t layer) const
{
    if (layer < 0 || layer >= static_cast<int32_t>(kLayerCount))
    {
        LogFormat(kLogModeError, GetInstanceID(), "Layer index out of bounds");
        return "";
    }
    return m_LayerNames[layer].c_str();
}

// A result of 0 is also the ID of "Default", so callers cannot tell a missing name from that
// layer. If names repeat, the first in the list wins.
uint32_t TagManager::GetSortingLayerUniqueIDFromName(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return entry.uniqueID;
    }
    return 0;
}

// With the list Back (5), Default (0), Front (9) the default position is 1, so 5 gives 0 - 1 = -1
// and 9 gives 2 - 1 = 1. An unknown ID gives 0, the same as "Default"; IsSortingLayerUniqueIDValid
// tells them apart.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerPosition;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return true;
    }
    return false;
}

// Goes by the ID, not the name: an entry called "Default" with another ID does not count.
void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry("Default", 0));
    m_DefaultSortingLayerPosition = 0;
}

bool TagManager::AddSortingLayer(const char* name, uint32_t uniqueID)
{
    const std::string text = name != nullptr ? name : "";
    bool taken = text.empty() || uniqueID == 0;
    // One hit anywhere in the list is enough, and it may be on the name or on the ID.
    for (const SortingLayerEntry& entry : m_SortingLayers)
        taken = taken || entry.name == text || entry.uniqueID == uniqueID;
    if (taken)
    {
        LogFormat(kLogModeLog, 0, "Sorting layer %s (%u) not added: the name is empty, the unique ID is 0 or either is taken",
                  text.c_str(), uniqueID);
        return false;
    }
    m_SortingLayers.push_back(SortingLayerEntry(text.c_str(), uniqueID));
    UpdateDefaultSortingLayerPosition();
    return true;
}

// Must run after the list changes, or the relative values are computed from a stale position.
void TagManager::UpdateDefaultSortingLayerPosition()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerPosition = static_cast<int32_t>(i);
            return;
        }
    }
    m_DefaultSortingLayerPosition = 0;
}

// ---------------------------------------------------------------------------
// Persistence

namespace
{
// Whether the last field asked for was in the stored data (always for the
// binary readers).
template<class TransferFunction>
bool FieldWasRead(TransferFunction& transfer)
{
    // The branch not taken is never instantiated, so other readers need no DidReadLastField.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        return transfer.DidReadLastField();
    else
        return true;
}
}  // namespace

template<class TransferFunction>
void TagManager::ReadVocabularies(TransferFunction& transfer)
{
    // Built-ins must claim their names and values before stored ones are registered.
    Reset();

    std::vector<std::string> tags;
    transfer.Transfer(tags, "tags", kVocabularyMetaFlags);
    if (FieldWasRead(transfer))
    {
        // Values are not stored: they follow from the order of the non-empty names. "A", "", "B"
        // become 20000 for A and 20001 for B.
        uint32_t next = kFirstUserTag;
        for (const std::string& name : tags)
        {
            if (name.empty())
                continue;
            RegisterDefaultTag(next, name.c_str());
            ++next;
        }
    }

    if (transfer.IsOldVersion(1))
    {
        // The built-in fields are read as well, though their values are dropped, so that a reader
        // going through the data in sequence stays in step.
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            char fieldName[32];
            std::snprintf(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %u" : "User Layer %u", i);
            std::string value = m_LayerNames[i];
            transfer.Transfer(value, fieldName);
            if (i >= kFirstUserLayer && FieldWasRead(transfer))
                RegisterDefaultLayer(static_cast<int32_t>(i), value.c_str());
        }
    }
    else
    {
        std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers", kVocabularyMetaFlags);
        if (FieldWasRead(transfer))
        {
            // With 40 stored names the loop covers 8 to 31; with 8 or fewer it does not run.
            const size_t end = std::min<size_t>(layers.size(), kLayerCount);
            for (size_t i = kFirstUserLayer; i < end; ++i)
                RegisterDefaultLayer(static_cast<int32_t>(i), layers[i].c_str());
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    transfer.Align();
    EnsureDefaultSortingLayer();
    // Comes after the list is complete. Reset left the position at 0, which is wrong when the
    // stored "Default" is further down.
    UpdateDefaultSortingLayerPosition();
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 stores the layers as one list; ReadVocabularies still accepts the older form with
    // a field per layer.
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        ReadVocabularies(transfer);
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Nothing here refers to other objects.
    }
    else
    {
        std::vector<std::string> tags;
        // Transfers that neither read nor write, such as building a type tree, need the shape of
        // the field and not its content.
        if constexpr (TransferFunction::IsWriting())
        {
            for (const TagName& entry : m_TagNames)
            {
                // Both limits are included. The array is sorted by value, so names go out in
                // ascending order, and gaps close on the next read: A at 20000 and Last at 30000
                // come back as 20000 and 20001.
                if (entry.value >= kFirstUserTag && entry.value <= kLastWrittenUserTag)
                    tags.push_back(entry.name);
            }
        }
        transfer.Transfer(tags, "tags", kVocabularyMetaFlags);
        // Empty and built-in names are written too, because a name's place in the list is its
        // layer index.
        std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers", kVocabularyMetaFlags);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        transfer.Align();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(TagManager)
QUARN_IMPLEMENT_MANAGER_GETTERS(TagManager, ManagerContext::kTagManager)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(SortingLayerEntry)
