// The one registration form of managed classes. A managed class is a C++
// struct (reference classes derive from ManagedObject, value types are plain
// structs, enums are C++ enums); its metadata is described once, beside it:
//
//   // Header, after the struct:
//   QUARN_DECLARE_MANAGED_TYPE(System::ArgumentException);
//   // Source file:
//   QUARN_DEFINE_MANAGED_TYPE(System::ArgumentException)
//   {
//       builder.Name("System", "ArgumentException").Base<System::SystemException>();
//       builder.Field("_paramName", &System::ArgumentException::paramName);
//   }
//
// and each assembly lists its classes in one registration function, bases
// and field types in any order:
//
//   void RegisterGameAssembly(mr::AssemblyBuilder& assembly)
//   {
//       assembly.Add<Player>();
//       assembly.Add<Weapon>();
//   }
//   mr::RegisterAssembly("Game.dll", &RegisterGameAssembly);
//
// Methods, virtual methods through a per-class function table, interfaces,
// custom attributes, nesting, generics and static constructors are described
// in the same place:
//
//   builder.Name("Tests", "Dog").Base<Animal>().VTable(&kDogVTable);
//   builder.Virtual("Speak", &AnimalVTable::Speak);          // slot of the base's table
//   builder.Method("Fetch", &Dog::Fetch).Attribute<Tests::Trick>("fetch");
//   builder.Implements<System::IDisposable>(&kDogDisposable);
//   builder.StaticConstructor(&Dog::InitStatics);
//
// The runtime runs the registration function when the assembly's image is
// first loaded and turns the descriptions into class records: sizes come from
// sizeof, field offsets from member pointers, field types from the C++ field
// types (see TypeRef). Nothing is read from files, and nothing registers from
// static constructors, so the linker cannot drop a class silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedInvoker.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"

