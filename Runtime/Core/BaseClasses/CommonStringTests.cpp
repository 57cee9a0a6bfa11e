#include "Runtime/Core/BaseClasses/CommonString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The stored offsets of type trees refer to these; a change here breaks every
// serialized file.
const std::pair<uint32_t, const char*> kExpectedEntries[] = {
    {0, "AABB"}, {5, "AnimationClip"}, {19, "AnimationCurve"}, {34, "AnimationState"}, {49, "Array"},
    {55, "Base"}, {60, "BitField"}, {69, "bitset"}, {76, "bool"}, {81, "char"}, {86, "ColorRGBA"},
    {96, "Component"}, {106, "data"}, {111, "deque"}, {117, "double"}, {124, "dynamic_array"},
    {138, "FastPropertyName"}, {155, "first"}, {161, "float"}, {167, "Font"}, {172, "GameObject"},
    {183, "Generic Mono"}, {196, "GradientNEW"}, {208, "GUID"}, {213, "GUIStyle"}, {222, "int"},
    {226, "list"}, {231, "long long"}, {241, "map"}, {245, "Matrix4x4f"}, {256, "MdFour"},
    {263, "MonoBehaviour"}, {277, "MonoScript"}, {288, "m_ByteSize"}, {299, "m_Curve"},
    {307, "m_EditorClassIdentifier"}, {331, "m_EditorHideFlags"}, {349, "m_Enabled"}, {359, "m_ExtensionPtr"},
    {374, "m_GameObject"}, {387, "m_Index"}, {395, "m_IsArray"}, {405, "m_IsStatic"}, {416, "m_MetaFlag"},
    {427, "m_Name"}, {434, "m_ObjectHideFlags"}, {452, "m_PrefabInternal"}, {469, "m_PrefabParentObject"},
    {490, "m_Script"}, {499, "m_StaticEditorFlags"}, {519, "m_Type"}, {526, "m_Version"}, {536, "Object"},
    {543, "pair"}, {548, "PPtr<Component>"}, {564, "PPtr<GameObject>"}, {581, "PPtr<Material>"},
    {596, "PPtr<MonoBehaviour>"}, {616, "PPtr<MonoScript>"}, {633, "PPtr<Object>"}, {646, "PPtr<Prefab>"},
    {659, "PPtr<Sprite>"}, {672, "PPtr<TextAsset>"}, {688, "PPtr<Texture>"}, {702, "PPtr<Texture2D>"},
    {718, "PPtr<Transform>"}, {734, "Prefab"}, {741, "Quaternionf"}, {753, "Rectf"}, {759, "RectInt"},
    {767, "RectOffset"}, {778, "second"}, {785, "set"}, {789, "short"}, {795, "size"}, {800, "SInt16"},
    {807, "SInt32"}, {814, "SInt64"}, {821, "SInt8"}, {827, "staticvector"}, {840, "string"},
    {847, "TextAsset"}, {857, "TextMesh"}, {866, "Texture"}, {874, "Texture2D"}, {884, "Transform"},
    {894, "TypelessData"}, {907, "UInt16"}, {914, "UInt32"}, {921, "UInt64"}, {928, "UInt8"},
    {934, "unsigned int"}, {947, "unsigned long long"}, {966, "unsigned short"}, {981, "vector"},
    {988, "Vector2f"}, {997, "Vector3f"}, {1006, "Vector4f"}, {1015, "m_ScriptingClassIdentifier"}, {1042, ""},
};
}  // namespace

TEST(Core_CommonString, TableHoldsEveryEntryAtItsFileFormatOffset)
{
    ASSERT_EQ(100u, std::size(kExpectedEntries));
    // Walking the table entry by entry visits exactly the expected list.
    std::vector<std::pair<uint32_t, std::string>> walked;
    for (uint32_t offset = 0; offset < CommonString::kTableSize;
         offset += static_cast<uint32_t>(std::strlen(CommonString::gTable + offset)) + 1)
        walked.emplace_back(offset, CommonString::gTable + offset);
    ASSERT_EQ(std::size(kExpectedEntries), walked.size());
    for (size_t i = 0; i < walked.size(); ++i)
    {
        EXPECT_EQ(kExpectedEntries[i].first, walked[i].first) << kExpectedEntries[i].second;
        EXPECT_EQ(kExpectedEntries[i].second, walked[i].second);
    }
    EXPECT_EQ(222u, CommonString::kOffset_int);
    EXPECT_EQ(1042u, CommonString::kOffset_Empty);
    EXPECT_STREQ("unsigned int", CommonString::gLiteral_unsigned_int);
    EXPECT_STREQ("PPtr<Object>", CommonString::gLiteral_PPtr_Object);
    EXPECT_EQ(CommonString::gTable + 1042, CommonString::gLiteral_Empty);
}

