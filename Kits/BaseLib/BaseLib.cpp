/*
 * Adds further types and members to the managed runtime's core library. RegisterBaseLibrary hands
 * the runtime a callback, and when that runs it fills the given assembly builder, first with four
 * classes and then through helpers that receive the same builder. The definition blocks at the end
 * describe three of those classes, tying managed names to C++ members.
 */
#include "Kits/BaseLib/BaseLib.h"

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace baselib
{
namespace
{
void AddBaseLibraryClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::UIntPtr>();
    assembly.Add<System::TypeLoadException>();
    assembly.Add<System::ObsoleteAttribute>();
    assembly.Add<System::Runtime::InteropServices::MarshalDirectiveException>();
    AddValueText(assembly);
    AddStringMethods(assembly);
    AddReflection(assembly);
    AddDiagnostics(assembly);
    AddGuid(assembly);
    AddCollectionMembers(assembly);
}
}

bool RegisterBaseLibrary()
{
    // Only passes the function's address; the runtime's own result goes back to the caller, who
    // has to check it.
    return mr::AddCoreLibraryExtension(&AddBaseLibraryClasses);
}
}

QUARN_DEFINE_MANAGED_TYPE(System::TypeLoadException)
{
    builder.Name("System", "TypeLoadException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // The string is the managed field name and is independent of the C++ spelling, so renaming
    // className leaves it as it is.
    builder.Field("ClassName", &System::TypeLoadException::className);
}

QUARN_DEFINE_MANAGED_TYPE(System::ObsoleteAttribute)
{
    builder.Name("System", "ObsoleteAttribute").Base<System::Attribute>().Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("_message", &System::ObsoleteAttribute::message);
    builder.Field("_error", &System::ObsoleteAttribute::error);
    // Both constructors are registered under the same name, so only the bound C++ method tells the
    // overloads apart.
    builder.Method(".ctor", &System::ObsoleteAttribute::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method(".ctor", &System::ObsoleteAttribute::ConstructWithError, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_Message", &System::ObsoleteAttribute::get_Message, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_IsError", &System::ObsoleteAttribute::get_IsError, kMethodAttrPublic | kMethodAttrSpecialName);
}

QUARN_DEFINE_MANAGED_TYPE(System::Runtime::InteropServices::MarshalDirectiveException)
{
    builder.Name("System.Runtime.InteropServices", "MarshalDirectiveException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}