namespace mr
{
// Specialised for every registered C++ type by QUARN_DECLARE_MANAGED_TYPE:
// holds the class record once the assembly is loaded and the description.
template<class T>
struct ManagedTypeInfo;

class ClassBuilder;
template<class T> class ClassBuilderOf;
class AssemblyBuilder;

// The class record of a registered C++ type; null until its assembly is loaded.
template<class T>
inline ManagedClass* ClassOf() { return ManagedTypeInfo<T>::klass; }

// A field's type, read off its C++ declaration. Classes are named by the
// slot of their C++ type and resolved once every registration has run.
struct TypeRef
{
    uint8_t kind;
    ManagedClass* const* classSlot; // null for arrays: their class follows from the element
    const TypeRef* element;         // arrays only
    uint8_t byRef = 0;              // ref and out parameters
};

// The N-th type parameter of an open generic definition: List<GenericParameter<0>>
// describes "List`1" itself.
template<int N>
struct GenericParameter
{
    uint64_t opaque;
};

// Generic managed classes are C++ templates that say so:
//   template<class T> struct List : ManagedObject { static constexpr bool kManagedGenericInstance = true; ... };
template<class T>
concept GenericManagedClass = requires { T::kManagedGenericInstance; };

namespace detail
{
template<class T> struct IsArrayOf : std::false_type {};
template<class E> struct IsArrayOf<ManagedArrayOf<E>> : std::true_type { typedef E Element; };

template<class T>
constexpr uint8_t PrimitiveKindOf()
{
    if constexpr (std::is_same_v<T, Bool>) return kManagedTypeBoolean;
    else if constexpr (std::is_same_v<T, char16_t>) return kManagedTypeChar;
    else if constexpr (std::is_same_v<T, int8_t>) return kManagedTypeI1;
    else if constexpr (std::is_same_v<T, uint8_t>) return kManagedTypeU1;
    else if constexpr (std::is_same_v<T, int16_t>) return kManagedTypeI2;
    else if constexpr (std::is_same_v<T, uint16_t>) return kManagedTypeU2;
    else if constexpr (std::is_same_v<T, int32_t>) return kManagedTypeI4;
    else if constexpr (std::is_same_v<T, uint32_t>) return kManagedTypeU4;
    else if constexpr (std::is_same_v<T, int64_t>) return kManagedTypeI8;
    else if constexpr (std::is_same_v<T, uint64_t>) return kManagedTypeU8;
    else if constexpr (std::is_same_v<T, float>) return kManagedTypeR4;
    else if constexpr (std::is_same_v<T, double>) return kManagedTypeR8;
    else if constexpr (std::is_same_v<T, void*>) return kManagedTypeI;
    else return kManagedTypeEnd;
}

template<class T>
constexpr TypeRef MakeTypeRef();

template<class T> struct IsGenericParameter : std::false_type {};
template<int N> struct IsGenericParameter<GenericParameter<N>> : std::true_type {};
}

template<class T>
inline constexpr TypeRef kTypeRef = detail::MakeTypeRef<T>();

namespace detail
{
template<class T>
constexpr TypeRef MakeTypeRef()
{
    if constexpr (std::is_void_v<T>)
        return TypeRef{kManagedTypeVoid, &ManagedTypeInfo<T>::klass, nullptr};
    else if constexpr (IsGenericParameter<T>::value)
        return TypeRef{kManagedTypeVar, &ManagedTypeInfo<T>::klass, nullptr};
    else if constexpr (GenericManagedClass<T>)
    {
        static_assert(!std::is_base_of_v<ManagedObject, T>, "reference classes are held by pointer");
        return TypeRef{kManagedTypeGenericInst, &ManagedTypeInfo<T>::klass, nullptr};
    }
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
    {
        typedef std::remove_cv_t<std::remove_pointer_t<T>> U;
        if constexpr (GenericManagedClass<U>)
            return TypeRef{kManagedTypeGenericInst, &ManagedTypeInfo<U>::klass, nullptr};
        else if constexpr (std::is_same_v<U, ManagedString>)
            return TypeRef{kManagedTypeString, &ManagedTypeInfo<U>::klass, nullptr};
        else if constexpr (std::is_same_v<U, ManagedObject>)
            return TypeRef{kManagedTypeObject, &ManagedTypeInfo<U>::klass, nullptr};
        else if constexpr (IsArrayOf<U>::value)
            return TypeRef{kManagedTypeSZArray, nullptr, &kTypeRef<typename IsArrayOf<U>::Element>};
        else
            return TypeRef{kManagedTypeClass, &ManagedTypeInfo<U>::klass, nullptr};
    }
    else if constexpr (PrimitiveKindOf<T>() != kManagedTypeEnd)
        return TypeRef{PrimitiveKindOf<T>(), &ManagedTypeInfo<T>::klass, nullptr};
    else
    {
        static_assert(std::is_class_v<T> || std::is_enum_v<T>,
                      "a managed field is a primitive, Bool, char16_t, void*, a registered value type or enum, or a pointer to a managed class");
        static_assert(!std::is_base_of_v<ManagedObject, T>, "reference classes are held by pointer");
        return TypeRef{kManagedTypeValueType, &ManagedTypeInfo<T>::klass, nullptr};
    }
}

// Byte offset of a member, taken from a member pointer so that fields of
// classes with bases need no offsetof. No object is made or read.
template<class C, class F>
inline uint32_t MemberOffset(F C::*member)
{
    alignas(C) static unsigned char storage[sizeof(C)];
    const C* object = reinterpret_cast<const C*>(storage);
    return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

// Parameters: a const reference passes a value by address (the runtime's
// convention anyway); a non-const reference or a pointer to a reference slot
// is a by-reference parameter.
template<class A>
constexpr TypeRef MakeParameterTypeRef()
{
    if constexpr (std::is_lvalue_reference_v<A>)
    {
        typedef std::remove_reference_t<A> U;
        if constexpr (std::is_const_v<U>)
            return kTypeRef<std::remove_cv_t<U>>;
        else
        {
            TypeRef type = kTypeRef<U>;
            type.byRef = 1;
            return type;
        }
    }
    else if constexpr (kIsReferenceSlot<A>)
    {
        TypeRef type = kTypeRef<std::remove_pointer_t<A>>;
        type.byRef = 1;
        return type;
    }
    else
        return kTypeRef<A>;
}

template<class A>
inline constexpr TypeRef kParameterTypeRef = MakeParameterTypeRef<A>();
template<class... A>
inline constexpr const TypeRef* kParameterTypeRefs[sizeof...(A) + 1] = {&kParameterTypeRef<A>..., nullptr};

template<class Fn> struct SignatureOf;
template<class C, class R, class... A> struct SignatureOf<R (C::*)(A...)>
{
    static constexpr const TypeRef* const* kParameters = kParameterTypeRefs<A...>;
    static constexpr uint16_t kCount = sizeof...(A);
    typedef R Result;
};
template<class C, class R, class... A> struct SignatureOf<R (C::*)(A...) const> : SignatureOf<R (C::*)(A...)> {};
template<class R, class... A> struct SignatureOf<R (*)(A...)>
{
    static constexpr const TypeRef* const* kParameters = kParameterTypeRefs<A...>;
    static constexpr uint16_t kCount = sizeof...(A);
    typedef R Result;
};
// Function-table entries: the object comes first and is no parameter.
template<class Fn> struct SelfSignatureOf;
template<class R, class S, class... A> struct SelfSignatureOf<R (*)(S*, A...)>
{
    static constexpr const TypeRef* const* kParameters = kParameterTypeRefs<A...>;
    static constexpr uint16_t kCount = sizeof...(A);
    typedef R Result;
};
}

// One constant argument of a custom attribute's constructor.
struct AttributeArgument
{
    uint8_t kind; // kManagedTypeString, Boolean, I4, I8, R4, R8, Class (a type), Object (null)
    int64_t integer;
    double real;
    const char* text;
    ManagedClass* const* typeSlot;
};

// A type argument of an attribute: Attribute<RequireComponent>(mr::TypeOf<Rigidbody>()).
template<class T>
struct TypeOf
{
};

enum { kMaxAttributeArguments = 4 };

struct AttributeDefinition
{
    ManagedClass* const* classSlot;
    AttributeArgument arguments[kMaxAttributeArguments];
    uint8_t argumentCount;
    AttributeDefinition* next;
};

namespace detail
{
inline AttributeArgument MakeAttributeArgument(const char* text) { return AttributeArgument{kManagedTypeString, 0, 0.0, text, nullptr}; }
inline AttributeArgument MakeAttributeArgument(std::nullptr_t) { return AttributeArgument{kManagedTypeObject, 0, 0.0, nullptr, nullptr}; }
inline AttributeArgument MakeAttributeArgument(bool value) { return AttributeArgument{kManagedTypeBoolean, value ? 1 : 0, 0.0, nullptr, nullptr}; }
inline AttributeArgument MakeAttributeArgument(int32_t value) { return AttributeArgument{kManagedTypeI4, value, 0.0, nullptr, nullptr}; }
inline AttributeArgument MakeAttributeArgument(int64_t value) { return AttributeArgument{kManagedTypeI8, value, 0.0, nullptr, nullptr}; }
inline AttributeArgument MakeAttributeArgument(float value) { return AttributeArgument{kManagedTypeR4, 0, value, nullptr, nullptr}; }
inline AttributeArgument MakeAttributeArgument(double value) { return AttributeArgument{kManagedTypeR8, 0, value, nullptr, nullptr}; }
template<class T>
inline AttributeArgument MakeAttributeArgument(TypeOf<T>) { return AttributeArgument{kManagedTypeClass, 0, 0.0, nullptr, &ManagedTypeInfo<T>::klass}; }
template<class E>
    requires std::is_enum_v<E>
inline AttributeArgument MakeAttributeArgument(E value) { return MakeAttributeArgument(static_cast<int32_t>(value)); }
}

struct FieldDefinition
{
    const char* name;
    const TypeRef* type;
    uint32_t offset; // in the instance (header included) or in the value; in the statics block for static fields
    uint32_t attributes;
    AttributeDefinition* customAttributes;
    int64_t constant; // literal fields: the value (an enum's member)
};

struct MethodDefinition
{
    const char* name;
    const TypeRef* returnType;
    const TypeRef* const* parameterTypes;
    uint16_t parameterCount;
    uint8_t genericState;
    uint32_t attributes;
    int32_t slot; // function-table slot of a virtual method, else -1
    ManagedInvoker invoker;
    alignas(8) unsigned char function[16];
    const void* entryPoint;
    AttributeDefinition* customAttributes;
};

enum MemberKind : uint8_t
{
    kMemberNone = 0,
    kMemberField = 1,
    kMemberMethod = 2,
};

enum ClassShape : uint8_t
{
    kClassShapeReference = 0,
    kClassShapeValue = 1,
    kClassShapeEnum = 2,
};

// What a registration says about one class. Kept for the life of the process:
// later metadata (field and method records, reflection) is built from it.
struct ClassDefinition
{
    ManagedClass** slot;
    ManagedImage* image;
    const char* nameSpace;
    const char* name;
    ManagedClass* const* baseSlot;
    ManagedClass* const* underlyingSlot; // enums
    uint32_t typeAttributes;
    uint32_t cppSize;
    uint8_t shape;
    uint8_t primitiveKind;
    bool isInterface;
    bool hasBase;

