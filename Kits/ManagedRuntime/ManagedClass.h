// Class records of the managed runtime and the queries on them. A class record
// is made once, from the registration of its C++ struct (ManagedClassBuilder.h)
// or, for arrays, on first request, and lives as long as the process. Records
// sit in memory the collector scans, so a record may hold managed references
// (its type object, its static data) without a handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
struct ClassDefinition;
}
struct ManagedClassMembers;

// Element-type codes of the managed type system.
enum ManagedTypeKind : uint8_t
{
    kManagedTypeEnd = 0x00,
    kManagedTypeVoid = 0x01,
    kManagedTypeBoolean = 0x02,
    kManagedTypeChar = 0x03,
    kManagedTypeI1 = 0x04,
    kManagedTypeU1 = 0x05,
    kManagedTypeI2 = 0x06,
    kManagedTypeU2 = 0x07,
    kManagedTypeI4 = 0x08,
    kManagedTypeU4 = 0x09,
    kManagedTypeI8 = 0x0a,
    kManagedTypeU8 = 0x0b,
    kManagedTypeR4 = 0x0c,
    kManagedTypeR8 = 0x0d,
    kManagedTypeString = 0x0e,
    kManagedTypePtr = 0x0f,
    kManagedTypeByRef = 0x10,
    kManagedTypeValueType = 0x11,
    kManagedTypeClass = 0x12,
    kManagedTypeVar = 0x13,
    kManagedTypeArray = 0x14,
    kManagedTypeGenericInst = 0x15,
    kManagedTypeTypedByRef = 0x16,
    kManagedTypeI = 0x18,
    kManagedTypeU = 0x19,
    kManagedTypeFnPtr = 0x1b,
    kManagedTypeObject = 0x1c,
    kManagedTypeSZArray = 0x1d,
    kManagedTypeMVar = 0x1e,
};

// Type attribute word, as the managed metadata defines it.
enum ManagedTypeAttributes : uint32_t
{
    kTypeAttrVisibilityMask = 0x7,
    kTypeAttrNotPublic = 0x0,
    kTypeAttrPublic = 0x1,
    kTypeAttrNestedPublic = 0x2,
    // Fields laid out in declaration order (value types always are): the
    // class has marshalling operations (ManagedMarshal.h).
    kTypeAttrSequentialLayout = 0x8,
    kTypeAttrInterface = 0x20,
    kTypeAttrAbstract = 0x80,
    kTypeAttrSealed = 0x100,
    kTypeAttrSerializable = 0x2000,
    kTypeAttrBeforeFieldInit = 0x100000,
};

// Field attribute word: access in the low three bits, then the flags.
enum ManagedFieldAttributes : uint32_t
{
    kFieldAttrAccessMask = 0x7,
    kFieldAttrPrivate = 0x1,
    kFieldAttrFamily = 0x4,
    kFieldAttrPublic = 0x6,
    kFieldAttrStatic = 0x10,
    kFieldAttrInitOnly = 0x20,
    kFieldAttrLiteral = 0x40,
    kFieldAttrNotSerialized = 0x80,
};

// The runtime's own facts about a class.
enum ManagedClassFlags : uint32_t
{
    kClassValueType = 0x1,
    kClassEnum = 0x2,
    kClassArray = 0x4,
    kClassString = 0x8,
    // Instances hold no managed reference: allocated where the collector
    // does not look.
    kClassPointerFree = 0x10,
    kClassPrimitive = 0x20,
    kClassGenericDefinition = 0x40,
    kClassGenericInstance = 0x80,
    kClassCoreRoot = 0x100,
    // Stands for a parameter of a generic class (T of List`1).
    kClassGenericParameter = 0x200,
    // Declared inside another class: found through that class, not by name.
    kClassNested = 0x400,
};

// States of a class's static constructor.
enum ManagedClassInitState : int32_t
{
    kClassInitNotRun = 0,
    kClassInitRunning = 1,
    kClassInitDone = 2,
    kClassInitFailed = 3,
};

// A type record: a kind and the class it names (the element class for an
// array kind is reached through the class).
struct ManagedType
{
    ManagedClass* klass;
    uint8_t kind;
    uint8_t byRef;
};

typedef void (*ManagedObjectFunction)(ManagedObject* self);
typedef void (*ManagedStaticFunction)();

struct ManagedClass
{
    const char* name;
    const char* nameSpace;
    ManagedImage* image;
    ManagedClass* parent;
    // Arrays: the element class; enums: the underlying primitive class;
    // every other class: itself.
    ManagedClass* elementClass;

    // supertypes[0] is the root, supertypes[depth] the class itself.
    ManagedClass** supertypes;
    ManagedClass** interfaces;
    uint32_t interfaceCount;
    uint16_t depth;
    uint8_t rank;

    uint32_t typeAttributes;
    uint32_t flags;