TEST(Core_CommonString, FindReturnsTheTablesOwnPointer)
{
    const CommonStringSet* set = GetCommonStringSet();
    ASSERT_NE(nullptr, set) << "the start-up table creates the set";
    for (const auto& [offset, text] : kExpectedEntries)
    {
        const std::string copy = text;
        EXPECT_EQ(CommonString::gTable + offset, set->Find(copy.c_str())) << text;
        EXPECT_EQ(CommonString::gTable + offset, FindCommonString(copy.c_str())) << text;
    }
    // A pointer into the table is returned unchanged, even into the middle of
    // an entry.
    EXPECT_EQ(CommonString::gTable + 3, set->Find(CommonString::gTable + 3));
    EXPECT_EQ(nullptr, set->Find(nullptr));
    EXPECT_EQ(nullptr, set->Find("Transforms"));
    EXPECT_EQ(nullptr, set->Find("INT"));
    EXPECT_EQ(nullptr, FindCommonString("m_Nam"));
}

TEST(Core_CommonString, CountedFindsAndHashesAgreeWithTerminatedOnes)
{
    const CommonStringSet* set = GetCommonStringSet();
    ASSERT_NE(nullptr, set);
    for (const auto& [offset, text] : kExpectedEntries)
    {
        // The entry followed by more characters, counted to the entry's end.
        const std::string longer = std::string(text) + "Tail";
        const size_t length = std::strlen(text);
        EXPECT_EQ(CommonString::gTable + offset, set->Find(longer.c_str(), length)) << text;
        EXPECT_EQ(CommonString::gTable + offset, FindCommonString(longer.c_str(), length)) << text;
        EXPECT_EQ(CommonStringHash(text), CommonStringHash(longer.c_str(), length)) << text;
        if (length > 1)
            EXPECT_EQ(FindCommonString(std::string(text, length - 1).c_str()), set->Find(longer.c_str(), length - 1))
                << text;
        EXPECT_EQ(nullptr, set->Find(longer.c_str(), longer.size())) << text;
    }
    // A pointer into the table counted to its entry's end is kept; one
    // counted short of it is looked up like any text.
    EXPECT_EQ(CommonString::gLiteral_float, set->Find(CommonString::gLiteral_float, 5));
    EXPECT_EQ(CommonString::gLiteral_unsigned_int + 9, set->Find(CommonString::gLiteral_unsigned_int + 9, 3));
    EXPECT_EQ(nullptr, set->Find(CommonString::gLiteral_float, 3));
    EXPECT_EQ(nullptr, set->Find(nullptr, 0));
}

TEST(Core_CommonString, HashIsElfHashOverSignedBytes)
{
    EXPECT_EQ(0u, CommonStringHash(""));
    EXPECT_EQ(static_cast<uint32_t>('a'), CommonStringHash("a"));
    EXPECT_EQ((static_cast<uint32_t>('a') << 4) + 'b', CommonStringHash("ab"));
    // A byte above 0x7F counts as negative: 0xE9 is -23, which sets the top
    // nibble, which is folded back and cleared.
    EXPECT_EQ(((0xFFFFFFE9u ^ 0xF0u) & 0x0FFFFFFFu), CommonStringHash("\xE9"));
    EXPECT_NE(static_cast<uint32_t>(0xE9), CommonStringHash("\xE9"));
    EXPECT_EQ((static_cast<uint32_t>('a') << 4) - 23u, CommonStringHash("a\xE9"));
    // Long texts fold the top nibble back in and never keep bits 28-31.
    const uint32_t h = CommonStringHash("m_ScriptingClassIdentifier");
    EXPECT_EQ(0u, h & 0xF0000000u);
    uint32_t expected = 0;
    for (const char* p = "m_ScriptingClassIdentifier"; *p; ++p)
    {
        expected = (expected << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        const uint32_t g = expected & 0xF0000000u;
        expected ^= g >> 24;
        expected &= ~g;
    }
    EXPECT_EQ(expected, h);
}

TEST(Core_CommonString, BucketsHoldEntriesInTableOrderShrunkToSize)
{
    const CommonStringSet* set = GetCommonStringSet();
    ASSERT_NE(nullptr, set);
    size_t total = 0;
    for (size_t b = 0; b < CommonStringSet::kBucketCount; ++b)
    {
        const dynamic_array<CommonStringSet::Entry>& bucket = set->GetBucket(b);
        total += bucket.size();
        EXPECT_EQ(bucket.size(), bucket.capacity());
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            EXPECT_EQ(b, bucket[i].hash % CommonStringSet::kBucketCount);
            EXPECT_EQ(CommonStringHash(bucket[i].text), bucket[i].hash);
            if (i > 0)
            {
                EXPECT_LT(bucket[i - 1].text, bucket[i].text);
            }
        }
    }
    EXPECT_EQ(100u, total);
}