    FieldDefinition* fields;
    uint32_t fieldCount;
    uint32_t fieldCapacity;

    ManagedClass* const** interfaceSlots;
    uint32_t interfaceCount;
    uint32_t interfaceCapacity;

    ManagedObjectFunction constructor;
    ManagedObjectFunction finalizer;
    uint32_t staticSize;

    MethodDefinition* methods;
    uint32_t methodCount;
    uint32_t methodCapacity;

    // Parallel to interfaceSlots: the class's table for each interface (null
    // for interfaces without methods).
    const void** interfaceTables;
    const void* vtable;
    uint32_t vtableSize;

    ManagedClass* const* nestingSlot;
    // Generic definitions list their parameters, instances their arguments.
    const TypeRef* const* genericArguments;
    uint32_t genericArgumentCount;
    ManagedClass* const* genericDefinitionSlot;
    bool isGenericDefinition;

    ManagedStaticFunction staticConstructor;
    // Delegate classes: the trampoline that calls a part through a method record.
    void* delegateTrampoline;
    AttributeDefinition* customAttributes;
    // What Attribute() applies to.
    uint8_t lastMemberKind;
    bool failed;
};

// Untyped part of the builder; the description of a class T goes through
// ClassBuilderOf<T>, which checks bases and fields against T.
class ClassBuilder
{
public:
    explicit ClassBuilder(ClassDefinition& definition) : m_Definition(definition) {}

