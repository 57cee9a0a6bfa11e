// The property table binding: names matched by their CRC-32 (checked against
// zlib's), the six binding operations over registered getters and setters,
// repeated names, an empty table and a full one.
#include "Runtime/Core/Transform/GenericPropertyBinding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// An independent CRC-32 to check HashPropertyName against. The length leaves out the terminating
// zero, as the binding's own hash does.
uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// What the registered functions saw; each property's value lives in its
// slot, so a call on the wrong entry shows.
struct PropertyJournal
{
    // One entry per call, such as "set 1 index 1": the function's own number first, then the index
    // carried by the bound curve.
    std::vector<std::string> calls;
    float values[GenericPropertyBinding::kMaxProperties] = {};
    Object* lastTarget = nullptr;
};
// Getters and setters are plain function pointers with no context argument, so they reach the
// journal through this global, which the fixture sets for each test.
PropertyJournal* s_PropertyJournal = nullptr;

// N is fixed when the function is registered, while the index comes from BindValue. Recording both
// shows whether the table paired them correctly.
template<int N>
float GetPropertySlot(Object* target, const AnimationBoundCurve& bound)
{
    s_PropertyJournal->calls.push_back("get " + std::to_string(N) + " index " + std::to_string(bound.propertyIndex));
    s_PropertyJournal->lastTarget = target;
    return s_PropertyJournal->values[N];
}

// Writes the slot by N and not by the index, so a setter reached through the wrong entry changes
// the wrong value.
template<int N>
void SetPropertySlot(Object* target, const AnimationBoundCurve& bound, float value)
{
    s_PropertyJournal->calls.push_back("set " + std::to_string(N) + " index " + std::to_string(bound.propertyIndex));
    s_PropertyJournal->lastTarget = target;
    s_PropertyJournal->values[N] = value;
}

// gtest builds a new fixture for each test, so every test starts with an empty journal and zeroed
// values.
class Objects_GenericPropertyBinding : public ::testing::Test
{
protected:
    void SetUp() override { s_PropertyJournal = &m_Journal; }
    void TearDown() override { s_PropertyJournal = nullptr; }

    // A stand-in target the functions only pass along.
    Object* Target() { return reinterpret_cast<Object*>(&m_TargetStorage); }

    PropertyJournal m_Journal;
    long m_TargetStorage = 0;
};

// Flags of 0 describe a float curve; the attribute can be preset to see whether GenerateBinding
// overwrites it.
AnimationGenericBinding FloatPropertyCurve(uint32_t attribute = 0)
{
    return AnimationGenericBinding{0u, attribute};
}
AnimationGenericBinding ObjectPropertyCurve(uint32_t attribute = 0)
{
    return AnimationGenericBinding{AnimationGenericBinding::kObjectReferenceCurve, attribute};
}
}  // namespace

TEST_F(Objects_GenericPropertyBinding, NamesHashToTheirCrc32)
{
    for (const char* name : {"", "m_ReceiveShadows", "m_Enabled", "x", "a property name with spaces and 0123456789"})
        EXPECT_EQ(GenericPropertyBinding::HashPropertyName(name), ZlibCrc(name)) << name;
}

// The table drives both steps for each name: name to hash through GenerateBinding, then hash to
// index through BindValue. Matching is exact, so m_receiveShadows with a small r finds nothing.
TEST_F(Objects_GenericPropertyBinding, GenerateAndBindFindRegisteredFloatProperties)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.AddProperty("m_ReceiveShadows", 100001, &GetPropertySlot<0>, &SetPropertySlot<0>));
    ASSERT_TRUE(binding.AddProperty("m_Intensity", 100002, &GetPropertySlot<1>, &SetPropertySlot<1>));

    const struct
    {
        const char* name;
        bool objectCurve;
        bool generated;
        int32_t valueType;
        int32_t index;
    } cases[] = {
        {"m_ReceiveShadows", false, true, 100001, 0},
        {"m_Intensity", false, true, 100002, 1},
        {"m_ReceiveShadows", true, false, -1, 0},  // object-reference curves never bind
        {"m_CastShadows", false, false, -1, 0},
        {"m_receiveShadows", false, false, -1, 0},
        {"", false, false, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.objectCurve ? " (object curve)" : ""));
        // 77 marks the attribute as untouched, so a refused name that still stored a hash would
        // fail the check below.
        AnimationGenericBinding generic = c.objectCurve ? ObjectPropertyCurve(77u) : FloatPropertyCurve(77u);
        EXPECT_EQ(binding.GenerateBinding(c.name, generic), c.generated);
        // Only a match stores the hash.
        EXPECT_EQ(generic.attribute, c.generated ? ZlibCrc(c.name) : 77u);

        // Binding by the name's hash, whatever generating answered.
        AnimationGenericBinding byHash = c.objectCurve ? ObjectPropertyCurve(ZlibCrc(c.name)) : FloatPropertyCurve(ZlibCrc(c.name));
        // Presets that no successful bind in these cases gives: an index left at -7 shows that the
        // curve was not written.
        AnimationBoundCurve bound(nullptr, 5u, -7);
        EXPECT_EQ(binding.BindValue(Target(), byHash, bound), c.valueType);
        if (c.valueType != -1)
        {
            EXPECT_EQ(bound.propertyIndex, c.index);
            EXPECT_EQ(bound.targetObject, Target());
            EXPECT_EQ(bound.attribute, ZlibCrc(c.name));
        }
        else
        {
            EXPECT_EQ(bound.propertyIndex, -7) << "a refused curve stays unbound";
        }
    }
}

