// Classes the base class library adds to the core library "mscorlib.dll"
// (BaseLib.h registers them): the formatting interface, the fourteenth
// primitive type, reflection's member records and a few exceptions and
// attributes the engine and games name.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"

namespace System
{
// Values that format themselves with a format text. The core library's
// numbers and enums implement it; so may any class.
struct IFormattable : ManagedObject {};
struct IFormattableVTable
{
    ManagedString* (*ToString)(ManagedObject* self, ManagedString* format, ManagedObject* formatProvider);
};

// The unsigned pointer-sized integer.
struct UIntPtr
{
    uintptr_t value;
};

struct TypeLoadException : SystemException
{
    ManagedString* className;
};

// Marks a member that should no longer be used; the message says why.
struct ObsoleteAttribute : Attribute
{
    ManagedString* message;
    Bool error;

    void Construct(ManagedString* text) { message = text; }
    void ConstructWithError(ManagedString* text, Bool isError)
    {
        message = text;
        error = isError;
    }
    ManagedString* get_Message() const { return message; }
    Bool get_IsError() const { return error; }
};

namespace Runtime::InteropServices
{
struct MarshalDirectiveException : SystemException {};
}

namespace Reflection
{
enum class BindingFlags : int32_t
{
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
};

struct AmbiguousMatchException : SystemException {};

struct MemberInfo : ManagedObject {};

// A method or constructor: its record. Two of them are equal when they
// stand for the same record.
struct ParameterInfo;
struct MethodBase : MemberInfo
{
    void* method; // the ManagedMethod; null for a class's implicit parameterless constructor
    void* declaringClass;

    // What every method and constructor answers (".ctor" for an implicit
    // constructor, which has no parameters).
    ManagedString* get_Name();
    Type* get_DeclaringType();
    ManagedArrayOf<ParameterInfo*>* GetParameters();
};
struct MethodInfo;

struct MethodInfo : MethodBase
{
    ManagedString* get_Name();
    Type* get_DeclaringType();
    Type* get_ReturnType();
    ManagedArrayOf<ParameterInfo*>* GetParameters();
    Bool get_IsStatic();
    Bool get_IsPublic();
    Bool get_IsPrivate();
    Bool get_IsVirtual();
    Bool get_IsAbstract();
    // Calls the method (its override in obj's class for a virtual one) with
    // the arguments converted to the parameter types; by-reference
    // arguments are written back into the array. An exception raised inside
    // passes through unchanged.
    ManagedObject* Invoke(ManagedObject* obj, ManagedArrayOf<ManagedObject*>* parameters);
    ManagedArray* GetCustomAttributes(Type* attributeType, Bool inherit);
};

struct ConstructorInfo : MethodBase
{
    Type* get_DeclaringType();
    ManagedArrayOf<ParameterInfo*>* GetParameters();
    // A new instance, made by the class's parameterless construction and
    // then this constructor with the converted arguments.
    ManagedObject* Invoke(ManagedArrayOf<ManagedObject*>* parameters);
};

struct ParameterInfo : ManagedObject
{
    Type* parameterType;
    int32_t position;
    MemberInfo* member;

    Type* get_ParameterType() const { return parameterType; }
    int32_t get_Position() const { return position; }
    MemberInfo* get_Member() const { return member; }
};
}
}

QUARN_DECLARE_MANAGED_TYPE(System::IFormattable);
QUARN_DECLARE_MANAGED_TYPE(System::UIntPtr);
QUARN_DECLARE_MANAGED_TYPE(System::TypeLoadException);
QUARN_DECLARE_MANAGED_TYPE(System::ObsoleteAttribute);
QUARN_DECLARE_MANAGED_TYPE(System::Runtime::InteropServices::MarshalDirectiveException);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::BindingFlags);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::AmbiguousMatchException);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::MemberInfo);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::MethodBase);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::MethodInfo);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::ConstructorInfo);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::ParameterInfo);