    ClassBuilder& Name(const char* nameSpace, const char* name);
    ClassBuilder& Attributes(uint32_t typeAttributes);
    // An interface: never instantiated; classes name it with Implements.
    ClassBuilder& Interface();
    ClassBuilder& Constructor(ManagedObjectFunction constructor);
    ClassBuilder& Finalizer(ManagedObjectFunction finalizer);
    // The core library's primitive classes name their element-type code.
    ClassBuilder& Primitive(ManagedTypeKind kind);
    // Runs once, before the first instance is made or the statics are first used.
    ClassBuilder& StaticConstructor(ManagedStaticFunction staticConstructor);
    // Modifiers of the method declared last.
    ClassBuilder& GenericMethodDefinition();
    ClassBuilder& GenericMethodInstance();
    ClassBuilder& DelegateTrampoline(void* trampoline)
    {
        m_Definition.delegateTrampoline = trampoline;
        return *this;
    }

    ClassDefinition& Definition() { return m_Definition; }

protected:
    ClassBuilder& SetBase(ManagedClass* const* slot);
    ClassBuilder& AddInterface(ManagedClass* const* slot, const void* table = nullptr);
    ClassBuilder& AddField(const char* name, const TypeRef* type, uint32_t offset, uint32_t attributes, int64_t constant = 0);
    ClassBuilder& SetStaticSize(uint32_t size);
    MethodDefinition& AddMethod(const char* name, const TypeRef* returnType, const TypeRef* const* parameterTypes,
                                uint16_t parameterCount, uint32_t attributes, int32_t slot, ManagedInvoker invoker,
                                const void* function, size_t functionSize, const void* entryPoint);
    ClassBuilder& SetVTable(const void* table, uint32_t size);
    ClassBuilder& SetNesting(ManagedClass* const* slot);
    ClassBuilder& SetGeneric(bool isDefinition, ManagedClass* const* definitionSlot, const TypeRef* const* arguments, uint32_t count);
    // To the member declared last (or, with toClass, to the class).
    ClassBuilder& AddAttribute(bool toClass, ManagedClass* const* classSlot, const AttributeArgument* arguments, uint32_t count);
    void Refuse(const char* reason);

