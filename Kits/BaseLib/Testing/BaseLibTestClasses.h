// Test support: the managed runtime with the base class library installed,
// and two assemblies of test classes: "BaseLibTests.dll" (namespace Tests)
// and a small stand-in named "QuarnEngine.dll" (the assembly type names
// fall back to). Registered by BaseLibTestClasses's definitions in
// ReflectionTests.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace Tests
{
// Attributes: Special derives from Tag.
struct Tag : System::Attribute
{
    ManagedString* label;
    void Construct(ManagedString* text) { label = text; }
};
struct Special : Tag {};

// A class hierarchy with private, public, static and virtual methods.
struct Animal;
struct AnimalVTable : mr::ObjectVTable
{
    ManagedString* (*Describe)(Animal* self);
};
struct Animal : ManagedObject
{
    int32_t legs;
    int32_t secrets;

    void Construct(int32_t count) { legs = count; }
    int32_t Legs() { return legs; }
    int32_t Secret(int32_t value);
    int32_t Overloaded(int32_t value) { return value; }
    int32_t Overloaded(ManagedObject* value) { return value != nullptr ? 1 : 0; }
    void Fail();
    static int32_t Count(int32_t a, int32_t b) { return a + b; }
    static ManagedString* DescribeAnimal(Animal* self);
};
struct Dog : Animal
{
    ManagedString* name;
    static ManagedString* DescribeDog(Animal* self);
};
// Nested: "Tests.Animal+Collar" and "Tests.Animal+Collar+Bell".
struct Collar : ManagedObject {};
struct Bell : ManagedObject {};

// A value type with its own text, and one without.
struct Vec2
{
    float x;
    float y;
};
struct Plain
{
    int32_t a;
};

enum class Suit : int32_t
{
    Hearts = 0,
    Spades = 3,
    Minus = -2,
};
enum class Tiny : uint8_t
{
    One = 1,
};

// Formats itself: "money:<format>".
struct Money : ManagedObject
{
    int32_t cents;
};

// A generic class with a constructor taking its parameter.
template<class T>
struct Holder : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;
    T value;
    void Construct(T item) { value = item; }
};

// Its text raises.
struct Grumpy : ManagedObject {};

struct Handler : mr::DelegateOf<int32_t, int32_t> {};
struct Other : mr::DelegateOf<void, ManagedString*> {};
}

// The stand-in of the engine's assembly.
namespace QuarnEngine
{
struct Camera : ManagedObject {};
}

QUARN_DECLARE_MANAGED_TYPE(Tests::Tag);
QUARN_DECLARE_MANAGED_TYPE(Tests::Special);
QUARN_DECLARE_MANAGED_TYPE(Tests::Animal);
QUARN_DECLARE_MANAGED_TYPE(Tests::Dog);
QUARN_DECLARE_MANAGED_TYPE(Tests::Collar);
QUARN_DECLARE_MANAGED_TYPE(Tests::Bell);
QUARN_DECLARE_MANAGED_TYPE(Tests::Vec2);
QUARN_DECLARE_MANAGED_TYPE(Tests::Plain);
QUARN_DECLARE_MANAGED_TYPE(Tests::Suit);
QUARN_DECLARE_MANAGED_TYPE(Tests::Tiny);
QUARN_DECLARE_MANAGED_TYPE(Tests::Money);
QUARN_DECLARE_MANAGED_TYPE(Tests::Grumpy);
QUARN_DECLARE_MANAGED_TYPE(Tests::Handler);
QUARN_DECLARE_MANAGED_TYPE(Tests::Other);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Camera);

namespace mr
{
template<class T>
struct ManagedTypeInfo<Tests::Holder<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<Tests::Holder<T>>& builder)
    {
        builder.Name("Tests", "Holder`1").Attributes(kTypeAttrPublic);
        builder.Field("value", &Tests::Holder<T>::value, kFieldAttrPublic);
        builder.Method(".ctor", &Tests::Holder<T>::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
            builder.template GenericInstanceOf<Tests::Holder<GenericParameter<0>>, T>();
    }
};
}

// Starts the runtime once, with the base class library, and loads both test
// assemblies; false on failure.
bool EnsureBaseLibForTests();

class BaseLibFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(EnsureBaseLibForTests()); }
};

// Runs body and answers the class name and message of the managed exception
// it raised ("" when none).
template<class F>
inline std::string RaisedBy(F&& body)
{
    ManagedObject* exception = nullptr;
    if (mr::CatchInto(&exception, body))
        return "";
    ManagedString* message = mr::ExceptionGetMessage(exception);
    return std::string(exception->klass->name) + ": " + (message != nullptr ? mr::StringToUtf8(message) : std::string());
}
