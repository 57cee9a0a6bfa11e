/*
 * Describes the core library's classes to the managed runtime. Each definition block fills a
 * builder with the managed name, base, attributes and members of one C++ type, and
 * RegisterCoreLibraryClasses at the end adds those types to the assembly, so a new class needs
 * both a description and an entry in that list. The strings are the names managed lookups see, and
 * they often differ from the C++ members they are bound to. A struct that derives straight from
 * ManagedObject gets no Base call, while deeper ones repeat their C++ parent there.
 */
#include "Kits/ManagedRuntime/CoreLibrary.h"

#include "Kits/ManagedRuntime/CoreEventArgs.h"

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedGenericParameters.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedObjectMethodsPrivate.h"

// The root class. Its three virtuals name members of ObjectVTable, and kObjectTable holds the
// functions behind them. ValueType, Enum, String and the primitives hand in other tables, so these
// methods can behave differently for them under the same names.
QUARN_DEFINE_MANAGED_TYPE(ManagedObject)
{
    builder.Name("System", "Object").Attributes(kTypeAttrPublic | kTypeAttrSerializable).VTable(&mr::kObjectTable);
    // A virtual is given as a pointer to a table member, not as a function, so one declaration
    // serves whatever function a class's table holds in that slot.
    builder.Virtual("Equals", &mr::ObjectVTable::Equals);
    builder.Virtual("GetHashCode", &mr::ObjectVTable::GetHashCode);
    builder.Virtual("ToString", &mr::ObjectVTable::ToString);
}

QUARN_DEFINE_MANAGED_TYPE(System::ValueType)
{
    builder.Name("System", "ValueType").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable).VTable(&mr::kValueTypeTable);
}

// The parent is spelled out because Enum sits two levels below Object. The struct in the header
// states the same chain, and the two have to change together.
QUARN_DEFINE_MANAGED_TYPE(System::Enum)
{
    builder.Name("System", "Enum").Base<System::ValueType>().Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    builder.VTable(&mr::kEnumTable);
}

// Sealed, so no class can derive from it and comparing the exact class is enough to recognise a
// string.
QUARN_DEFINE_MANAGED_TYPE(ManagedString)
{
    builder.Name("System", "String").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable).VTable(&mr::kStringTable);
}