    ClassDefinition& m_Definition;
};

template<class T>
class ClassBuilderOf : public ClassBuilder
{
public:
    explicit ClassBuilderOf(ClassDefinition& definition) : ClassBuilder(definition) {}

    ClassBuilderOf& Name(const char* nameSpace, const char* name) { ClassBuilder::Name(nameSpace, name); return *this; }
    ClassBuilderOf& Attributes(uint32_t typeAttributes) { ClassBuilder::Attributes(typeAttributes); return *this; }
    ClassBuilderOf& Interface() { ClassBuilder::Interface(); return *this; }
    ClassBuilderOf& Constructor(ManagedObjectFunction constructor) { ClassBuilder::Constructor(constructor); return *this; }
    ClassBuilderOf& Finalizer(ManagedObjectFunction finalizer) { ClassBuilder::Finalizer(finalizer); return *this; }
    ClassBuilderOf& Primitive(ManagedTypeKind kind) { ClassBuilder::Primitive(kind); return *this; }

    // Reference classes without a Base derive from System.Object, value
    // types from System.ValueType, enums from System.Enum.
    template<class B>
    ClassBuilderOf& Base()
    {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "the managed base is a C++ base of the struct");
        SetBase(&ManagedTypeInfo<B>::klass);
        return *this;
    }

    template<class I>
    ClassBuilderOf& Implements()
    {
        AddInterface(&ManagedTypeInfo<I>::klass);
        return *this;
    }
    // An interface with methods: the class's table of the interface's
    // function-table type (each entry takes the object first).
    template<class I, class VT>
    ClassBuilderOf& Implements(const VT* table)
    {
        AddInterface(&ManagedTypeInfo<I>::klass, table);
        return *this;
    }

    // The class's function table, a struct that extends its base's table
    // struct, and so, at its root, mr::ObjectVTable. Empty entries take the
    // base's function; the class record points to the runtime's filled copy.
    // A table given to a class that already has one (an extension of a class,
    // AssemblyBuilder::Extend) fills the entries it sets over the first.
    template<class VT>
    ClassBuilderOf& VTable(const VT* table)
    {
        static_assert(std::is_base_of_v<ObjectVTable, VT>, "a class's function table extends mr::ObjectVTable");
        static_assert(std::is_trivially_copyable_v<VT> && sizeof(VT) % sizeof(void*) == 0, "a function table holds function pointers only");
        SetVTable(table, sizeof(VT));
        return *this;
    }

    // An instance method (member function) or a static one (free function).
    template<class Fn>
    ClassBuilderOf& Method(const char* name, Fn function, uint32_t attributes = kMethodAttrPublic)
    {
        typedef detail::SignatureOf<Fn> Signature;
        typedef detail::InvokerOf<Fn> Invoker;
        if constexpr (!Invoker::kStatic)
            static_assert(std::is_base_of_v<typename Invoker::Self, T>, "a method of the class or of a C++ base it stands for");
        else
            attributes |= kMethodAttrStatic;
        AddMethod(name, &kReturnType<typename Signature::Result>, Signature::kParameters, Signature::kCount,
                  attributes | kMethodAttrHideBySig, -1, &Invoker::Invoke, &function, sizeof(function), detail::EntryPointOf(function));
        return *this;
    }