    // Bytes of an instance, header included (for a value type: of its boxed form).
    uint32_t instanceSize;
    // Bytes one value of the class occupies as a field or array element;
    // -1 for kinds without a storage size.
    int32_t valueSize;
    // Array classes: the size of one element.
    int32_t arrayElementSize;

    // Byte offsets (header included, boxed form for value types) of every
    // instance field holding a managed reference, inherited ones first.
    const uint32_t* referenceOffsets;
    uint32_t referenceCount;

    // Static fields live in one block per class, in scanned memory.
    void* staticData;
    uint32_t staticSize;
    uint32_t staticReferenceCount;
    const uint32_t* staticReferenceOffsets;

    ManagedType byvalType;

    // The parameterless constructor; null runs nothing.
    ManagedObjectFunction constructor;
    // Run on the finalizer thread once the object is unreachable.
    ManagedObjectFunction finalizer;

    // The rank-1 array class of this class, made on first request.
    ManagedClass* arrayClass;
    // Further array classes (other ranks) of this element class.
    ManagedClass* nextRankArrayClass;

    // The registration this record was made from (fields, and what later
    // metadata builds on); null for array classes.
    const mr::ClassDefinition* definition;
    // The typed function table of virtual methods; null without one.
    const void* vtable;
    // The managed type object standing for the class, made on first request.
    ManagedObject* typeObject;

    // The by-reference form of byvalType (ref and out parameters).
    ManagedType byrefType;
    // Bytes of the function table; the table is the runtime's copy, with
    // the slots a class leaves empty taken from its base.
    uint32_t vtableSize;
    // Parallel to interfaces: the function table of each implemented interface.
    const void* const* interfaceTables;

    // Fields, methods, nested classes and custom attributes (ManagedMetadata.h).
    ManagedClassMembers* members;
    // The class this one is declared in; null at the top level.
    ManagedClass* nestingClass;
    // Generic instances: the open definition and the type arguments.
    ManagedClass* genericDefinition;
    ManagedClass** genericArguments;
    uint32_t genericArgumentCount;

    // The static constructor runs once, before the first instance or the
    // first use of the statics (ClassEnsureInitialized).
    ManagedStaticFunction staticConstructor;
    int32_t initState;
    // Exception of a failed static constructor, raised again on every later use.
    ManagedObject* initException;
};

namespace mr
{
// Images: one per assembly, named by file name ("mscorlib.dll").
ManagedImage* CoreLibraryImage();
// The loaded image of that name; a name without ".dll" or ".exe" is also
// tried with each ending. Loads a registered assembly on first request.
ManagedImage* ImageLoad(const char* name);
// Only images already loaded.
ManagedImage* ImageFind(const char* name);
const char* ImageGetName(const ManagedImage* image);
// Classes of the image in registration order.
int ImageGetClassCount(const ManagedImage* image);
ManagedClass* ImageGetClass(const ManagedImage* image, int index);
ManagedClass* ImageFindClass(const ManagedImage* image, const char* nameSpace, const char* name);

// The class of an object: its first word.
inline ManagedClass* ObjectGetClass(const ManagedObject* object) { return object->klass; }

bool ClassIsValueType(const ManagedClass* klass);
bool ClassIsEnum(const ManagedClass* klass);
bool ClassIsInterface(const ManagedClass* klass);
bool ClassIsAbstract(const ManagedClass* klass);
bool ClassIsArray(const ManagedClass* klass);
// Generic classes: an open definition ("List`1"), a closed instance
// (List<Foo>); the class of a generic parameter counts as an interface.
bool ClassIsGenericDefinition(const ManagedClass* klass);
bool ClassIsGenericInstance(const ManagedClass* klass);
// A reference to the other class is either the class itself or one of its bases.
bool ClassDerivesFrom(const ManagedClass* klass, const ManagedClass* other);
// DerivesFrom, or implements the interface; every class counts as a subclass
// of the root object class.
bool ClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other);
// May a reference to an object of class source be stored where target is
// expected (array covariance included)?
bool ClassIsAssignableFrom(const ManagedClass* target, const ManagedClass* source);
int32_t ClassElementSize(const ManagedClass* klass);

// The array class of an element class and rank (1-32), made on first request.
ManagedClass* ArrayClassOf(ManagedClass* elementClass, int rank = 1);

// Full name: "Namespace.Name", or the name alone without a namespace;
// nested classes as "Namespace.Outer/Inner".
// Writes at most capacity bytes, terminated; returns the full length.
size_t ClassGetFullName(const ManagedClass* klass, char* out, size_t capacity);

// Runs the static constructor once, on first use. A constructor that raised
// leaves the class unusable: every later use raises
// System.TypeInitializationException again.
void ClassRunStaticConstructor(ManagedClass* klass);
inline void ClassEnsureInitialized(ManagedClass* klass)
{
    if (__atomic_load_n(&klass->initState, __ATOMIC_ACQUIRE) != kClassInitDone)
        ClassRunStaticConstructor(klass);
}
}
