// The common-string table: the fixed block of type and field names that
// serialized type trees refer to by offset and that interned names point
// into. Its contents, their order and so every offset below are part of the
// file format: never reorder, insert or remove an entry.
//
// CommonStringSet finds the table's own copy of a text, so that equal text
// always maps to the same entry (type trees store the entry's offset; an
// InternedString points at it and compares by address).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace CommonString
{
enum : uint32_t
{
    kTableSize = 1043,
    kEntryCount = 100,
    // Set in a type tree's name offset when the offset is into this table.
    kTableOffsetFlag = 0x80000000u,
};

// Offsets of the entries in the table.
enum : uint32_t
{
    kOffset_AABB = 0,
    kOffset_AnimationClip = 5,
    kOffset_AnimationCurve = 19,
    kOffset_AnimationState = 34,
    kOffset_Array = 49,
    kOffset_Base = 55,
    kOffset_BitField = 60,
    kOffset_bitset = 69,
    kOffset_bool = 76,
    kOffset_char = 81,
    kOffset_ColorRGBA = 86,
    kOffset_Component = 96,
    kOffset_data = 106,
    kOffset_deque = 111,
    kOffset_double = 117,
    kOffset_dynamic_array = 124,
    kOffset_FastPropertyName = 138,
    kOffset_first = 155,
    kOffset_float = 161,
    kOffset_Font = 167,
    kOffset_GameObject = 172,
    kOffset_Generic_Mono = 183,
    kOffset_GradientNEW = 196,
    kOffset_GUID = 208,
    kOffset_GUIStyle = 213,
    kOffset_int = 222,
    kOffset_list = 226,
    kOffset_long_long = 231,
    kOffset_map = 241,
    kOffset_Matrix4x4f = 245,
    kOffset_MdFour = 256,
    kOffset_MonoBehaviour = 263,
    kOffset_MonoScript = 277,
    kOffset_m_ByteSize = 288,
    kOffset_m_Curve = 299,
    kOffset_m_EditorClassIdentifier = 307,
    kOffset_m_EditorHideFlags = 331,
    kOffset_m_Enabled = 349,
    kOffset_m_ExtensionPtr = 359,
    kOffset_m_GameObject = 374,
    kOffset_m_Index = 387,
    kOffset_m_IsArray = 395,
    kOffset_m_IsStatic = 405,
    kOffset_m_MetaFlag = 416,
    kOffset_m_Name = 427,
    kOffset_m_ObjectHideFlags = 434,
    kOffset_m_PrefabInternal = 452,
    kOffset_m_PrefabParentObject = 469,
    kOffset_m_Script = 490,
    kOffset_m_StaticEditorFlags = 499,
    kOffset_m_Type = 519,
    kOffset_m_Version = 526,
    kOffset_Object = 536,
    kOffset_pair = 543,
    kOffset_PPtr_Component = 548,
    kOffset_PPtr_GameObject = 564,
    kOffset_PPtr_Material = 581,
    kOffset_PPtr_MonoBehaviour = 596,
    kOffset_PPtr_MonoScript = 616,
    kOffset_PPtr_Object = 633,
    kOffset_PPtr_Prefab = 646,
    kOffset_PPtr_Sprite = 659,
    kOffset_PPtr_TextAsset = 672,
    kOffset_PPtr_Texture = 688,
    kOffset_PPtr_Texture2D = 702,
    kOffset_PPtr_Transform = 718,
    kOffset_Prefab = 734,
    kOffset_Quaternionf = 741,
    kOffset_Rectf = 753,
    kOffset_RectInt = 759,
    kOffset_RectOffset = 767,
    kOffset_second = 778,
    kOffset_set = 785,
    kOffset_short = 789,
    kOffset_size = 795,
    kOffset_SInt16 = 800,
    kOffset_SInt32 = 807,
    kOffset_SInt64 = 814,
    kOffset_SInt8 = 821,
    kOffset_staticvector = 827,
    kOffset_string = 840,
    kOffset_TextAsset = 847,
    kOffset_TextMesh = 857,
    kOffset_Texture = 866,
    kOffset_Texture2D = 874,
    kOffset_Transform = 884,
    kOffset_TypelessData = 894,
    kOffset_UInt16 = 907,
    kOffset_UInt32 = 914,
    kOffset_UInt64 = 921,
    kOffset_UInt8 = 928,
    kOffset_unsigned_int = 934,
    kOffset_unsigned_long_long = 947,
    kOffset_unsigned_short = 966,
    kOffset_vector = 981,
    kOffset_Vector2f = 988,
    kOffset_Vector3f = 997,
    kOffset_Vector4f = 1006,
    kOffset_m_ScriptingClassIdentifier = 1015,
    kOffset_Empty = 1042,
};

extern const char gTable[kTableSize];

inline bool IsInTable(const char* text)
{
    return text >= gTable && text < gTable + kTableSize;
}

// The entries that transfer routines pass as type and field names.
inline constexpr const char* gLiteral_Array = gTable + kOffset_Array;
inline constexpr const char* gLiteral_Base = gTable + kOffset_Base;
inline constexpr const char* gLiteral_data = gTable + kOffset_data;
inline constexpr const char* gLiteral_m_Name = gTable + kOffset_m_Name;
inline constexpr const char* gLiteral_size = gTable + kOffset_size;
inline constexpr const char* gLiteral_TypelessData = gTable + kOffset_TypelessData;
inline constexpr const char* gLiteral_bool = gTable + kOffset_bool;
inline constexpr const char* gLiteral_char = gTable + kOffset_char;
inline constexpr const char* gLiteral_ColorRGBA = gTable + kOffset_ColorRGBA;
inline constexpr const char* gLiteral_double = gTable + kOffset_double;
inline constexpr const char* gLiteral_first = gTable + kOffset_first;
inline constexpr const char* gLiteral_float = gTable + kOffset_float;
inline constexpr const char* gLiteral_int = gTable + kOffset_int;
inline constexpr const char* gLiteral_map = gTable + kOffset_map;
inline constexpr const char* gLiteral_pair = gTable + kOffset_pair;
inline constexpr const char* gLiteral_PPtr_Object = gTable + kOffset_PPtr_Object;
inline constexpr const char* gLiteral_Quaternionf = gTable + kOffset_Quaternionf;
inline constexpr const char* gLiteral_Rectf = gTable + kOffset_Rectf;
inline constexpr const char* gLiteral_second = gTable + kOffset_second;
inline constexpr const char* gLiteral_set = gTable + kOffset_set;
inline constexpr const char* gLiteral_SInt16 = gTable + kOffset_SInt16;
inline constexpr const char* gLiteral_SInt32 = gTable + kOffset_SInt32;
inline constexpr const char* gLiteral_SInt64 = gTable + kOffset_SInt64;
inline constexpr const char* gLiteral_SInt8 = gTable + kOffset_SInt8;
inline constexpr const char* gLiteral_staticvector = gTable + kOffset_staticvector;
inline constexpr const char* gLiteral_string = gTable + kOffset_string;
inline constexpr const char* gLiteral_UInt16 = gTable + kOffset_UInt16;
inline constexpr const char* gLiteral_UInt32 = gTable + kOffset_UInt32;
inline constexpr const char* gLiteral_UInt64 = gTable + kOffset_UInt64;
inline constexpr const char* gLiteral_UInt8 = gTable + kOffset_UInt8;
inline constexpr const char* gLiteral_unsigned_int = gTable + kOffset_unsigned_int;
inline constexpr const char* gLiteral_vector = gTable + kOffset_vector;
inline constexpr const char* gLiteral_Vector2f = gTable + kOffset_Vector2f;
inline constexpr const char* gLiteral_Vector3f = gTable + kOffset_Vector3f;
inline constexpr const char* gLiteral_Vector4f = gTable + kOffset_Vector4f;
inline constexpr const char* gLiteral_Empty = gTable + kOffset_Empty;
}  // namespace CommonString

