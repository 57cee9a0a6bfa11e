#include <string>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/BaseLib/Testing/BaseLibTestClasses.h"
#include "Kits/BaseLib/TypeNames.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"

using System::Reflection::ConstructorInfo;
using System::Reflection::MethodInfo;
using System::Type;

// --- The test assemblies ---

int32_t Tests::Animal::Secret(int32_t value)
{
    ++secrets;
    return value * 10;
}

void Tests::Animal::Fail()
{
    mr::RaiseNamed("System", "InvalidOperationException", "the animal refuses");
}

ManagedString* Tests::Animal::DescribeAnimal(Animal* self)
{
    return mr::StringFromUtf8("animal");
}

ManagedString* Tests::Dog::DescribeDog(Animal* self)
{
    return mr::StringFromUtf8("dog");
}

namespace
{
const Tests::AnimalVTable kAnimalTable = {{}, &Tests::Animal::DescribeAnimal};
const Tests::AnimalVTable kDogTable = {{}, &Tests::Dog::DescribeDog};

ManagedString* Vec2Text(ManagedObject* self)
{
    const Tests::Vec2* v = reinterpret_cast<const Tests::Vec2*>(mr::ObjectUnbox(self));
    return mr::StringFromUtf8(v->x == 1.5f && v->y == -2.0f ? "(1.5, -2)" : "(vector)");
}
const mr::ObjectVTable kVec2Table = {nullptr, nullptr, &Vec2Text};

ManagedString* MoneyText(ManagedObject* self, ManagedString* format, ManagedObject* provider)
{
    return mr::StringFromUtf8(("money:" + (format != nullptr ? mr::StringToUtf8(format) : std::string("null"))).c_str());
}
const System::IFormattableVTable kMoneyFormattable = {&MoneyText};

ManagedString* GrumpyText(ManagedObject* self)
{
    mr::RaiseNamed("System", "InvalidOperationException", "no text");
}
const mr::ObjectVTable kGrumpyTable = {nullptr, nullptr, &GrumpyText};

void RegisterTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Tests::Tag>();
    assembly.Add<Tests::Special>();
    assembly.Add<Tests::Animal>();
    assembly.Add<Tests::Dog>();
    assembly.Add<Tests::Collar>();
    assembly.Add<Tests::Bell>();
    assembly.Add<Tests::Vec2>();
    assembly.Add<Tests::Plain>();
    assembly.Add<Tests::Suit>();
    assembly.Add<Tests::Tiny>();
    assembly.Add<Tests::Money>();
    assembly.Add<Tests::Holder<mr::GenericParameter<0>>>();
    assembly.Add<Tests::Holder<ManagedObject*>>();
    assembly.Add<Tests::Holder<int32_t>>();
    assembly.Add<Tests::Grumpy>();
    assembly.Add<Tests::Handler>();
    assembly.Add<Tests::Other>();
}

