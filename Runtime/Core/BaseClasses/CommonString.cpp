/*
 * Holds the common-string table and maps a text to the table's own copy of it, so that equal texts
 * end up as one address. Start-up builds a hash set over the table and shut-down destroys it; the
 * free lookup functions use the set while it exists and otherwise scan the table, with the same
 * result. The set stores pointers into the table and no copies. Entry positions must agree with
 * the offsets in the header.
 */
#include "Runtime/Core/BaseClasses/CommonString.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace CommonString
{
// 99 names and a final empty entry, back to back; the literal's own
// terminator ends the empty entry.
const char gTable[kTableSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "";
}  // namespace CommonString

namespace
{
// Constant-initialized to null, so a lookup made during another file's static initialization finds
// null and scans the table.
CommonStringSet* g_CommonStringSet = nullptr;

// Adapts Create to the callback signature of the start-up table; the argument is unused.
void CreateCommonStringSet(void*)
{
    CommonStringSet::Create();
}

void DestroyCommonStringSet(void*)
{
    CommonStringSet::Destroy();
}

// Order 0: interned names are assigned from the first start-up entries on.
const int g_CommonStringSetRegistration =
    RegisterRuntimeInitCleanupStatic(0, &CreateCommonStringSet, &DestroyCommonStringSet, 0, nullptr);
}  // namespace

namespace
{
// One step of the hash. The result stays below 2^28, so the next shift by 4 loses no bits. For
// "int": 105, then 105 * 16 + 110 = 1790, then 1790 * 16 + 116 = 28756, which is bucket 9 of 19.
uint32_t HashStep(uint32_t h, char byte)
{
    // Bytes above 0x7F count as negative, as the stored hashes expect.
    const int32_t c = static_cast<signed char>(byte);
    h = (h << 4) + static_cast<uint32_t>(c);
    // Folds the top four bits back into bits 4 to 7 before they are cleared: a top digit of 0xA is
    // mixed in as 0xA0.
    const uint32_t g = h & 0xF0000000u;
    h ^= g >> 24;
    h &= ~g;
    return h;
}

// Whether a table entry is the text's length characters (none of them 0).
bool EntryIs(const char* entry, const char* text, size_t length)
{
    // The first test stops at the end of a shorter entry, and entry[length] is read only after
    // length characters have matched. The second test rejects longer entries: "in" with length 2
    // does not match "int", because entry[2] is 't'.
    return std::strncmp(entry, text, length) == 0 && entry[length] == '\0';
}
}  // namespace

uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
        h = HashStep(h, *p);
    return h;
}

// Must give the same value as the overload above for the same characters, since the buckets are
// filled with that one and searched with both.
uint32_t CommonStringHash(const char* text, size_t length)
{
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = HashStep(h, text[i]);
    return h;
}

CommonStringSet::CommonStringSet()
{
    // The label is set before the first push_back, so that the buckets' memory is charged to
    // kMemString.
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(kMemString);

    const char* const end = CommonString::gTable + CommonString::kTableSize;
    // Steps over the text and its terminator: "AABB" at 0 leads to 5, "AnimationClip" at 5 leads
    // to 19. The last entry at 1042 leads to 1043, which ends the loop.
    for (const char* text = CommonString::gTable; text < end; text += std::strlen(text) + 1)
    {
        const uint32_t hash = CommonStringHash(text);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, text});
    }
    // Nothing is added after construction, so spare capacity can go.
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

CommonStringSet::~CommonStringSet() = default;

const char* CommonStringSet::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // A text already in the table needs no search, and its address is the answer.
    if (CommonString::IsInTable(text))
        return text;
    const uint32_t hash = CommonStringHash(text);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        // Comparing the full hash first avoids most string comparisons, as different hashes can
        // share a bucket.
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

// The terminator check matters for part of an entry: "AnimationClip" with length 9 has 'C' at that
// position, so "Animation" is searched for and not found. text[length] is read only for table
// pointers, because a caller's buffer may end there.
const char* CommonStringSet::Find(const char* text, size_t length) const
{
    if (text == nullptr)
        return nullptr;
    // An entry's own characters (its 0 lies at or after length).
    if (CommonString::IsInTable(text) && text[length] == '\0')
        return text;
    const uint32_t hash = CommonStringHash(text, length);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        if (entry.hash == hash && EntryIs(entry.text, text, length))
            return entry.text;
    }
    return nullptr;
}

void CommonStringSet::Create()
{
    // A repeated call keeps the existing set, and with it the references callers got from
    // GetBucket.
    if (g_CommonStringSet != nullptr)
        return;
    void* block = MallocLabeled(sizeof(CommonStringSet), 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
    // If the allocation fails the pointer stays null, and lookups go on by scanning.
    if (block == nullptr)
        return;
    g_CommonStringSet = new (block) CommonStringSet();
}

void CommonStringSet::Destroy()
{
    if (g_CommonStringSet == nullptr)
        return;
    // The set was built by placement new in a labeled block, so it is destroyed by hand and freed
    // under the same label.
    g_CommonStringSet->~CommonStringSet();
    FreeLabeled(g_CommonStringSet, kMemString);
    // Sends later lookups back to the table scan and allows a new Create.
    g_CommonStringSet = nullptr;
}

const CommonStringSet* GetCommonStringSet()
{
    return g_CommonStringSet;
}

const char* FindCommonString(const char* text)
{
    if (g_CommonStringSet != nullptr)
        return g_CommonStringSet->Find(text);
    if (text == nullptr)
        return nullptr;
    if (CommonString::IsInTable(text))
        return text;
    const char* const end = CommonString::gTable + CommonString::kTableSize;
    // Linear over all entries, but needs no set, so names can be resolved before start-up has run.
    for (const char* entry = CommonString::gTable; entry < end; entry += std::strlen(entry) + 1)
    {
        if (std::strcmp(entry, text) == 0)
            return entry;
    }
    return nullptr;
}

const char* FindCommonString(const char* text, size_t length)
{
    if (g_CommonStringSet != nullptr)
        return g_CommonStringSet->Find(text, length);
    if (text == nullptr)
        return nullptr;
    if (CommonString::IsInTable(text) && text[length] == '\0')
        return text;
    const char* const end = CommonString::gTable + CommonString::kTableSize;
    for (const char* entry = CommonString::gTable; entry < end; entry += std::strlen(entry) + 1)
    {
        // Compares without hashing; the text need not be terminated at length.
        if (EntryIs(entry, text, length))
            return entry;
    }
    return nullptr;
}
