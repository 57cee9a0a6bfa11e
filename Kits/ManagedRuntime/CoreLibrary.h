// The minimal core library "mscorlib.dll": the root object, value-type and
// enum bases, strings, arrays, the primitive classes and the exception classes
// that native code and the runtime's checks raise. Each class is a C++ struct
// registered with the one registration form (ManagedClassBuilder.h).
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace System
{
struct ValueType : ManagedObject {};
struct Enum : ValueType {};
struct IDisposable : ManagedObject {};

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

namespace Security
{
struct SecurityException : SystemException {};
}
namespace Collections
{
struct IEnumerator : ManagedObject {};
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

namespace mr
{
// The registration function of "mscorlib.dll".
void RegisterCoreLibraryClasses(AssemblyBuilder& assembly);
}