void RegisterEngineStandIn(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Camera>();
}
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Tag)
{
    builder.Name("Tests", "Tag").Base<System::Attribute>().Attributes(kTypeAttrPublic);
    builder.Field("label", &Tests::Tag::label, kFieldAttrPublic);
    builder.Method(".ctor", &Tests::Tag::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Special)
{
    builder.Name("Tests", "Special").Base<Tests::Tag>().Attributes(kTypeAttrPublic);
    builder.Method(".ctor", &Tests::Tag::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Animal)
{
    using Tests::Animal;
    builder.Name("Tests", "Animal").Attributes(kTypeAttrPublic).VTable(&kAnimalTable);
    builder.ClassAttribute<Tests::Tag>("animal").ClassAttribute<Tests::Special>("rare");
    builder.Field("legs", &Animal::legs, kFieldAttrPublic).Field("secrets", &Animal::secrets);
    builder.Method(".ctor", &Animal::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Legs", &Animal::Legs).Attribute<Tests::Tag>("counted");
    builder.Method("Secret", &Animal::Secret, kMethodAttrPrivate);
    builder.Method("Overloaded", static_cast<int32_t (Animal::*)(int32_t)>(&Animal::Overloaded));
    builder.Method("Overloaded", static_cast<int32_t (Animal::*)(ManagedObject*)>(&Animal::Overloaded));
    builder.Method("Fail", &Animal::Fail);
    builder.Method("Count", &Animal::Count);
    builder.Virtual("Describe", &Tests::AnimalVTable::Describe);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Dog)
{
    builder.Name("Tests", "Dog").Base<Tests::Animal>().Attributes(kTypeAttrPublic).VTable(&kDogTable);
    builder.ClassAttribute<Tests::Tag>("dog");
    builder.Field("name", &Tests::Dog::name, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Collar)
{
    builder.Name("Tests", "Collar").NestedIn<Tests::Animal>().Attributes(kTypeAttrNestedPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Bell)
{
    builder.Name("Tests", "Bell").NestedIn<Tests::Collar>().Attributes(kTypeAttrNestedPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Vec2)
{
    builder.Name("Tests", "Vec2").Attributes(kTypeAttrPublic).VTable(&kVec2Table);
    builder.Field("x", &Tests::Vec2::x, kFieldAttrPublic).Field("y", &Tests::Vec2::y, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Plain)
{
    builder.Name("Tests", "Plain").Attributes(kTypeAttrPublic);
    builder.Field("a", &Tests::Plain::a, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Suit)
{
    builder.Name("Tests", "Suit").Attributes(kTypeAttrPublic);
    builder.Value("Hearts", Tests::Suit::Hearts).Value("Spades", Tests::Suit::Spades).Value("Minus", Tests::Suit::Minus);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Tiny)
{
    builder.Name("Tests", "Tiny").Attributes(kTypeAttrPublic).Value("One", Tests::Tiny::One);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Money)
{
    builder.Name("Tests", "Money").Attributes(kTypeAttrPublic).Implements<System::IFormattable>(&kMoneyFormattable);
    builder.Field("cents", &Tests::Money::cents);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Grumpy)
{
    builder.Name("Tests", "Grumpy").Attributes(kTypeAttrPublic).VTable(&kGrumpyTable);
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Handler)
{
    mr::DescribeDelegate(builder, "Tests", "Handler");
}

QUARN_DEFINE_MANAGED_TYPE(Tests::Other)
{
    mr::DescribeDelegate(builder, "Tests", "Other");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Camera)
{
    builder.Name("QuarnEngine", "Camera").Attributes(kTypeAttrPublic);
}

bool EnsureBaseLibForTests()
{
    static const bool ready = [] {
        if (!baselib::RegisterBaseLibrary())
            return false;
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"BaseLibTests"};
        if (!mr::RuntimeStart(folder.c_str(), folder.c_str(), 1, argv))
            return false;
        mr::RegisterAssembly("BaseLibTests.dll", &RegisterTestClasses);
        mr::RegisterAssembly("QuarnEngine.dll", &RegisterEngineStandIn);
        return mr::ImageLoad("BaseLibTests.dll") != nullptr && mr::ImageLoad("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// --- Tests ---

namespace
{
class BaseLib_Reflection : public BaseLibFixture
{
protected:
    static Type* T(ManagedClass* klass) { return baselib::TypeOf(klass); }
    template<class C>
    static Type* T() { return baselib::TypeOf(mr::ClassOf<C>()); }

    static Type* Named(const char* name) { return baselib::TypeGetType(mr::StringFromUtf8(name)); }

    static ManagedArrayOf<Type*>* Types(std::initializer_list<Type*> types)
    {
        auto* array = static_cast<ManagedArrayOf<Type*>*>(mr::ArrayNew(mr::ClassOf<Type>(), static_cast<int32_t>(types.size())));
        int32_t i = 0;
        for (Type* type : types)
            array->Data()[i++] = type;
        return array;
    }

    static ManagedArrayOf<ManagedObject*>* Objects(std::initializer_list<ManagedObject*> objects)
    {
        auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(objects.size())));
        int32_t i = 0;
        for (ManagedObject* object : objects)
            array->Data()[i++] = object;
        return array;
    }

    template<class V>
    static ManagedObject* Box(V value) { return mr::ValueBox(mr::ClassOf<V>(), &value); }

    static std::string Text(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }

    static MethodInfo* Method(Type* type, const char* name, int32_t flags, std::initializer_list<Type*> parameters)
    {
        return baselib::TypeGetMethod(type, mr::StringFromUtf8(name), flags, nullptr, Types(parameters), nullptr);
    }
};

constexpr int32_t kInstanceAnyAccess = 52;
}

TEST_F(BaseLib_Reflection, TypesAreFoundByQualifiedPlainAndNestedNames)
{
    const struct
    {
        const char* name;
        ManagedClass* expected;
    } cases[] = {
        {"System.Int32", mr::ClassOf<int32_t>()},
        {"System.String", mr::ClassOf<ManagedString>()},
        {"System.Collections.Generic.List`1", mr::ClassOf<System::Collections::Generic::List<mr::GenericParameter<0>>>()},
        // Without an assembly: the core library, then "QuarnEngine.dll".
        {"QuarnEngine.Camera", mr::ClassOf<QuarnEngine::Camera>()},
        {"QuarnEngine.Camera, QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", mr::ClassOf<QuarnEngine::Camera>()},
        {"  QuarnEngine.Camera ,QuarnEngine", mr::ClassOf<QuarnEngine::Camera>()},
        {"System.Reflection.MethodInfo, mscorlib", mr::ClassOf<MethodInfo>()},
        // Other assemblies only when named.
        {"Tests.Animal", nullptr},
        {"Tests.Animal, BaseLibTests", mr::ClassOf<Tests::Animal>()},
        {"Tests.Animal+Collar, BaseLibTests", mr::ClassOf<Tests::Collar>()},
        {"Tests.Animal+Collar+Bell, BaseLibTests, Version=0.0.0.0", mr::ClassOf<Tests::Bell>()},
        {"Tests.Collar, BaseLibTests", nullptr},          // a nested class only through its outer one
        {"Tests.Animal+Missing, BaseLibTests", nullptr},
        {"Tests.Animal, NoSuchAssembly", nullptr},
        {"QuarnEngine.Camera, mscorlib", nullptr},
        // Forms the reader does not take, and names of nothing.
        {"System.Int32[]", nullptr},
        {"System.Collections.Generic.List`1[[System.Int32]]", nullptr},
        {"System.Int32&", nullptr},
        {"T", nullptr},                                    // a generic parameter is no type by name
        {"", nullptr},
        {"System.", nullptr},
        {".Int32", nullptr},
        {"System..Int32", nullptr},
        {"System.Int32+", nullptr},
        {"System.Int32, ", nullptr},
        {"System.int32", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected != nullptr ? T(c.expected) : nullptr, Named(c.name)) << c.name;

    // Names from data: past 1,024 units nothing is looked at, even a real name.
    std::string padded(1030, ' ');
    padded.replace(0, 12, "System.Int32");
    EXPECT_EQ(nullptr, Named(padded.c_str()));
    std::string fits(1024, ' ');
    fits.replace(0, 12, "System.Int32");
    EXPECT_EQ(T<int32_t>(), Named(fits.c_str()));

    EXPECT_EQ("TypeLoadException: Could not load type 'Tests.Nothing'.",
              RaisedBy([] { baselib::TypeGetType(mr::StringFromUtf8("Tests.Nothing"), true); }));
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([] { baselib::TypeGetType(nullptr); }));
}

TEST_F(BaseLib_Reflection, NamesBasesAndTheTypeTests)
{
    EXPECT_EQ("Tests.Animal+Collar+Bell", Text(baselib::TypeGetFullName(T<Tests::Bell>())));
    EXPECT_EQ("Bell", Text(baselib::TypeGetName(T<Tests::Bell>())));
    EXPECT_EQ("Tests", Text(baselib::TypeGetNamespace(T<Tests::Bell>())));
    EXPECT_EQ("QuarnEngine.Camera, QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
              Text(baselib::TypeGetAssemblyQualifiedName(T<QuarnEngine::Camera>())));
    EXPECT_EQ("System.Int32[]", Text(baselib::TypeGetFullName(T(mr::ArrayClassOf(mr::ClassOf<int32_t>())))));
    EXPECT_EQ("Tests.Holder`1[[System.Int32, mscorlib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]",
              Text(baselib::TypeGetFullName(T<Tests::Holder<int32_t>>())));
    EXPECT_EQ("Tests.Holder`1[System.Int32]", Text(mr::ObjectToString(T<Tests::Holder<int32_t>>())));
    // Every full name reads back as its type (with the assembly when it is not the core library's).
    for (ManagedClass* klass : {mr::ClassOf<Tests::Bell>(), mr::ClassOf<Tests::Dog>(), mr::ClassOf<double>()})
        EXPECT_EQ(T(klass), Named(baselib::TypeNameOf(klass, baselib::TypeNameForm::kAssemblyQualified).c_str()));

    EXPECT_EQ(T<Tests::Animal>(), baselib::TypeGetBaseType(T<Tests::Dog>()));
    EXPECT_EQ(T<ManagedObject>(), baselib::TypeGetBaseType(T<Tests::Animal>()));
    EXPECT_EQ(nullptr, baselib::TypeGetBaseType(T<ManagedObject>()));
    EXPECT_EQ(nullptr, baselib::TypeGetBaseType(T<System::IFormattable>()));
    EXPECT_EQ(T<System::Enum>(), baselib::TypeGetBaseType(T<Tests::Suit>()));

    EXPECT_TRUE(baselib::TypeIsAssignableFrom(T<Tests::Animal>(), T<Tests::Dog>()));
    EXPECT_FALSE(baselib::TypeIsAssignableFrom(T<Tests::Dog>(), T<Tests::Animal>()));
    EXPECT_TRUE(baselib::TypeIsAssignableFrom(T<ManagedObject>(), T<int32_t>()));
    EXPECT_TRUE(baselib::TypeIsAssignableFrom(T<System::IFormattable>(), T<Tests::Money>()));
    EXPECT_TRUE(baselib::TypeIsAssignableFrom(T<System::IFormattable>(), T<double>()));
    EXPECT_FALSE(baselib::TypeIsAssignableFrom(T<int64_t>(), T<int32_t>()));
    EXPECT_FALSE(baselib::TypeIsAssignableFrom(T<Tests::Animal>(), nullptr));
    EXPECT_TRUE(baselib::TypeIsSubclassOf(T<Tests::Dog>(), T<Tests::Animal>()));
    EXPECT_FALSE(baselib::TypeIsSubclassOf(T<Tests::Dog>(), T<Tests::Dog>()));
}

TEST_F(BaseLib_Reflection, OnlyTheFourteenPrimitiveValueTypesArePrimitive)
{
    const char* primitives[] = {"Boolean", "Char", "SByte", "Byte", "Int16", "UInt16", "Int32",
                                "UInt32", "Int64", "UInt64", "IntPtr", "UIntPtr", "Single", "Double"};
    for (const char* name : primitives)
    {
        Type* type = Named((std::string("System.") + name).c_str());
        ASSERT_NE(nullptr, type) << name;
        EXPECT_TRUE(baselib::TypeIsPrimitive(type)) << name;
        EXPECT_TRUE(baselib::TypeIsValueType(type)) << name;
    }
    for (Type* type : {T<void>(), T<ManagedString>(), T<ManagedObject>(), T<System::ValueType>(), T<System::Enum>(), T<Tests::Suit>(),
                       T<Tests::Vec2>(), T<Tests::Animal>(), T<System::DateTime>(), T<mr::GenericParameter<0>>()})
        EXPECT_FALSE(baselib::TypeIsPrimitive(type)) << Text(baselib::TypeGetName(type));
}

TEST_F(BaseLib_Reflection, MethodsByNameFlagsAndExactParameterTypes)
{
    Type* animal = T<Tests::Animal>();
    Type* dog = T<Tests::Dog>();

    // A base class's private method is found on the base with flags 52
    // (instance, public and non-public), not from the derived class.
    MethodInfo* secret = Method(animal, "Secret", kInstanceAnyAccess, {T<int32_t>()});
    ASSERT_NE(nullptr, secret);
    EXPECT_TRUE(secret->get_IsPrivate().IsTrue());
    EXPECT_EQ(nullptr, Method(dog, "Secret", kInstanceAnyAccess, {T<int32_t>()}));
    EXPECT_EQ(nullptr, Method(animal, "Secret", 4 | 16, {T<int32_t>()}));          // public only
    EXPECT_EQ(nullptr, Method(animal, "Secret", kInstanceAnyAccess, {T<int64_t>()})); // no widening
    EXPECT_EQ(nullptr, Method(animal, "Secret", kInstanceAnyAccess, {}));
    EXPECT_EQ(nullptr, Method(animal, "secret", kInstanceAnyAccess, {T<int32_t>()}));
    EXPECT_NE(nullptr, Method(animal, "secret", kInstanceAnyAccess | 1, {T<int32_t>()})); // IgnoreCase

    // Inherited public methods are found from the derived class; overloads by their exact types.
    MethodInfo* legs = Method(dog, "Legs", kInstanceAnyAccess, {});
    ASSERT_NE(nullptr, legs);
    EXPECT_EQ(animal, legs->get_DeclaringType());
    MethodInfo* byNumber = Method(dog, "Overloaded", kInstanceAnyAccess, {T<int32_t>()});
    MethodInfo* byObject = Method(dog, "Overloaded", kInstanceAnyAccess, {T<ManagedObject>()});
    ASSERT_NE(nullptr, byNumber);
    ASSERT_NE(nullptr, byObject);
    EXPECT_FALSE(mr::ObjectEquals(byNumber, byObject));
    EXPECT_EQ(nullptr, Method(dog, "Overloaded", kInstanceAnyAccess, {T<ManagedString>()}));
    EXPECT_EQ(nullptr, Method(dog, "Legs", kInstanceAnyAccess | 2, {})); // DeclaredOnly
    // Statics need Static; inherited ones also FlattenHierarchy.
    EXPECT_EQ(nullptr, Method(animal, "Count", kInstanceAnyAccess, {T<int32_t>(), T<int32_t>()}));
    EXPECT_NE(nullptr, Method(animal, "Count", 8 | 16, {T<int32_t>(), T<int32_t>()}));
    EXPECT_EQ(nullptr, Method(dog, "Count", 8 | 16, {T<int32_t>(), T<int32_t>()}));
    EXPECT_NE(nullptr, Method(dog, "Count", 8 | 16 | 64, {T<int32_t>(), T<int32_t>()}));
    // The override is the derived class's own record.
    MethodInfo* describe = Method(dog, "Describe", kInstanceAnyAccess, {});
    ASSERT_NE(nullptr, describe);
    EXPECT_EQ(dog, describe->get_DeclaringType());

    // Equality by the method record, not by the object.
    EXPECT_NE(legs, Method(animal, "Legs", kInstanceAnyAccess, {}));
    EXPECT_TRUE(mr::ObjectEquals(legs, Method(animal, "Legs", kInstanceAnyAccess, {})));
    EXPECT_EQ(mr::ObjectGetHashCode(legs), mr::ObjectGetHashCode(Method(animal, "Legs", kInstanceAnyAccess, {})));
    EXPECT_EQ("Int32 Secret(Int32)", Text(mr::ObjectToString(secret)));
    EXPECT_EQ("Int32 Overloaded(System.Object)", Text(mr::ObjectToString(byObject)));

    // Parameters and result.
    ManagedArrayOf<System::Reflection::ParameterInfo*>* parameters = byObject->GetParameters();
    ASSERT_EQ(1, parameters->length);
    EXPECT_EQ(T<ManagedObject>(), parameters->Data()[0]->get_ParameterType());
    EXPECT_EQ(0, parameters->Data()[0]->get_Position());
    EXPECT_EQ(T<int32_t>(), byObject->get_ReturnType());
    EXPECT_EQ("Overloaded", Text(byObject->get_Name()));

    // By name alone: public only, and two of a name are ambiguous.
    EXPECT_NE(nullptr, baselib::TypeGetMethod(dog, mr::StringFromUtf8("Legs")));
    EXPECT_EQ(nullptr, baselib::TypeGetMethod(animal, mr::StringFromUtf8("Secret")));
    EXPECT_EQ("AmbiguousMatchException: Ambiguous match found.",
              RaisedBy([&] { baselib::TypeGetMethod(dog, mr::StringFromUtf8("Overloaded")); }));

    EXPECT_EQ("ArgumentNullException: ", RaisedBy([&] { baselib::TypeGetMethod(animal, nullptr, 52, nullptr, Types({}), nullptr); }));
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([&] { baselib::TypeGetMethod(animal, mr::StringFromUtf8("Legs"), 52, nullptr, nullptr, nullptr); }));
    EXPECT_EQ("ArgumentNullException: ", RaisedBy([&] { Method(animal, "Legs", 52, {nullptr}); }));
}

TEST_F(BaseLib_Reflection, InvokeCallsOverridesConvertsArgumentsAndLetsExceptionsThrough)
{
    Tests::Dog* dog = mr::New<Tests::Dog>();
    dog->legs = 4;

    MethodInfo* secret = Method(T<Tests::Animal>(), "Secret", kInstanceAnyAccess, {T<int32_t>()});
    ManagedObject* result = secret->Invoke(dog, Objects({Box<int32_t>(7)}));
    EXPECT_EQ(70, *static_cast<int32_t*>(mr::ObjectUnbox(result)));
    EXPECT_EQ(1, dog->secrets);
    // A narrower value widens as a call would.
    result = secret->Invoke(dog, Objects({Box<int16_t>(3)}));
    EXPECT_EQ(30, *static_cast<int32_t*>(mr::ObjectUnbox(result)));

    // Virtual methods run the target's override, even through the base's record.
    MethodInfo* describe = Method(T<Tests::Animal>(), "Describe", kInstanceAnyAccess, {});
    EXPECT_EQ("dog", Text(static_cast<ManagedString*>(describe->Invoke(dog, nullptr))));
    MethodInfo* text = Method(T<ManagedObject>(), "ToString", kInstanceAnyAccess, {});
    EXPECT_EQ("7", Text(static_cast<ManagedString*>(text->Invoke(Box<int32_t>(7), nullptr))));
    MethodInfo* count = Method(T<Tests::Animal>(), "Count", 8 | 16, {T<int32_t>(), T<int32_t>()});
    EXPECT_EQ(5, *static_cast<int32_t*>(mr::ObjectUnbox(count->Invoke(nullptr, Objects({Box<int32_t>(2), Box<int32_t>(3)})))));

    // An exception inside passes through as it was raised.
    MethodInfo* fail = Method(T<Tests::Animal>(), "Fail", kInstanceAnyAccess, {});
    EXPECT_EQ("InvalidOperationException: the animal refuses", RaisedBy([&] { fail->Invoke(dog, nullptr); }));

    // Calls the method cannot take.
    EXPECT_EQ("TargetParameterCountException: Parameter count mismatch.", RaisedBy([&] { secret->Invoke(dog, nullptr); }));
    EXPECT_EQ("TargetException: Non-static method requires a target.", RaisedBy([&] { secret->Invoke(nullptr, Objects({Box<int32_t>(1)})); }));
    EXPECT_EQ("TargetException: Object does not match target type.",
              RaisedBy([&] { secret->Invoke(mr::New<QuarnEngine::Camera>(), Objects({Box<int32_t>(1)})); }));
    EXPECT_EQ("ArgumentException: Object of type 'System.String' cannot be converted to type 'System.Int32'.",
              RaisedBy([&] { secret->Invoke(dog, Objects({mr::StringFromUtf8("7")})); }));
}

TEST_F(BaseLib_Reflection, ConstructorsAndClosedGenericsMadeAtRunTime)
{
    // A declared constructor with its exact parameter types.
    ConstructorInfo* withLegs = baselib::TypeGetConstructor(T<Tests::Animal>(), Types({T<int32_t>()}));
    ASSERT_NE(nullptr, withLegs);
    auto* made = static_cast<Tests::Animal*>(withLegs->Invoke(Objects({Box<int32_t>(6)})));
    EXPECT_EQ(mr::ClassOf<Tests::Animal>(), made->klass);
    EXPECT_EQ(6, made->legs);
    // A class that declares constructors has no implicit parameterless one;
    // one that declares none has.
    EXPECT_EQ(nullptr, baselib::TypeGetConstructor(T<Tests::Animal>(), Types({})));
    ConstructorInfo* implicit = baselib::TypeGetConstructor(T<QuarnEngine::Camera>(), Types({}));
    ASSERT_NE(nullptr, implicit);
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Camera>(), implicit->Invoke(nullptr)->klass);
    EXPECT_EQ(nullptr, baselib::TypeGetConstructor(T<QuarnEngine::Camera>(), Types({T<int32_t>()})));

    // The generic definition, closed over a reference type at run time (the
    // shared implementation) and over a registered value type.
    Type* definition = Named("Tests.Holder`1, BaseLibTests");
    ASSERT_NE(nullptr, definition);
    EXPECT_TRUE(baselib::TypeIsGenericTypeDefinition(definition));
    Type* ofDogs = baselib::TypeMakeGenericType(definition, Types({T<Tests::Dog>()}));
    ASSERT_NE(nullptr, ofDogs);
    EXPECT_EQ(ofDogs, baselib::TypeMakeGenericType(definition, Types({T<Tests::Dog>()})));
    EXPECT_EQ("Tests.Holder`1[Tests.Dog]", Text(mr::ObjectToString(ofDogs)));
    ConstructorInfo* holdDog = baselib::TypeGetConstructor(ofDogs, Types({T<Tests::Dog>()}));
    ASSERT_NE(nullptr, holdDog);
    EXPECT_EQ(nullptr, baselib::TypeGetConstructor(ofDogs, Types({T<Tests::Animal>()})));
    Tests::Dog* dog = mr::New<Tests::Dog>();
    auto* holder = static_cast<Tests::Holder<ManagedObject*>*>(holdDog->Invoke(Objects({dog})));
    EXPECT_EQ(baselib::TypeGetClass(ofDogs), holder->klass);
    EXPECT_EQ(dog, holder->value);
    EXPECT_EQ("ArgumentException: Object of type 'Tests.Animal' cannot be converted to type 'Tests.Dog'.",
              RaisedBy([&] { holdDog->Invoke(Objects({mr::New<Tests::Animal>()})); }));
    EXPECT_EQ(T<Tests::Holder<int32_t>>(), baselib::TypeMakeGenericType(definition, Types({T<int32_t>()})));

    EXPECT_EQ("NotSupportedException: The generic instance of Tests.Holder`1 over these type arguments was not compiled ahead of time.",
              RaisedBy([&] { baselib::TypeMakeGenericType(definition, Types({T<double>()})); }));
    EXPECT_EQ("ArgumentException: The number of generic arguments provided doesn't equal the arity of the generic type definition.",
              RaisedBy([&] { baselib::TypeMakeGenericType(definition, Types({T<Tests::Dog>(), T<Tests::Dog>()})); }));
    EXPECT_NE("", RaisedBy([&] { baselib::TypeMakeGenericType(T<Tests::Dog>(), Types({T<int32_t>()})); }));
}

TEST_F(BaseLib_Reflection, DelegatesForMethodsAndTheirBindingMismatches)
{
    Tests::Dog* dog = mr::New<Tests::Dog>();
    MethodInfo* secret = Method(T<Tests::Animal>(), "Secret", kInstanceAnyAccess, {T<int32_t>()});
    System::Delegate* d = baselib::DelegateCreateDelegate(T<Tests::Handler>(), dog, secret);
    EXPECT_EQ(50, static_cast<Tests::Handler*>(d)->Invoke(5));
    EXPECT_EQ(dog, baselib::DelegateGetTarget(d));
    EXPECT_TRUE(mr::ObjectEquals(secret, baselib::DelegateGetMethod(d)));

    MethodInfo* count = Method(T<Tests::Animal>(), "Count", 8 | 16, {T<int32_t>(), T<int32_t>()});
    MethodInfo* legs = Method(T<Tests::Animal>(), "Legs", kInstanceAnyAccess, {});
    const struct
    {
        Type* type;
        ManagedObject* target;
        MethodInfo* method;
        const char* raised;
    } refused[] = {
        {T<Tests::Handler>(), nullptr, count, "ArgumentException: method arguments are incompatible"},
        {T<Tests::Handler>(), dog, legs, "ArgumentException: method arguments are incompatible"},
        {T<Tests::Other>(), dog, secret, "ArgumentException: method arguments are incompatible"},
        {T<Tests::Handler>(), mr::New<QuarnEngine::Camera>(), secret, "ArgumentException: Error binding to target method."},
        {T<Tests::Handler>(), nullptr, secret, "ArgumentException: Delegate to an instance method cannot have null 'this'."},
        {T<Tests::Animal>(), dog, secret, "ArgumentException: Type must derive from Delegate."},
        {nullptr, dog, secret, "ArgumentNullException: "},
        {T<Tests::Handler>(), dog, nullptr, "ArgumentNullException: "},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.raised, RaisedBy([&] { baselib::DelegateCreateDelegate(r.type, r.target, r.method); }));
}

TEST_F(BaseLib_Reflection, CustomAttributesTypedByTheirClass)
{
    ManagedArray* tags = baselib::TypeGetCustomAttributes(T<Tests::Dog>(), T<Tests::Tag>(), true);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<Tests::Tag>()), tags->klass);
    ASSERT_EQ(3, tags->length);
    EXPECT_EQ("dog", Text(static_cast<Tests::Tag*>(mr::ArrayGetReference(tags, 0))->label));
    EXPECT_EQ("animal", Text(static_cast<Tests::Tag*>(mr::ArrayGetReference(tags, 1))->label));
    EXPECT_EQ(mr::ClassOf<Tests::Special>(), mr::ArrayGetReference(tags, 2)->klass);
    EXPECT_EQ(1, baselib::TypeGetCustomAttributes(T<Tests::Dog>(), T<Tests::Tag>(), false)->length);
    ManagedArray* special = baselib::TypeGetCustomAttributes(T<Tests::Dog>(), T<Tests::Special>(), true);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<Tests::Special>()), special->klass);
    EXPECT_EQ(1, special->length);
    EXPECT_EQ(0, baselib::TypeGetCustomAttributes(T<QuarnEngine::Camera>(), T<System::Attribute>(), true)->length);
    ManagedArray* onMethod = Method(T<Tests::Animal>(), "Legs", kInstanceAnyAccess, {})->GetCustomAttributes(T<Tests::Tag>(), Bool{1});
    ASSERT_EQ(1, onMethod->length);
    EXPECT_EQ("counted", Text(static_cast<Tests::Tag*>(mr::ArrayGetReference(onMethod, 0))->label));
    EXPECT_EQ("ArgumentException: Type passed in must be derived from System.Attribute or System.Attribute itself.",
              RaisedBy([&] { baselib::TypeGetCustomAttributes(T<Tests::Dog>(), T<Tests::Dog>(), true); }));

    // The obsolete attribute the base library adds, made through its constructors.
    auto* obsolete = static_cast<System::ObsoleteAttribute*>(mr::ObjectNewConstructed(mr::ClassOf<System::ObsoleteAttribute>()));
    obsolete->ConstructWithError(mr::StringFromUtf8("use the other"), Bool{1});
    EXPECT_EQ("use the other", Text(obsolete->get_Message()));
    EXPECT_TRUE(obsolete->get_IsError().IsTrue());
    EXPECT_EQ(T<System::Runtime::InteropServices::MarshalDirectiveException>(),
              Named("System.Runtime.InteropServices.MarshalDirectiveException"));
    EXPECT_TRUE(baselib::TypeIsSubclassOf(T<System::Runtime::InteropServices::MarshalDirectiveException>(), T<System::SystemException>()));
}

TEST_F(BaseLib_Reflection, TheCoreLibraryTypeAndDelegateMethodsAreRegisteredForReflection)
{
    // Reached by name like any method: Type.GetMethod through reflection itself.
    MethodInfo* getMethod = Method(T<Type>(), "GetMethod", kInstanceAnyAccess,
                                   {T<ManagedString>(), T<System::Reflection::BindingFlags>(), T<ManagedObject>(),
                                    T(mr::ArrayClassOf(mr::ClassOf<Type>())), T<ManagedArray>()});
    ASSERT_NE(nullptr, getMethod);
    System::Reflection::BindingFlags flags = static_cast<System::Reflection::BindingFlags>(kInstanceAnyAccess);
    ManagedObject* found = getMethod->Invoke(T<Tests::Animal>(), Objects({mr::StringFromUtf8("Legs"), Box(flags), nullptr, Types({}), nullptr}));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("Int32 Legs()", Text(mr::ObjectToString(found)));
    MethodInfo* format = Method(T<ManagedString>(), "Format", 8 | 16, {T<ManagedString>(), T<ManagedObject>()});
    ASSERT_NE(nullptr, format);
    EXPECT_EQ("<7>", Text(static_cast<ManagedString*>(format->Invoke(nullptr, Objects({mr::StringFromUtf8("<{0}>"), Box<int32_t>(7)})))));
    EXPECT_EQ("BindingFlags", Text(baselib::TypeGetName(Named("System.Reflection.BindingFlags"))));
}