QUARN_DEFINE_MANAGED_TYPE(ManagedArray)
{
    builder.Name("System", "Array").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

// void has no values to compare or print, so it gets a name and an element kind but no object
// table. It gives methods without a result a class to name as their return type.
QUARN_DEFINE_MANAGED_TYPE(void)
{
    builder.Name("System", "Void").Primitive(kManagedTypeVoid).Attributes(kTypeAttrPublic);
}

// Writes the whole description of one primitive. T picks both the type described and the
// instantiation of PrimitiveObjectTable, so the object methods read a value of the right width.
// Each use needs a distinct C++ type, since two uses with the same T would define the same
// description twice.
#define QUARN_CORE_PRIMITIVE(T, NAME, KIND)                                                       \
    QUARN_DEFINE_MANAGED_TYPE(T)                                                                  \
    {                                                                                             \
        builder.Name("System", NAME).Primitive(KIND).Attributes(kTypeAttrPublic | kTypeAttrSerializable); \
        builder.VTable(mr::PrimitiveObjectTable<T>());                                            \
    }

// The kind has to agree with the C++ type in size and signedness: int8_t goes with I1 and uint8_t
// with U1. Mind the managed names, where Byte is the unsigned one and SByte the signed one.
// char16_t and uint16_t are equally wide but distinct types in C++, which lets Char and UInt16
// have separate descriptions. IntPtr is described through void*, so its width follows the
// platform's pointers.
QUARN_CORE_PRIMITIVE(Bool, "Boolean", kManagedTypeBoolean)
QUARN_CORE_PRIMITIVE(char16_t, "Char", kManagedTypeChar)
QUARN_CORE_PRIMITIVE(int8_t, "SByte", kManagedTypeI1)
QUARN_CORE_PRIMITIVE(uint8_t, "Byte", kManagedTypeU1)
QUARN_CORE_PRIMITIVE(int16_t, "Int16", kManagedTypeI2)
QUARN_CORE_PRIMITIVE(uint16_t, "UInt16", kManagedTypeU2)
QUARN_CORE_PRIMITIVE(int32_t, "Int32", kManagedTypeI4)
QUARN_CORE_PRIMITIVE(uint32_t, "UInt32", kManagedTypeU4)
QUARN_CORE_PRIMITIVE(int64_t, "Int64", kManagedTypeI8)
QUARN_CORE_PRIMITIVE(uint64_t, "UInt64", kManagedTypeU8)
QUARN_CORE_PRIMITIVE(float, "Single", kManagedTypeR4)
QUARN_CORE_PRIMITIVE(double, "Double", kManagedTypeR8)
QUARN_CORE_PRIMITIVE(void*, "IntPtr", kManagedTypeI)

QUARN_DEFINE_MANAGED_TYPE(mr::GenericParameter<0>)
{
    // Var is the element kind of a generic class's type parameter, a placeholder and not a type
    // with values. The template index is the parameter's position, from 0 for T to 3 for W; a
    // fifth parameter would need a description and an Add of its own.
    builder.Name("", "T").Primitive(kManagedTypeVar);
}

QUARN_DEFINE_MANAGED_TYPE(mr::GenericParameter<1>)
{
    builder.Name("", "U").Primitive(kManagedTypeVar);
}

QUARN_DEFINE_MANAGED_TYPE(mr::GenericParameter<2>)
{
    builder.Name("", "V").Primitive(kManagedTypeVar);
}

QUARN_DEFINE_MANAGED_TYPE(mr::GenericParameter<3>)
{
    builder.Name("", "W").Primitive(kManagedTypeVar);
}

// An interface declares its slots but hands in no table, because the functions come from the
// classes that implement it. Changing IDisposableVTable therefore also changes what those classes
// must supply.
QUARN_DEFINE_MANAGED_TYPE(System::IDisposable)
{
    builder.Name("System", "IDisposable").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("Dispose", &System::IDisposableVTable::Dispose);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IEnumerator)
{
    builder.Name("System.Collections", "IEnumerator").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("MoveNext", &System::Collections::IEnumeratorVTable::MoveNext);
    // The attributes are passed in full, Public included, because a property getter also carries
    // SpecialName.
    builder.Virtual("get_Current", &System::Collections::IEnumeratorVTable::get_Current, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("Reset", &System::Collections::IEnumeratorVTable::Reset);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IEnumerable)
{
    builder.Name("System.Collections", "IEnumerable").Interface().Attributes(kTypeAttrPublic);
    // The result is an IEnumerator, whose slots described above then drive the iteration.
    builder.Virtual("GetEnumerator", &System::Collections::IEnumerableVTable::GetEnumerator);
}

// Described by name alone, as are IList and IDictionary below. They serve class comparisons and
// offer no virtual to call through.
QUARN_DEFINE_MANAGED_TYPE(System::Collections::ICollection)
{
    builder.Name("System.Collections", "ICollection").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IList)
{
    builder.Name("System.Collections", "IList").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IDictionary)
{
    builder.Name("System.Collections", "IDictionary").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::ArrayList)
{
    builder.Name("System.Collections", "ArrayList").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // No function tables are given with these interfaces, which fits because neither of them
    // declares a virtual.
    builder.Implements<System::Collections::IList>().Implements<System::Collections::ICollection>();
    // The string is the managed field name and the member pointer gives the place in the struct.
    // Renaming the C++ member leaves lookups by name working; changing the string does not.
    builder.Field("_items", &System::Collections::ArrayList::items);
    builder.Field("_size", &System::Collections::ArrayList::size);
    builder.Field("_version", &System::Collections::ArrayList::version);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::Hashtable)
{
    builder.Name("System.Collections", "Hashtable").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Implements<System::Collections::IDictionary>().Implements<System::Collections::ICollection>();
    // Entry i has its key, value and hash at the same index of three arrays, so they must be
    // changed together. buckets and next hold entry numbers plus 1: a bucket whose chain starts at
    // entry 2 holds 3, which leaves 0 free to mean empty.
    builder.Field("keys", &System::Collections::Hashtable::keys);
    builder.Field("values", &System::Collections::Hashtable::values);
    builder.Field("count", &System::Collections::Hashtable::count);
    builder.Field("version", &System::Collections::Hashtable::version);
    builder.Field("hashes", &System::Collections::Hashtable::hashes);
    builder.Field("buckets", &System::Collections::Hashtable::buckets);
    builder.Field("next", &System::Collections::Hashtable::next);
    typedef System::Collections::Hashtable H;
    // The methods that can be found by name. New, IndexOfKey, KeyAt, ValueAt and SetValueAt are
    // not listed, so they are there for native callers only.
    builder.Method("get_Count", &H::get_Count, kMethodAttrPublic).Method("Add", &H::Add, kMethodAttrPublic);
    builder.Method("get_Item", &H::get_Item, kMethodAttrPublic).Method("set_Item", &H::set_Item, kMethodAttrPublic);
    builder.Method("ContainsKey", &H::ContainsKey, kMethodAttrPublic).Method("Contains", &H::Contains, kMethodAttrPublic);
    builder.Method("Remove", &H::Remove, kMethodAttrPublic).Method("Clear", &H::Clear, kMethodAttrPublic);
    builder.Method("Clone", &H::Clone, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::DateTime)
{
    builder.Name("System", "DateTime").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    // One 64-bit word holds the whole value. Kind 1 with 10,000,000 ticks (one second) is stored
    // as 2^62 + 10,000,000, so the top two bits must be masked off before the ticks are used.
    builder.Field("dateData", &System::DateTime::dateData);
}

QUARN_DEFINE_MANAGED_TYPE(System::Type)
{
    builder.Name("System", "Type").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    // Declared as void* in the struct, so native code has to cast it to the class record it points
    // to.
    builder.Field("_impl", &System::Type::impl);
}

QUARN_DEFINE_MANAGED_TYPE(System::RuntimeType)
{
    // The concrete class behind the abstract Type. It is not marked Public and adds no field, so
    // code normally names System.Type while holding one of these.
    builder.Name("System", "RuntimeType").Base<System::Type>().Attributes(kTypeAttrSerializable | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(System::Attribute)
{
    builder.Name("System", "Attribute").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::Delegate)
{
    builder.Name("System", "Delegate").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    // Managed and C++ names part here: invoke_impl is the trampoline. Only m_target refers to a
    // managed object; the other three are raw native pointers.
    builder.Field("m_target", &System::Delegate::target);
    builder.Field("method_ptr", &System::Delegate::methodPointer);
    builder.Field("invoke_impl", &System::Delegate::trampoline);
    builder.Field("method", &System::Delegate::method);
}

QUARN_DEFINE_MANAGED_TYPE(System::MulticastDelegate)
{
    builder.Name("System", "MulticastDelegate").Base<System::Delegate>().Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    // Null for a delegate with a single part, so code that walks the parts must then use the
    // delegate itself.
    builder.Field("delegates", &System::MulticastDelegate::invocationList);
}

QUARN_DEFINE_MANAGED_TYPE(System::IAsyncResult)
{
    builder.Name("System", "IAsyncResult").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::AsyncResult)
{
    // The managed namespace differs from the C++ one: the struct lives in System, but a lookup by
    // name has to ask for System.Runtime.Remoting.Messaging.
    builder.Name("System.Runtime.Remoting.Messaging", "AsyncResult").Attributes(kTypeAttrPublic).Implements<System::IAsyncResult>();
    builder.Field("async_state", &System::AsyncResult::asyncState);
    builder.Field("return_value", &System::AsyncResult::result);
    builder.Field("exception", &System::AsyncResult::exception);
    builder.Field("async_delegate", &System::AsyncResult::asyncDelegate);
    builder.Field("completed", &System::AsyncResult::completed);
}

QUARN_DEFINE_MANAGED_TYPE(System::EventArgs)
{
    builder.Name("System", "EventArgs").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::UnhandledExceptionEventArgs)
{
    builder.Name("System", "UnhandledExceptionEventArgs").Base<System::EventArgs>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // Bound to a plain object reference, so a reader has to check the class before treating it as
    // a System.Exception.
    builder.Field("exception", &System::UnhandledExceptionEventArgs::exceptionObject);
    builder.Field("m_isTerminating", &System::UnhandledExceptionEventArgs::isTerminating);
}

QUARN_DEFINE_MANAGED_TYPE(System::AsyncCallback)
{
    // The shared helper fills in the description, so no base or attributes are set here.
    mr::DescribeDelegate(builder, "System", "AsyncCallback");
}

QUARN_DEFINE_MANAGED_TYPE(System::Exception)
{
    builder.Name("System", "Exception").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // Derived exceptions inherit these four fields, which is why most of the classes below need no
    // field of their own.
    builder.Field("_message", &System::Exception::message);
    builder.Field("_innerException", &System::Exception::innerException);
    builder.Field("_stackTraceString", &System::Exception::stackTrace);
    builder.Field("_HResult", &System::Exception::hresult);
}

// For exceptions that add no field and need just the Public and Serializable attributes. BASE must
// be the parent the C++ struct has. Native code can raise an exception by these strings, as
// ResolveInternalCall does with System.MissingMethodException, so a misspelt name still compiles
// and only shows when it is looked up.
#define QUARN_CORE_EXCEPTION(T, BASE, NAMESPACE, NAME)                                            \
    QUARN_DEFINE_MANAGED_TYPE(T)                                                                  \
    {                                                                                             \
        builder.Name(NAMESPACE, NAME).Base<BASE>().Attributes(kTypeAttrPublic | kTypeAttrSerializable); \
    }

QUARN_CORE_EXCEPTION(System::SystemException, System::Exception, "System", "SystemException")

QUARN_DEFINE_MANAGED_TYPE(System::ArgumentException)
{
    // Written out because it adds a field, which ArgumentNullException and
    // ArgumentOutOfRangeException inherit.
    builder.Name("System", "ArgumentException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("_paramName", &System::ArgumentException::paramName);
}

// The bases decide which handlers match: OverflowException and DivideByZeroException go through
// ArithmeticException, so a handler for that class receives both.
QUARN_CORE_EXCEPTION(System::ArgumentNullException, System::ArgumentException, "System", "ArgumentNullException")
QUARN_CORE_EXCEPTION(System::ArgumentOutOfRangeException, System::ArgumentException, "System", "ArgumentOutOfRangeException")
QUARN_CORE_EXCEPTION(System::ArithmeticException, System::SystemException, "System", "ArithmeticException")
QUARN_CORE_EXCEPTION(System::OverflowException, System::ArithmeticException, "System", "OverflowException")
QUARN_CORE_EXCEPTION(System::DivideByZeroException, System::ArithmeticException, "System", "DivideByZeroException")
QUARN_CORE_EXCEPTION(System::ArrayTypeMismatchException, System::SystemException, "System", "ArrayTypeMismatchException")
QUARN_CORE_EXCEPTION(System::FormatException, System::SystemException, "System", "FormatException")
QUARN_CORE_EXCEPTION(System::IndexOutOfRangeException, System::SystemException, "System", "IndexOutOfRangeException")
QUARN_CORE_EXCEPTION(System::InvalidCastException, System::SystemException, "System", "InvalidCastException")
QUARN_CORE_EXCEPTION(System::InvalidOperationException, System::SystemException, "System", "InvalidOperationException")

QUARN_DEFINE_MANAGED_TYPE(System::ObjectDisposedException)
{
    // A handler for InvalidOperationException receives this one too.
    builder.Name("System", "ObjectDisposedException").Base<System::InvalidOperationException>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("_objectName", &System::ObjectDisposedException::objectName);
}

QUARN_CORE_EXCEPTION(System::MemberAccessException, System::SystemException, "System", "MemberAccessException")
QUARN_CORE_EXCEPTION(System::MissingMemberException, System::MemberAccessException, "System", "MissingMemberException")
QUARN_CORE_EXCEPTION(System::MissingMethodException, System::MissingMemberException, "System", "MissingMethodException")
QUARN_CORE_EXCEPTION(System::NotImplementedException, System::SystemException, "System", "NotImplementedException")
QUARN_CORE_EXCEPTION(System::NotSupportedException, System::SystemException, "System", "NotSupportedException")
QUARN_CORE_EXCEPTION(System::NullReferenceException, System::SystemException, "System", "NullReferenceException")
QUARN_CORE_EXCEPTION(System::OutOfMemoryException, System::SystemException, "System", "OutOfMemoryException")
QUARN_DEFINE_MANAGED_TYPE(System::TypeInitializationException)
{
    // Sealed, which the macro does not set, and with a field of its own, hence the full form.
    builder.Name("System", "TypeInitializationException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("_typeName", &System::TypeInitializationException::typeName);
}
// This class and the next derive from Exception directly, so a handler for SystemException does
// not receive them.
QUARN_CORE_EXCEPTION(System::Reflection::TargetException, System::Exception, "System.Reflection", "TargetException")
QUARN_CORE_EXCEPTION(System::Reflection::TargetParameterCountException, System::Exception, "System.Reflection", "TargetParameterCountException")
QUARN_CORE_EXCEPTION(System::Security::SecurityException, System::SystemException, "System.Security", "SecurityException")
QUARN_CORE_EXCEPTION(System::Collections::Generic::KeyNotFoundException, System::SystemException, "System.Collections.Generic", "KeyNotFoundException")

namespace mr
{
// Adds each base or interface named in the descriptions above before the classes that name it:
// SystemException comes before ArgumentException, and IDictionary before Hashtable. Keep to that
// when inserting a class; the order of the descriptions themselves is different.
void RegisterCoreLibraryClasses(AssemblyBuilder& assembly)
{
    assembly.Add<ManagedObject>();
    assembly.Add<System::ValueType>();
    assembly.Add<System::Enum>();
    assembly.Add<ManagedString>();
    assembly.Add<ManagedArray>();
    assembly.Add<void>();
    assembly.Add<Bool>();
    assembly.Add<char16_t>();
    assembly.Add<int8_t>();
    assembly.Add<uint8_t>();
    assembly.Add<int16_t>();
    assembly.Add<uint16_t>();
    assembly.Add<int32_t>();
    assembly.Add<uint32_t>();
    assembly.Add<int64_t>();
    assembly.Add<uint64_t>();
    assembly.Add<float>();
    assembly.Add<double>();
    assembly.Add<void*>();
    assembly.Add<System::IDisposable>();
    assembly.Add<System::Collections::IEnumerator>();
    assembly.Add<System::Exception>();
    assembly.Add<System::SystemException>();
    assembly.Add<System::ArgumentException>();
    assembly.Add<System::ArgumentNullException>();
    assembly.Add<System::ArgumentOutOfRangeException>();
    assembly.Add<System::ArithmeticException>();
    assembly.Add<System::OverflowException>();
    assembly.Add<System::DivideByZeroException>();
    assembly.Add<System::ArrayTypeMismatchException>();
    assembly.Add<System::FormatException>();
    assembly.Add<System::IndexOutOfRangeException>();
    assembly.Add<System::InvalidCastException>();
    assembly.Add<System::InvalidOperationException>();
    assembly.Add<System::ObjectDisposedException>();
    assembly.Add<System::MemberAccessException>();
    assembly.Add<System::MissingMemberException>();
    assembly.Add<System::MissingMethodException>();
    assembly.Add<System::NotImplementedException>();
    assembly.Add<System::NotSupportedException>();
    assembly.Add<System::NullReferenceException>();
    assembly.Add<System::OutOfMemoryException>();
    assembly.Add<System::Security::SecurityException>();
    assembly.Add<System::Collections::Generic::KeyNotFoundException>();
    assembly.Add<mr::GenericParameter<0>>();
    assembly.Add<mr::GenericParameter<1>>();
    assembly.Add<mr::GenericParameter<2>>();
    assembly.Add<mr::GenericParameter<3>>();
    assembly.Add<System::Collections::IEnumerable>();
    assembly.Add<System::Collections::ICollection>();
    assembly.Add<System::Collections::IList>();
    assembly.Add<System::Collections::IDictionary>();
    assembly.Add<System::Collections::ArrayList>();
    assembly.Add<System::Collections::Hashtable>();
    assembly.Add<System::DateTime>();
    assembly.Add<System::Type>();
    assembly.Add<System::RuntimeType>();
    assembly.Add<System::Attribute>();
    assembly.Add<System::Delegate>();
    assembly.Add<System::MulticastDelegate>();
    assembly.Add<System::IAsyncResult>();
    assembly.Add<System::EventArgs>();
    assembly.Add<System::UnhandledExceptionEventArgs>();
    assembly.Add<System::AsyncResult>();
    assembly.Add<System::AsyncCallback>();
    assembly.Add<System::TypeInitializationException>();
    assembly.Add<System::Reflection::TargetException>();
    assembly.Add<System::Reflection::TargetParameterCountException>();
    // Iterator and the core collections come last, when the root class, the enumerator interfaces
    // and the generic parameters are already in the assembly.
    assembly.Add<mr::Iterator>();
    RegisterCoreCollections(assembly);
}
}