    // An instance method written as a free function whose first parameter is
    // the object (for a value type, a pointer to its data): for classes whose
    // C++ struct belongs to a lower layer (the core library's String).
    template<class R, class S, class... A>
    ClassBuilderOf& InstanceMethod(const char* name, R (*function)(S*, A...), uint32_t attributes = kMethodAttrPublic)
    {
        static_assert(std::is_same_v<std::remove_cv_t<S>, T> || std::is_base_of_v<std::remove_cv_t<S>, T>,
                      "the first parameter is the class's own struct");
        typedef R (*Fn)(S*, A...);
        typedef detail::SelfSignatureOf<Fn> Signature;
        AddMethod(name, &kReturnType<typename Signature::Result>, Signature::kParameters, Signature::kCount,
                  (attributes & ~uint32_t(kMethodAttrStatic)) | kMethodAttrHideBySig, -1, &detail::SelfInvokerOf<Fn>::Invoke, &function,
                  sizeof(function), reinterpret_cast<const void*>(function));
        return *this;
    }

    // A virtual method: its slot in the function table, named by the entry
    // of the table struct that declares it. Declared again in a derived class
    // it is that class's override; its function comes from the class's table.
    template<class VT, class Fn>
    ClassBuilderOf& Virtual(const char* name, Fn VT::*slot, uint32_t attributes = kMethodAttrPublic)
    {
        static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>, "a table entry is a function pointer");
        typedef detail::SelfSignatureOf<Fn> Signature;
        const uint32_t offset = detail::MemberOffset(slot);
        AddMethod(name, &kReturnType<typename Signature::Result>, Signature::kParameters, Signature::kCount,
                  attributes | kMethodAttrVirtual | kMethodAttrHideBySig, static_cast<int32_t>(offset / sizeof(void*)),
                  &detail::SelfInvokerOf<Fn>::Invoke, nullptr, 0, nullptr);
        return *this;
    }

    ClassBuilderOf& StaticConstructor(ManagedStaticFunction function) { ClassBuilder::StaticConstructor(function); return *this; }
    ClassBuilderOf& GenericMethodDefinition() { ClassBuilder::GenericMethodDefinition(); return *this; }
    ClassBuilderOf& GenericMethodInstance() { ClassBuilder::GenericMethodInstance(); return *this; }

    // A class declared inside Outer ("Outer/Inner").
    template<class Outer>
    ClassBuilderOf& NestedIn()
    {
        SetNesting(&ManagedTypeInfo<Outer>::klass);
        return *this;
    }

    // An open generic class: T is the C++ template over GenericParameter<N>.
    template<class... Parameters>
    ClassBuilderOf& GenericDefinition()
    {
        static_assert((detail::IsGenericParameter<Parameters>::value && ...), "a definition lists its parameters");
        SetGeneric(true, nullptr, kParameterList<Parameters...>, sizeof...(Parameters));
        return *this;
    }
    // A closed instance of the definition Definition with these arguments.
    template<class Definition, class... Arguments>
    ClassBuilderOf& GenericInstanceOf()
    {
        SetGeneric(false, &ManagedTypeInfo<Definition>::klass, kParameterList<Arguments...>, sizeof...(Arguments));
        return *this;
    }

    // A custom attribute of the member declared last (field or method),
    // made by the attribute class's constructor with these constant
    // arguments (strings, integers, floats, Bool-like bools, TypeOf<T>()).
    template<class A, class... Arguments>
    ClassBuilderOf& Attribute(Arguments... arguments)
    {
        static_assert(sizeof...(Arguments) <= kMaxAttributeArguments, "at most four attribute arguments");
        const AttributeArgument list[sizeof...(Arguments) + 1] = {detail::MakeAttributeArgument(arguments)..., AttributeArgument{}};
        AddAttribute(false, &ManagedTypeInfo<A>::klass, list, sizeof...(Arguments));
        return *this;
    }
    template<class A, class... Arguments>
    ClassBuilderOf& ClassAttribute(Arguments... arguments)
    {
        static_assert(sizeof...(Arguments) <= kMaxAttributeArguments, "at most four attribute arguments");
        const AttributeArgument list[sizeof...(Arguments) + 1] = {detail::MakeAttributeArgument(arguments)..., AttributeArgument{}};
        AddAttribute(true, &ManagedTypeInfo<A>::klass, list, sizeof...(Arguments));
        return *this;
    }