// The process-wide lookup of texts in the common-string table: 19 buckets
// keyed by the ELF hash of the text, built once at start-up and read without
// locks afterwards.
class CommonStringSet
{
public:
    enum { kBucketCount = 19 };

    // The table's pointer for a text equal to one of its entries, else null.
    // Null gives null; a pointer into the table is returned unchanged.
    const char* Find(const char* text) const;
    // The same for the first length characters of a text that need not end
    // there (none of them 0).
    const char* Find(const char* text, size_t length) const;

    // Built and destroyed only through the start-up table.
    static void Create();
    static void Destroy();

    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    const dynamic_array<Entry>& GetBucket(size_t bucket) const { return m_Buckets[bucket]; }

private:
    CommonStringSet();
    ~CommonStringSet();

    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// Null before start-up has created the set and after shut-down destroyed it.
const CommonStringSet* GetCommonStringSet();

// The table's pointer for a text equal to one of its entries, else null. Uses
// the set when it exists and scans the table otherwise, so it answers the
// same before start-up.
const char* FindCommonString(const char* text);
// The same for the first length characters of a text that need not end
// there (none of them 0).
const char* FindCommonString(const char* text, size_t length);

// The ELF (PJW) hash, taking every byte as a signed 8-bit value.
uint32_t CommonStringHash(const char* text);
// The same over the first length characters.
uint32_t CommonStringHash(const char* text, size_t length);
