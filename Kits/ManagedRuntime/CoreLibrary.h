// The minimal core library "mscorlib.dll": the root object, value-type and
// enum bases, strings, arrays, the primitive classes and the exception classes
// that native code and the runtime's checks raise. Each class is a C++ struct
// registered with the one registration form (ManagedClassBuilder.h).
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

struct ManagedMethod;

namespace System
{
struct ValueType : ManagedObject {};
struct Enum : ValueType {};

// Interfaces are empty structs; their methods are entries of a function
// table that each implementing class gives (ClassBuilderOf::Implements).
struct IDisposable : ManagedObject {};
struct IDisposableVTable
{
    void (*Dispose)(ManagedObject* self);
};

// The type objects of reflection: one RuntimeType per class.
struct Type : ManagedObject
{
    void* impl; // the ManagedClass
};
struct RuntimeType : Type {};

struct Attribute : ManagedObject {};

// Delegates: a target and a method, called through a typed trampoline; a
// combined delegate lists its parts in order (ManagedDelegate.h).
struct Delegate : ManagedObject
{
    ManagedObject* target;
    void* methodPointer;  // the C++ function of a delegate made from one
    void* trampoline;     // calls one part with the typed arguments
    void* method;         // the ManagedMethod, when made from a method record
};
struct MulticastDelegate : Delegate
{
    ManagedArray* invocationList; // Delegate[], null for a single part
};
struct IAsyncResult : ManagedObject {};
// What BeginInvoke returns: the call already ran.
struct AsyncResult : ManagedObject
{
    ManagedObject* asyncState;
    ManagedObject* result;
    ManagedObject* exception;
    Delegate* asyncDelegate;
    Bool completed;
};

struct Exception : ManagedObject
{
    ManagedString* message;
    Exception* innerException;
    ManagedString* stackTrace;
    int32_t hresult;
};
struct SystemException : Exception {};
struct ArgumentException : SystemException
{
    ManagedString* paramName;
};
struct ArgumentNullException : ArgumentException {};
struct ArgumentOutOfRangeException : ArgumentException {};
struct ArithmeticException : SystemException {};
struct OverflowException : ArithmeticException {};
struct DivideByZeroException : ArithmeticException {};
struct ArrayTypeMismatchException : SystemException {};
struct FormatException : SystemException {};
struct IndexOutOfRangeException : SystemException {};
struct InvalidCastException : SystemException {};
struct InvalidOperationException : SystemException {};
struct ObjectDisposedException : InvalidOperationException
{
    ManagedString* objectName;
};
struct MemberAccessException : SystemException {};
struct MissingMemberException : MemberAccessException {};
struct MissingMethodException : MissingMemberException {};
struct NotImplementedException : SystemException {};
struct NotSupportedException : SystemException {};
struct NullReferenceException : SystemException {};
struct OutOfMemoryException : SystemException {};
struct TypeInitializationException : SystemException
{
    ManagedString* typeName;
};
namespace Reflection
{
struct TargetException : Exception {};
struct TargetParameterCountException : Exception {};
}

namespace Security
{
struct SecurityException : SystemException {};
}
// A point in time: 100-nanosecond ticks in the low 62 bits, the kind in the top two.
struct DateTime
{
    uint64_t dateData;
};

namespace Collections
{
struct IEnumerator : ManagedObject {};
struct IEnumeratorVTable
{
    Bool (*MoveNext)(ManagedObject* self);
    ManagedObject* (*get_Current)(ManagedObject* self);
    void (*Reset)(ManagedObject* self);
};
struct IEnumerable : ManagedObject {};
struct IEnumerableVTable
{
    IEnumerator* (*GetEnumerator)(ManagedObject* self);
};
struct ICollection : ManagedObject {};
struct IList : ManagedObject {};
struct IDictionary : ManagedObject {};
// The untyped collections. The engine only compares classes with them (the
// scripting bridge never serializes them). ArrayList carries its storage and
// no methods.
struct ArrayList : ManagedObject
{
    ManagedArrayOf<ManagedObject*>* items;
    int32_t size;
    int32_t version;
};
// A table from keys to values of any class (ManagedHashtable.cpp). Keys
// compare by their Equals (strings by content, boxed values by value) and
// are kept in the order they were added. Entries 0 to count - 1 of keys and
// values (and of hashes, each key's hash code) are the table; keys are found
// through hash buckets (a power-of-two count, at least the entries' room),
// each the first entry of its chain plus 1 (0: empty), chained through next
// (the following entry plus 1), so that adding and finding cost the same
// whatever the table holds (tables built from outside data can be large).
struct Hashtable : ManagedObject
{
    ManagedArrayOf<ManagedObject*>* keys;
    ManagedArrayOf<ManagedObject*>* values;
    int32_t count;
    int32_t version;
    ManagedArrayOf<int32_t>* hashes;
    ManagedArrayOf<int32_t>* buckets;
    ManagedArrayOf<int32_t>* next;