    // A constant (literal) field: listed, no storage.
    template<class F>
    ClassBuilderOf& LiteralField(const char* name, uint32_t attributes = kFieldAttrPrivate)
    {
        AddField(name, &kTypeRef<F>, 0, attributes | kFieldAttrStatic | kFieldAttrLiteral);
        return *this;
    }

    // A member of an enum: a public constant of the enum's own type.
    template<class E>
        requires std::is_enum_v<E> && std::is_same_v<E, T>
    ClassBuilderOf& Value(const char* name, E value)
    {
        AddField(name, &kTypeRef<T>, 0, kFieldAttrPublic | kFieldAttrStatic | kFieldAttrLiteral, static_cast<int64_t>(value));
        return *this;
    }

    // A field the class itself declares.
    template<class C, class F>
    ClassBuilderOf& Field(const char* name, F C::*member, uint32_t attributes = kFieldAttrPrivate)
    {
        static_assert(std::is_same_v<C, T>, "a class describes the fields it declares itself");
        AddField(name, &kTypeRef<F>, detail::MemberOffset(member), attributes & ~uint32_t(kFieldAttrStatic));
        return *this;
    }

    // Static fields: the members of one statics struct S per class, kept in
    // a block the collector scans (ClassStatics<S>() reaches it).
    template<class S>
    ClassBuilderOf& Statics()
    {
        SetStaticSize(sizeof(S));
        return *this;
    }
    template<class S, class F>
    ClassBuilderOf& StaticField(const char* name, F S::*member, uint32_t attributes = kFieldAttrPrivate)
    {
        AddField(name, &kTypeRef<F>, detail::MemberOffset(member), attributes | kFieldAttrStatic);
        return *this;
    }

private:
    template<class R>
    static constexpr TypeRef kReturnType = detail::MakeParameterTypeRef<R>();
    template<class... A>
    static constexpr const TypeRef* kParameterList[sizeof...(A) + 1] = {&kTypeRef<A>..., nullptr};
};

class AssemblyBuilder
{
public:
    explicit AssemblyBuilder(ManagedImage* image) : m_Image(image), m_Failed(false) {}

    template<class T>
    void Add()
    {
        ClassDefinition* definition = NewDefinition(&ManagedTypeInfo<T>::klass, CppSize<T>(), ShapeOf<T>(), UnderlyingSlot<T>());
        if (definition == nullptr)
            return;
        ClassBuilderOf<T> builder(*definition);
        ManagedTypeInfo<T>::Describe(builder);
    }

    // Adds to the description of a class this registration run has already
    // added (a lower layer's class that an extension of the assembly gives
    // more methods or table entries, AddCoreLibraryExtension). A class the
    // run has not added fails the load.
    template<class T>
    ClassBuilderOf<T> Extend()
    {
        return ClassBuilderOf<T>(*FindDefinition(&ManagedTypeInfo<T>::klass));
    }

    ManagedImage* Image() const { return m_Image; }
    bool Failed() const { return m_Failed; }

private:
    template<class T>
    static constexpr uint32_t CppSize()
    {
        if constexpr (std::is_void_v<T>) return 0;
        else return sizeof(T);
    }
    template<class T>
    static constexpr uint8_t ShapeOf()
    {
        if constexpr (std::is_base_of_v<ManagedObject, T>) return kClassShapeReference;
        else if constexpr (std::is_enum_v<T>) return kClassShapeEnum;
        else return kClassShapeValue;
    }
    template<class T>
    static ManagedClass* const* UnderlyingSlot()
    {
        if constexpr (std::is_enum_v<T>) return &ManagedTypeInfo<std::underlying_type_t<T>>::klass;
        else return nullptr;
    }

