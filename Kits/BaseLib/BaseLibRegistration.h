// The parts of the base class library's registration into the core library
// (BaseLib.cpp runs them in this order); nothing outside Kits/BaseLib
// includes this.
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace baselib
{
// IFormattable and the ToString of objects, numbers, booleans, characters and enums.
void AddValueText(mr::AssemblyBuilder& assembly);
// String.Format, Concat, IndexOf, Substring, IsNullOrEmpty.
void AddStringMethods(mr::AssemblyBuilder& assembly);
// System.Type's reflection, MethodInfo, ConstructorInfo, ParameterInfo, BindingFlags.
void AddReflection(mr::AssemblyBuilder& assembly);
// System.Diagnostics.StackTrace and StackFrame.
void AddDiagnostics(mr::AssemblyBuilder& assembly);
// System.Guid.
void AddGuid(mr::AssemblyBuilder& assembly);
// ArrayList's and Hashtable's members and enumerators, DateTime's members (CollectionMembers.h).
void AddCollectionMembers(mr::AssemblyBuilder& assembly);
}
