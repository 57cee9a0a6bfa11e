// Reflection by name over the runtime's class records: System.Type's
// queries, method and constructor lookup by exact parameter types, calls
// through MethodInfo and ConstructorInfo (BaseLibClasses.h), delegates made
// for a method, and custom attributes typed by their class.
//
// A Type is the runtime's type object of a class (one per class, so types
// compare by identity). Lookups never load an assembly or run a static
// constructor; calls run the code they name, and an exception raised inside
// it passes through unchanged.
#pragma once

#include <cstdint>

#include "Kits/BaseLib/BaseLibClasses.h"

namespace baselib
{
// The type of that name (TypeNames.h: "Namespace.Name", "Outer+Inner", an
// optional assembly part), or null; with throwOnError a name that is not
// found raises TypeLoadException. A null name raises ArgumentNullException.
System::Type* TypeGetType(ManagedString* name, bool throwOnError = false);
System::Type* TypeOf(ManagedClass* klass);
// The class a type stands for; a null type raises NullReferenceException.
ManagedClass* TypeGetClass(System::Type* type);

ManagedString* TypeGetFullName(System::Type* type);
ManagedString* TypeGetName(System::Type* type);
ManagedString* TypeGetNamespace(System::Type* type);
ManagedString* TypeGetAssemblyQualifiedName(System::Type* type);
// Null for System.Object and for interfaces.
System::Type* TypeGetBaseType(System::Type* type);
// True for the fourteen primitive value types only: Boolean, Char, SByte,
// Byte, Int16, UInt16, Int32, UInt32, Int64, UInt64, IntPtr, UIntPtr,
// Single, Double.
bool TypeIsPrimitive(System::Type* type);
bool TypeIsValueType(System::Type* type);
bool TypeIsEnum(System::Type* type);
bool TypeIsInterface(System::Type* type);
bool TypeIsGenericTypeDefinition(System::Type* type);
// May a value of other be stored where self is expected? False for null.
bool TypeIsAssignableFrom(System::Type* self, System::Type* other);
bool TypeIsSubclassOf(System::Type* self, System::Type* other);
// The closed instance of a generic definition. Instances over reference
// types share one implementation; one over a value type must have been
// registered (else NotSupportedException).
System::Type* TypeMakeGenericType(System::Type* self, ManagedArrayOf<System::Type*>* typeArguments);

// The public instance constructor with exactly these parameter types (an
// empty array: the parameterless one), or null.
System::Reflection::ConstructorInfo* TypeGetConstructor(System::Type* self, ManagedArrayOf<System::Type*>* types);
// The method of that name whose parameter types are exactly these, chosen
// by the binding flags (Instance, Static, Public, NonPublic, DeclaredOnly,
// IgnoreCase, FlattenHierarchy), searched in the class and then its bases
// (where private methods are not seen). Binder and modifiers must be null.
System::Reflection::MethodInfo* TypeGetMethod(System::Type* self, ManagedString* name, int32_t bindingFlags, ManagedObject* binder,
                                              ManagedArrayOf<System::Type*>* types, ManagedArray* modifiers);
// The public method of that name, instance or static; two of that name
// raise AmbiguousMatchException.
System::Reflection::MethodInfo* TypeGetMethod(System::Type* self, ManagedString* name);
// The class's attributes of that class (and its subclasses), with those of
// its bases when inherit is set, in an array of that attribute class.
ManagedArray* TypeGetCustomAttributes(System::Type* self, System::Type* attributeType, bool inherit);

// Record wrappers for native callers.
System::Reflection::MethodInfo* MethodInfoFor(ManagedMethod* method);
ManagedMethod* MethodInfoGetMethod(const System::Reflection::MethodBase* info);

// Delegate.CreateDelegate (type, target, method): a delegate of that class
// calling the method on the target. A method whose signature does not fit
// the delegate, or a target of a class that has no such method, raises
// ArgumentException.
System::Delegate* DelegateCreateDelegate(System::Type* type, ManagedObject* target, System::Reflection::MethodInfo* method);
// The method the delegate calls (its last part's); null for a delegate made
// from a C++ function without a registered method.
System::Reflection::MethodInfo* DelegateGetMethod(System::Delegate* d);
ManagedObject* DelegateGetTarget(System::Delegate* d);
}
