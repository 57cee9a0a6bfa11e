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
};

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
}

template<class T>
inline constexpr TypeRef kTypeRef = detail::MakeTypeRef<T>();

namespace detail
{
template<class T>
constexpr TypeRef MakeTypeRef()
{
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
    {
        typedef std::remove_cv_t<std::remove_pointer_t<T>> U;
        if constexpr (std::is_same_v<U, ManagedString>)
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
}

struct FieldDefinition
{
    const char* name;
    const TypeRef* type;
    uint32_t offset; // in the instance (header included) or in the value; in the statics block for static fields
    uint32_t attributes;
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

    ClassDefinition& Definition() { return m_Definition; }

protected:
    ClassBuilder& SetBase(ManagedClass* const* slot);
    ClassBuilder& AddInterface(ManagedClass* const* slot);
    ClassBuilder& AddField(const char* name, const TypeRef* type, uint32_t offset, uint32_t attributes);
    ClassBuilder& SetStaticSize(uint32_t size);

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

    ManagedImage* m_Image;
    bool m_Failed;
};

typedef void (*AssemblyRegistrationFunction)(AssemblyBuilder& assembly);

// Makes an assembly loadable by file name ("QuarnEngine.dll"); its classes
// are built when its image is first loaded. Registering a name again
// replaces the function unless the image is already loaded.
void RegisterAssembly(const char* fileName, AssemblyRegistrationFunction registerClasses);

// The statics block of a registered class, typed.
template<class S>
inline S& ClassStatics(ManagedClass* klass) { return *static_cast<S*>(klass->staticData); }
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