    // A new empty table with room for the capacity (negative raises
    // ArgumentOutOfRangeException).
    static Hashtable* New(int32_t capacity = 0);
    int32_t get_Count() { return count; }
    // A null key raises ArgumentNullException; a key already there raises
    // ArgumentException ("Item has already been added. ...").
    void Add(ManagedObject* key, ManagedObject* value);
    // The key's value; null when absent (a null key raises
    // ArgumentNullException).
    ManagedObject* get_Item(ManagedObject* key);
    // Replaces the key's value, or adds the key at the end.
    void set_Item(ManagedObject* key, ManagedObject* value);
    Bool ContainsKey(ManagedObject* key);
    Bool Contains(ManagedObject* key) { return ContainsKey(key); }
    // Nothing for an absent key.
    void Remove(ManagedObject* key);
    void Clear();
    // A shallow copy with the same entries in the same order.
    Hashtable* Clone();
    // The entry's index, -1 when absent.
    int32_t IndexOfKey(ManagedObject* key);
    // Entry access by index, 0 to count - 1 (outside raises
    // IndexOutOfRangeException).
    ManagedObject* KeyAt(int32_t index);
    ManagedObject* ValueAt(int32_t index);
    void SetValueAt(int32_t index, ManagedObject* value);
};
namespace Generic
{
struct KeyNotFoundException : SystemException {};
}
}
}

QUARN_DECLARE_MANAGED_TYPE(System::ValueType);
QUARN_DECLARE_MANAGED_TYPE(System::Enum);
QUARN_DECLARE_MANAGED_TYPE(System::IDisposable);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::IEnumerator);
QUARN_DECLARE_MANAGED_TYPE(System::Exception);
QUARN_DECLARE_MANAGED_TYPE(System::SystemException);
QUARN_DECLARE_MANAGED_TYPE(System::ArgumentException);
QUARN_DECLARE_MANAGED_TYPE(System::ArgumentNullException);
QUARN_DECLARE_MANAGED_TYPE(System::ArgumentOutOfRangeException);
QUARN_DECLARE_MANAGED_TYPE(System::ArithmeticException);
QUARN_DECLARE_MANAGED_TYPE(System::OverflowException);
QUARN_DECLARE_MANAGED_TYPE(System::DivideByZeroException);
QUARN_DECLARE_MANAGED_TYPE(System::ArrayTypeMismatchException);
QUARN_DECLARE_MANAGED_TYPE(System::FormatException);
QUARN_DECLARE_MANAGED_TYPE(System::IndexOutOfRangeException);
QUARN_DECLARE_MANAGED_TYPE(System::InvalidCastException);
QUARN_DECLARE_MANAGED_TYPE(System::InvalidOperationException);
QUARN_DECLARE_MANAGED_TYPE(System::ObjectDisposedException);
QUARN_DECLARE_MANAGED_TYPE(System::MemberAccessException);
QUARN_DECLARE_MANAGED_TYPE(System::MissingMemberException);
QUARN_DECLARE_MANAGED_TYPE(System::MissingMethodException);
QUARN_DECLARE_MANAGED_TYPE(System::NotImplementedException);
QUARN_DECLARE_MANAGED_TYPE(System::NotSupportedException);
QUARN_DECLARE_MANAGED_TYPE(System::NullReferenceException);
QUARN_DECLARE_MANAGED_TYPE(System::OutOfMemoryException);
QUARN_DECLARE_MANAGED_TYPE(System::Security::SecurityException);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::Generic::KeyNotFoundException);
QUARN_DECLARE_MANAGED_TYPE(System::Type);
QUARN_DECLARE_MANAGED_TYPE(System::RuntimeType);
QUARN_DECLARE_MANAGED_TYPE(System::Attribute);
QUARN_DECLARE_MANAGED_TYPE(System::Delegate);
QUARN_DECLARE_MANAGED_TYPE(System::MulticastDelegate);
QUARN_DECLARE_MANAGED_TYPE(System::IAsyncResult);
QUARN_DECLARE_MANAGED_TYPE(System::AsyncResult);
QUARN_DECLARE_MANAGED_TYPE(System::TypeInitializationException);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::TargetException);
QUARN_DECLARE_MANAGED_TYPE(System::Reflection::TargetParameterCountException);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::IEnumerable);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::ICollection);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::IList);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::IDictionary);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::ArrayList);
QUARN_DECLARE_MANAGED_TYPE(System::Collections::Hashtable);
QUARN_DECLARE_MANAGED_TYPE(System::DateTime);

namespace mr
{
// The registration function of "mscorlib.dll".
void RegisterCoreLibraryClasses(AssemblyBuilder& assembly);
}