// Binding "second" gives index 1, so slot 1 changes and slot 0 keeps its zero.
TEST_F(Objects_GenericPropertyBinding, ValuesGoThroughTheBoundPropertysFunctions)
{
    GenericPropertyBinding binding;
    binding.AddProperty("first", 100002, &GetPropertySlot<0>, &SetPropertySlot<0>);
    binding.AddProperty("second", 100002, &GetPropertySlot<1>, &SetPropertySlot<1>);
    AnimationBoundCurve bound;
    ASSERT_EQ(binding.BindValue(Target(), FloatPropertyCurve(ZlibCrc("second")), bound), 100002);

    binding.SetFloatValue(bound, 2.5f);
    EXPECT_EQ(m_Journal.values[1], 2.5f);
    EXPECT_EQ(m_Journal.values[0], 0.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 2.5f);
    EXPECT_EQ(m_Journal.lastTarget, Target());
    const std::vector<std::string> expected = {"set 1 index 1", "get 1 index 1"};
    EXPECT_EQ(m_Journal.calls, expected);

    // Object references are not properties of this binding.
    binding.SetObjectReferenceValue(bound, 1234);
    EXPECT_EQ(binding.GetObjectReferenceValue(bound), kInstanceIDNone);
    // Still the two calls from above: the object-reference functions reached no registered getter
    // or setter.
    EXPECT_EQ(m_Journal.calls.size(), 2u);

    // An index no binding handed out reads 0 and writes nothing.
    AnimationBoundCurve stray(Target(), 0u, 2);
    // With two properties the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(binding.GetFloatValue(stray), 0.0f);
    binding.SetFloatValue(stray, 9.0f);
    EXPECT_EQ(m_Journal.calls.size(), 2u);
}

TEST_F(Objects_GenericPropertyBinding, EmptyRepeatedAndFullTables)
{
    GenericPropertyBinding empty;
    AnimationGenericBinding generic = FloatPropertyCurve();
    EXPECT_FALSE(empty.GenerateBinding("m_ReceiveShadows", generic));
    AnimationBoundCurve bound;
    EXPECT_EQ(empty.BindValue(Target(), FloatPropertyCurve(ZlibCrc("m_ReceiveShadows")), bound), -1);

    // A repeated name answers from its first entry.
    GenericPropertyBinding repeated;
    repeated.AddProperty("twice", 100001, &GetPropertySlot<0>, &SetPropertySlot<0>);
    repeated.AddProperty("twice", 100002, &GetPropertySlot<1>, &SetPropertySlot<1>);
    // The repeat takes a slot of its own, though a search from the front never reaches it.
    EXPECT_EQ(repeated.GetPropertyCount(), 2u);
    ASSERT_EQ(repeated.BindValue(Target(), FloatPropertyCurve(ZlibCrc("twice")), bound), 100001);
    EXPECT_EQ(bound.propertyIndex, 0);

    // Sixteen fit; the seventeenth is refused with an error and the table
    // keeps answering for the sixteen.
    GenericPropertyBinding full;
    // The name is a temporary string, which works because AddProperty keeps only its hash.
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; ++i)
        ASSERT_TRUE(full.AddProperty(("p" + std::to_string(i)).c_str(), 100002, &GetPropertySlot<0>, &SetPropertySlot<0>));
    // Capturing starts after the sixteen accepted properties, so the single entry expected below
    // belongs to the refused one.
    LogCapture log;
    EXPECT_FALSE(full.AddProperty("p16", 100002, &GetPropertySlot<1>, &SetPropertySlot<1>));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    EXPECT_NE(log.Entries()[0].message.find("\"p16\""), std::string::npos);
    EXPECT_EQ(full.GetPropertyCount(), 16u);
    EXPECT_FALSE(full.GenerateBinding("p16", generic));
    // The last slot still answers, so the refused call did not overwrite it.
    ASSERT_EQ(full.BindValue(Target(), FloatPropertyCurve(ZlibCrc("p15")), bound), 100002);
    EXPECT_EQ(bound.propertyIndex, 15);
}