    ClassDefinition* NewDefinition(ManagedClass** slot, uint32_t cppSize, uint8_t shape, ManagedClass* const* underlyingSlot);
    ClassDefinition* FindDefinition(ManagedClass** slot);

    ManagedImage* m_Image;
    bool m_Failed;
};

typedef void (*AssemblyRegistrationFunction)(AssemblyBuilder& assembly);

// Makes an assembly loadable by file name ("QuarnEngine.dll"); its classes
// are built when its image is first loaded. Registering a name again
// replaces the function unless the image is already loaded.
void RegisterAssembly(const char* fileName, AssemblyRegistrationFunction registerClasses);

// Classes of a layer above the runtime that belong to the core library
// "mscorlib.dll" (the base class library): the function runs at the end of
// the core library's registration, so it may add classes and Extend the
// core ones. Install before the runtime starts (the core library loads with
// it); false, with nothing installed, once it is loaded. Installing the same
// function again changes nothing.
bool AddCoreLibraryExtension(AssemblyRegistrationFunction registerClasses);

// The statics block of a registered class, typed. The first use runs the
// class's static constructor.
template<class S>
inline S& ClassStatics(ManagedClass* klass)
{
    ClassEnsureInitialized(klass);
    return *static_cast<S*>(klass->staticData);
}
template<class T, class S>
inline S& StaticsOf() { return ClassStatics<S>(ManagedTypeInfo<T>::klass); }
}

#define QUARN_DECLARE_MANAGED_TYPE(T)                                                 \
    template<>                                                                        \
    struct mr::ManagedTypeInfo<T>                                                     \
    {                                                                                 \
        static ManagedClass* klass;                                                   \
        static void Describe(mr::ClassBuilderOf<T>& builder);                         \
    }

#define QUARN_DEFINE_MANAGED_TYPE(T)                                                  \
    ManagedClass* mr::ManagedTypeInfo<T>::klass = nullptr;                            \
    void mr::ManagedTypeInfo<T>::Describe(mr::ClassBuilderOf<T>& builder)

// The core library's classes that C++ types stand for directly.
QUARN_DECLARE_MANAGED_TYPE(ManagedObject);
QUARN_DECLARE_MANAGED_TYPE(ManagedString);
QUARN_DECLARE_MANAGED_TYPE(ManagedArray);
QUARN_DECLARE_MANAGED_TYPE(void);
QUARN_DECLARE_MANAGED_TYPE(Bool);
QUARN_DECLARE_MANAGED_TYPE(char16_t);
QUARN_DECLARE_MANAGED_TYPE(int8_t);
QUARN_DECLARE_MANAGED_TYPE(uint8_t);
QUARN_DECLARE_MANAGED_TYPE(int16_t);
QUARN_DECLARE_MANAGED_TYPE(uint16_t);
QUARN_DECLARE_MANAGED_TYPE(int32_t);
QUARN_DECLARE_MANAGED_TYPE(uint32_t);
QUARN_DECLARE_MANAGED_TYPE(int64_t);
QUARN_DECLARE_MANAGED_TYPE(uint64_t);
QUARN_DECLARE_MANAGED_TYPE(float);
QUARN_DECLARE_MANAGED_TYPE(double);
QUARN_DECLARE_MANAGED_TYPE(void*);
QUARN_DECLARE_MANAGED_TYPE(mr::GenericParameter<0>);
QUARN_DECLARE_MANAGED_TYPE(mr::GenericParameter<1>);

namespace mr
{
// Allocation and class tests of compiled managed code, typed.
ManagedObject* ObjectNew(ManagedClass* klass);
ManagedObject* CastChecked(ManagedObject* object, const ManagedClass* klass);
ManagedObject* IsInstance(ManagedObject* object, const ManagedClass* klass);

template<class T>
inline T* New() { return static_cast<T*>(ObjectNew(ClassOf<T>())); }
template<class T>
inline T* Cast(ManagedObject* object) { return static_cast<T*>(CastChecked(object, ClassOf<T>())); }
template<class T>
inline T* As(ManagedObject* object) { return static_cast<T*>(IsInstance(object, ClassOf<T>())); }
}
