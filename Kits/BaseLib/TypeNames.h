// Names of managed types as reflection writes and reads them.
//
// Written forms of a class:
//   full name     "QuarnEngine.Camera", nested "Outer+Inner", arrays
//                 "System.Int32[]", generic instances with assembly-qualified
//                 arguments: "System.Collections.Generic.List`1[[System.Int32,
//                 mscorlib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]"
//   text form     (Type.ToString, the default Object.ToString): the full
//                 name with plain arguments, "List`1[System.Int32]"
//   assembly-qualified: the full name, ", " and the assembly's display name
//                 "QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
//
// Read form (Type.GetType): "Namespace.Name", nested "Outer+Inner" (at any
// depth), optionally followed by ", " and an assembly name whose simple name
// picks the assembly (further ", Key=Value" parts are not looked at). Type
// names come from scene data: a name longer than kMaxTypeNameLength units,
// or in a form not listed (generic arguments, arrays, pointers, escapes), is
// not found. Only assemblies already loaded are searched; nothing is loaded
// and no code runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ManagedClass;
struct ManagedImage;

namespace baselib
{
enum
{
    kMaxTypeNameLength = 1024,
};

enum class TypeNameForm
{
    kFullName,
    kText,
    kAssemblyQualified,
};

// Appends the class's name in that form.
void AppendTypeName(const ManagedClass* klass, TypeNameForm form, std::string& out);
std::string TypeNameOf(const ManagedClass* klass, TypeNameForm form);
// The simple name ("Camera", "Int32[]", "List`1").
std::string TypeSimpleName(const ManagedClass* klass);
// "QuarnEngine" for "QuarnEngine.dll".
std::string AssemblySimpleName(const ManagedImage* image);

// A type name split into its parts; every view points into the parsed text.
struct ParsedTypeName
{
    std::string_view nameSpace;
    std::string_view name;
    // The nested names after the first, separated by '+'.
    std::string_view nested;
    // The assembly's simple name; empty when the name names none.
    std::string_view assembly;
};

// False for a name that is not of the read form above.
bool ParseTypeName(std::string_view text, ParsedTypeName& out);

// The class of that name in the loaded assemblies: the named assembly, or
// the core library and then "QuarnEngine.dll". Null when none.
ManagedClass* FindTypeByName(std::string_view text);
}
