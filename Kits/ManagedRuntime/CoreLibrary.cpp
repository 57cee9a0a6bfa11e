#include "Kits/ManagedRuntime/CoreLibrary.h"

QUARN_DEFINE_MANAGED_TYPE(ManagedObject)
{
    builder.Name("System", "Object").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::ValueType)
{
    builder.Name("System", "ValueType").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::Enum)
{
    builder.Name("System", "Enum").Base<System::ValueType>().Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(ManagedString)
{
    builder.Name("System", "String").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(ManagedArray)
{
    builder.Name("System", "Array").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(void)
{
    builder.Name("System", "Void").Primitive(kManagedTypeVoid).Attributes(kTypeAttrPublic);
}

#define QUARN_CORE_PRIMITIVE(T, NAME, KIND)                                                       \
    QUARN_DEFINE_MANAGED_TYPE(T)                                                                  \
    {                                                                                             \
        builder.Name("System", NAME).Primitive(KIND).Attributes(kTypeAttrPublic | kTypeAttrSerializable); \
    }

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

QUARN_DEFINE_MANAGED_TYPE(System::IDisposable)
{
    builder.Name("System", "IDisposable").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Collections::IEnumerator)
{
    builder.Name("System.Collections", "IEnumerator").Interface().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Exception)
{
    builder.Name("System", "Exception").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("_message", &System::Exception::message);
    builder.Field("_innerException", &System::Exception::innerException);
    builder.Field("_stackTraceString", &System::Exception::stackTrace);
    builder.Field("_HResult", &System::Exception::hresult);
}

#define QUARN_CORE_EXCEPTION(T, BASE, NAMESPACE, NAME)                                            \
    QUARN_DEFINE_MANAGED_TYPE(T)                                                                  \
    {                                                                                             \
        builder.Name(NAMESPACE, NAME).Base<BASE>().Attributes(kTypeAttrPublic | kTypeAttrSerializable); \
    }

QUARN_CORE_EXCEPTION(System::SystemException, System::Exception, "System", "SystemException")

QUARN_DEFINE_MANAGED_TYPE(System::ArgumentException)
{
    builder.Name("System", "ArgumentException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("_paramName", &System::ArgumentException::paramName);
}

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
QUARN_CORE_EXCEPTION(System::Security::SecurityException, System::SystemException, "System.Security", "SecurityException")
QUARN_CORE_EXCEPTION(System::Collections::Generic::KeyNotFoundException, System::SystemException, "System.Collections.Generic", "KeyNotFoundException")

namespace mr
{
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
}
}
