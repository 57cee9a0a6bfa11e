// Reflection records of the managed runtime: fields, methods, nested classes,
// custom attributes, type records and type objects, generic instances. They
// are made with their class from its registration (ManagedClassBuilder.h) and
// live as long as the process. Every enumeration is in declaration order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedClass.h"

struct ManagedMethod;
struct ManagedField;

namespace mr
{
struct AttributeDefinition;
}

// Method attribute word, as the managed metadata defines it.
enum ManagedMethodAttributes : uint32_t
{
    kMethodAttrAccessMask = 0x7,
    kMethodAttrPrivate = 0x1,
    kMethodAttrFamily = 0x4,
    kMethodAttrPublic = 0x6,
    kMethodAttrStatic = 0x10,
    kMethodAttrFinal = 0x20,
    kMethodAttrVirtual = 0x40,
    kMethodAttrHideBySig = 0x80,
    kMethodAttrNewSlot = 0x100,
    kMethodAttrAbstract = 0x400,
    kMethodAttrSpecialName = 0x800,
};

enum ManagedMethodGenericState : uint8_t
{
    kMethodNotGeneric = 0,
    // An open generic method: listed, never found by the searches, never invoked.
    kMethodGenericDefinition = 1,
    kMethodGenericInstance = 2,
};

// Filter flags of ClassFindMethodFiltered.
enum ManagedMethodFilter : int
{
    kMethodFilterRejectStatic = 1,
    kMethodFilterRejectInstance = 2,
    kMethodFilterRejectParameters = 4,
    // Search only the class itself, not its bases.
    kMethodFilterThisClassOnly = 8,
};

// Calls the C++ function behind a method record. Arguments follow the
// runtime's convention: a value parameter is a pointer to its value, a
// reference parameter is the reference itself, a by-reference parameter is a
// pointer to the storage. The result comes boxed (null for void).
typedef ManagedObject* (*ManagedInvoker)(const ManagedMethod* method, void* target, void* const* arguments);

struct ManagedField
{
    const char* name;
    const ManagedType* type;
    ManagedClass* parent;
    // In an instance, header included (value types: in their boxed form);
    // static fields: in the class's statics block.
    uint32_t offset;
    uint32_t attributes;
    const mr::AttributeDefinition* customAttributes;
    // Literal fields (an enum's members): the value.
    int64_t constant;
};

struct ManagedMethod
{
    const char* name;
    ManagedClass* klass;
    const ManagedType* returnType;
    const ManagedType* const* parameterTypes;
    uint16_t parameterCount;
    uint8_t genericState;
    // The name was copied for this record (an interface implementation's
    // private name) and is freed with it.
    uint8_t ownsName;
    uint32_t attributes;
    // Function-table slot of a virtual method (the interface's table for an
    // interface method); -1 for other methods.
    int32_t slot;
    ManagedInvoker invoker;
    // The C++ function the invoker calls (a function or member-function
    // pointer, as the invoker's signature expects).
    alignas(8) unsigned char function[16];
    // Its code address; null for an abstract method.
    const void* entryPoint;
    const mr::AttributeDefinition* customAttributes;
};

namespace mr
{
// Fields the class itself declares, then lookups that include the bases.
int ClassGetFieldCount(const ManagedClass* klass);
ManagedField* ClassGetFieldAt(const ManagedClass* klass, int index);
// First match from the class up through its bases; null when none.
ManagedField* ClassGetFieldByName(const ManagedClass* klass, const char* name);

int ClassGetMethodCount(const ManagedClass* klass);
ManagedMethod* ClassGetMethodAt(const ManagedClass* klass, int index);

int ClassGetNestedClassCount(const ManagedClass* klass);
// Null past the last.
ManagedClass* ClassGetNestedClass(const ManagedClass* klass, int index);

// The first method of that name (exact, case-sensitive) whose parameter
// count matches (-1 = any), skipping open generic methods, filtered by the
// ManagedMethodFilter flags; searched in the class and then in each base,
// unless kMethodFilterThisClassOnly. Null when none passes.
ManagedMethod* ClassFindMethodFiltered(const ManagedClass* klass, const char* name, int parameterCount, int filterFlags);
inline ManagedMethod* ClassFindMethod(const ManagedClass* klass, const char* name, int parameterCount)
{
    return ClassFindMethodFiltered(klass, name, parameterCount, 0);
}

inline bool FieldIsPublic(uint32_t fieldAttributes) { return (fieldAttributes & 0xf) == kFieldAttrPublic; }
inline bool MethodIsInstance(const ManagedMethod* method) { return (method->attributes & kMethodAttrStatic) == 0; }
// Null past the last parameter.
const ManagedType* MethodGetParameterType(const ManagedMethod* method, int index);

// Type records.
inline const ManagedType* ClassGetType(const ManagedClass* klass) { return &klass->byvalType; }
// The class a type record stands for (an array type's array class).
ManagedClass* ClassFromType(const ManagedType* type);
// The class a type record names; for an array type, its element class.
ManagedClass* TypeGetElementClass(const ManagedType* type);
inline int TypeGetKind(const ManagedType* type) { return type->kind; }
// A new text of the type's full name ("System.Int32[]",
// "System.Collections.Generic.List`1<Tests.Item>", a "&" after a
// by-reference type); freed with MetadataFree.
char* TypeGetName(const ManagedType* type);
void MetadataFree(void* block);
// The underlying type of an enum; null for a class that is its own element class.
const ManagedType* EnumGetUnderlyingType(const ManagedClass* klass);

// The managed type object standing for the class (System.RuntimeType), one
// per class, made on first request; both null-safe.
ManagedObject* ClassGetTypeObject(ManagedClass* klass);
ManagedClass* TypeObjectGetClass(const ManagedObject* typeObject);

// Custom attributes. An attribute matches a class when its class is that
// class, derives from it or (for an interface) implements it.
bool ClassHasAttribute(const ManagedClass* klass, const ManagedClass* attributeClass);
bool FieldHasAttribute(const ManagedField* field, const ManagedClass* attributeClass);
bool MethodHasAttribute(const ManagedMethod* method, const ManagedClass* attributeClass);
// New attribute instances, made by their constructors from the registered
// arguments, in declaration order; an array whose element class is the
// attribute class (System.Attribute for null, which takes every attribute).
// Class attributes of the bases follow with inherit. Constructor exceptions
// are raised.
ManagedArray* ClassGetCustomAttributes(ManagedClass* klass, ManagedClass* attributeClass, bool inherit);
ManagedArray* FieldGetCustomAttributes(const ManagedField* field, ManagedClass* attributeClass);
ManagedArray* MethodGetCustomAttributes(const ManagedMethod* method, ManagedClass* attributeClass);

// Generic classes.
// True for "List`1" of the core library, its definition and its instances.
bool ClassIsGenericList(const ManagedClass* klass);
// The element-array field of a generic list class: the second field the
// runtime lists (the first is the default-capacity constant). Null for
// other classes.
ManagedField* GenericListItemsField(const ManagedClass* klass);
// The closed instance of a generic definition: a registered one, or, when
// every argument is a reference class, one made on request that shares the
// implementation of a registered instance over reference types. Null when
// neither exists.
ManagedClass* ClassInflateGeneric(ManagedClass* definition, ManagedClass* const* arguments, int argumentCount);

// The class of that namespace and simple name: the core library first, then
// every loaded image in load order. Null when absent.
ManagedClass* ClassFromName(const char* nameSpace, const char* name);
ManagedImage* ClassGetImage(const ManagedClass* klass);
}
