/*
 * Gives managed code its reflection over types, methods, constructors and delegates, on top of the
 * runtime's class and method records. A Type object is first turned into its class record by
 * TypeGetClass; lookups then walk the class's methods and wrap a hit in a MethodInfo or
 * ConstructorInfo that holds just the method record and the declaring class. The later queries and
 * the two Invoke methods read those two pointers back through RecordOf and DeclaringClassOf. A
 * constructor object may hold a null method record, which stands for the implicit parameterless
 * constructor, so code shared by both kinds must accept null there. AddReflection registers the
 * new types and extends Type and Delegate with thin adapters, and the type definitions at the end
 * describe the reflection classes themselves.
 */
#include "Kits/BaseLib/Reflection.h"

#include <cstring>
#include <string>

#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/BaseLib/TypeNames.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedStackTrace.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using System::Reflection::BindingFlags;
using System::Reflection::ConstructorInfo;
using System::Reflection::MethodBase;
using System::Reflection::MethodInfo;
using System::Reflection::ParameterInfo;

namespace baselib
{
namespace
{
// Plain integer bits, so that flag sets can be combined and masked as int32_t throughout the
// lookup code.
constexpr int32_t Flag(BindingFlags flag)
{
    return static_cast<int32_t>(flag);
}

ManagedString* Text(const std::string& text)
{
    return mr::StringFromUtf8(text.c_str(), text.size());
}

// The result is null for an implicit constructor, so code that also serves ConstructorInfo must
// test it before use.
ManagedMethod* RecordOf(const MethodBase* info)
{
    return static_cast<ManagedMethod*>(info->method);
}

ManagedClass* DeclaringClassOf(const MethodBase* info)
{
    return static_cast<ManagedClass*>(info->declaringClass);
}

// The test of the first character settles ordinary names without a string comparison. Both the
// instance constructor and the static initializer count as constructors here.
bool IsConstructorName(const char* name)
{
    return name[0] == '.' && (strcmp(name, ".ctor") == 0 || strcmp(name, ".cctor") == 0);
}

// Folds ASCII letters only: 'Q' (0x51) becomes 0x51 - 0x41 + 0x61 = 0x71, which is 'q'. Units
// outside 'A' to 'Z' come back unchanged, so accented letters keep their case.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A wanted member name: compared unit by unit when it is ASCII (member
// names are), else through its UTF-8 form.
class WantedName
{
public:
    // Keeps the pointer to the managed string rather than a copy, so the object must not outlive
    // the name it was built from. The UTF-8 copy is made once here, and only for names that need
    // it, because Matches runs for method after method.
    explicit WantedName(const ManagedString* name) : m_Name(name)
    {
        // The loop stops at the first unit of 0x80 or above, since m_Ascii is part of its
        // condition. An empty name never enters it and counts as ASCII.
        for (int32_t i = 0; i < name->length && m_Ascii; ++i)
            m_Ascii = name->Chars()[i] < 0x80;
        if (!m_Ascii)
            m_Utf8 = mr::StringToUtf8(name);
    }

    // Compares against a null-terminated candidate without measuring it first. The ASCII path
    // allocates nothing.
    bool Matches(const char* candidate, bool ignoreCase) const
    {
        if (!m_Ascii)
            return ignoreCase ? EqualsIgnoringCase(candidate, m_Utf8) : m_Utf8 == candidate;
        const char16_t* units = m_Name->Chars();
        int32_t i = 0;
        for (; i < m_Name->length; ++i)
        {
            const unsigned char c = static_cast<unsigned char>(candidate[i]);
            // The candidate ended before the wanted name did. This test must come before the
            // comparison: it keeps the loop from reading past the terminator, and it also makes a
            // name with an embedded zero unit fail to match.
            if (c == 0)
                return false;
            if (ignoreCase ? Lower(c) != Lower(units[i]) : c != units[i])
                return false;
        }
        // The wanted name is used up, so the candidate must end here too; otherwise "Get" would
        // match "GetType".
        return candidate[i] == '\0';
    }

private:
    // Compares UTF-8 bytes and folds only the ASCII ones. The bytes of a multi-byte character must
    // be equal, so an accented capital does not match its small form even when case is ignored.
    static bool EqualsIgnoringCase(const char* a, const std::string& b)
    {
        if (strlen(a) != b.size())
            return false;
        for (size_t i = 0; i < b.size(); ++i)
        {
            if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }

    const ManagedString* m_Name;
    bool m_Ascii = true;
    std::string m_Utf8;
};

// The classes of a Type[] argument; a null array or element raises.
struct TypeList
{
    // Only the first kInvokeMaxArguments entries are ever filled, and only those below count hold
    // a value.
    ManagedClass* classes[mr::kInvokeMaxArguments + 1];
    // The true length of the argument array, even when it is more than classes can hold; tooMany
    // must therefore be checked before count is used as a bound.
    int32_t count = 0;
    bool tooMany = false;
};

// A null array raises instead of meaning "no parameters", so a caller looking for a parameterless
// member must pass an empty array.
TypeList ReadTypes(ManagedArrayOf<System::Type*>* types)
{
    if (types == nullptr)
        mr::RaiseArgumentNull("types");
    TypeList list;
    list.count = types->length;
    list.tooMany = types->length > mr::kInvokeMaxArguments;
    for (int32_t i = 0; i < types->length; ++i)
    {
        System::Type* type = types->Data()[i];
        // Elements past the storage limit are still checked for null, so an over-long list raises
        // for a null element just as a short one does.
        if (type == nullptr)
            mr::RaiseArgumentNull("types");
        if (i < mr::kInvokeMaxArguments)
            list.classes[i] = TypeGetClass(type);
    }
    return list;
}

// Exact match only: no conversion and no base class is considered. A parameter of type Object is
// not matched by a String argument type.
bool ParametersAre(const ManagedMethod* method, const TypeList& types)
{
    // Testing tooMany first keeps the loop below from reading entries that ReadTypes did not
    // store.
    if (types.tooMany || method->parameterCount != types.count)
        return false;
    for (int32_t i = 0; i < types.count; ++i)
    {
        const ManagedType* parameter = method->parameterTypes[i];
        // The list carries classes without a by-reference mark, so a method with a by-reference
        // parameter is never matched, even when the underlying class is the same.
        if (parameter->byRef != 0 || parameter->klass != types.classes[i])
            return false;
    }
    return true;
}

// Compares parameters only, not names or return types. Lookup by name uses it to tell a hidden
// base method from a real overload.
bool SameParameters(const ManagedMethod* a, const ManagedMethod* b)
{
    if (a->parameterCount != b->parameterCount)
        return false;
    for (uint16_t i = 0; i < a->parameterCount; ++i)
    {
        if (a->parameterTypes[i]->klass != b->parameterTypes[i]->klass || a->parameterTypes[i]->byRef != b->parameterTypes[i]->byRef)
            return false;
    }
    return true;
}

// Does the method pass the binding flags, seen from the class searched from?
bool PassesFlags(const ManagedMethod* method, int32_t flags, bool inherited)
{
    // Each flag pair must be met separately: one of Instance or Static, and one of Public or
    // NonPublic. Flags of Public alone therefore let nothing through, as they name neither
    // Instance nor Static.
    const bool isStatic = !mr::MethodIsInstance(method);
    if ((flags & (isStatic ? Flag(BindingFlags::Static) : Flag(BindingFlags::Instance))) == 0)
        return false;
    // The access level is one value held in the masked bits, so it is compared as a whole.
    // Whatever is not exactly public, protected methods included, counts as NonPublic.
    const uint32_t access = method->attributes & kMethodAttrAccessMask;
    const bool isPublic = access == kMethodAttrPublic;
    if ((flags & (isPublic ? Flag(BindingFlags::Public) : Flag(BindingFlags::NonPublic))) == 0)
        return false;
    if (inherited)
    {
        // A base's private methods are its own; its statics only with FlattenHierarchy.
        if (access == kMethodAttrPrivate)
            return false;
        // Instance methods of a base need no extra flag; this line concerns its static methods
        // alone.
        if (isStatic && (flags & Flag(BindingFlags::FlattenHierarchy)) == 0)
            return false;
    }
    return true;
}

// Calls visit for the methods that match the name and flags, from klass up through its parents, so
// a derived method is seen before the base method it hides. The visitor returns true to end the
// search and false to go on.
template<class Visit>
void ForEachCandidate(ManagedClass* klass, const WantedName& name, int32_t flags, Visit&& visit)
{
    const bool ignoreCase = (flags & Flag(BindingFlags::IgnoreCase)) != 0;
    // With DeclaredOnly the step expression yields null after the first class, so the chain is not
    // followed.
    for (ManagedClass* c = klass; c != nullptr; c = (flags & Flag(BindingFlags::DeclaredOnly)) != 0 ? nullptr : c->parent)
    {
        const int count = mr::ClassGetMethodCount(c);
        for (int i = 0; i < count; ++i)
        {
            ManagedMethod* method = mr::ClassGetMethodAt(c, i);
            // Generic method definitions and constructors are left out whatever the flags say. The
            // last argument is true once the walk has left the starting class, which turns on the
            // stricter rules for inherited methods.
            if (method->genericState == kMethodGenericDefinition || !name.Matches(method->name, ignoreCase) ||
                IsConstructorName(method->name) || !PassesFlags(method, flags, c != klass))
                continue;
            if (visit(method))
                return;
        }
    }
}

// The declaring class is taken from the record, not from the class the search began at. An
// inherited method thus reports its base, and looking it up through either class gives objects
// that compare equal. The record must not be null.
MethodInfo* NewMethodInfo(ManagedMethod* method)
{
    MethodInfo* info = mr::New<MethodInfo>();
    info->method = method;
    info->declaringClass = method->klass;
    return info;
}

// Builds a fresh array on each call. An implicit constructor, with its null record, yields an
// empty array and not null.
ManagedArrayOf<ParameterInfo*>* ParametersOf(MethodBase* info)
{
    ManagedMethod* method = RecordOf(info);
    const int32_t count = method != nullptr ? method->parameterCount : 0;
    ManagedArrayOf<ParameterInfo*>* parameters =
        static_cast<ManagedArrayOf<ParameterInfo*>*>(mr::ArrayNew(mr::ClassOf<ParameterInfo>(), count));
    for (int32_t i = 0; i < count; ++i)
    {
        ParameterInfo* parameter = mr::New<ParameterInfo>();
        // The type reported is that of the parameter's class; the by-reference mark is not carried
        // over into the ParameterInfo.
        parameter->parameterType = TypeOf(method->parameterTypes[i]->klass);
        parameter->position = i;
        parameter->member = info;
        parameters->Data()[i] = parameter;
    }
    return parameters;
}

// Copies the argument array into the runtime's argument list.
int32_t ReadArguments(const ManagedMethod* method, ManagedArrayOf<ManagedObject*>* parameters, void** arguments)
{
    // A null array counts as zero arguments, so it suits a parameterless method. For a method of
    // two parameters, both null and an array of one element raise.
    const int32_t count = parameters != nullptr ? parameters->length : 0;
    const int32_t expected = method != nullptr ? method->parameterCount : 0;
    if (count != expected)
        mr::RaiseNamed("System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
    for (int32_t i = 0; i < count; ++i)
        arguments[i] = parameters->Data()[i];
    return count;
}

// By-reference arguments come back as the runtime wrote them.
void WriteBackArguments(const ManagedMethod* method, ManagedArrayOf<ManagedObject*>* parameters, void* const* arguments)
{
    // Must be given the same array that ReadArguments accepted. A null array is only accepted
    // there for zero parameters, in which case this loop never runs and the array is not touched.
    for (int32_t i = 0; method != nullptr && i < method->parameterCount; ++i)
    {
        if (method->parameterTypes[i]->byRef != 0)
            mr::ArraySetReference(parameters, i, static_cast<ManagedObject*>(arguments[i]));
    }
}

// Primitives of the core library appear without their namespace, as in "Int32"; the image check
// stops a flagged class from another library from being shortened as well.
std::string ShortTypeName(const ManagedClass* klass)
{
    if ((klass->flags & kClassPrimitive) != 0 && klass->image == mr::CoreLibraryImage())
        return klass->name;
    return TypeNameOf(klass, TypeNameForm::kText);
}

// --- MethodBase's object table: equal when they stand for the same record ---

Bool MethodBaseEquals(ManagedObject* self, ManagedObject* other)
{
    // The classes must be identical, so a MethodInfo never equals a ConstructorInfo.
    if (other == nullptr || !mr::ClassDerivesFrom(other->klass, mr::ClassOf<MethodBase>()) || other->klass != self->klass)
        return Bool::From(false);
    const MethodBase* a = static_cast<MethodBase*>(self);
    const MethodBase* b = static_cast<MethodBase*>(other);
    // The declaring class is needed as well as the record: the implicit constructors of two
    // different classes both have a null record and differ only here.
    return Bool::From(a->method == b->method && a->declaringClass == b->declaringClass);
}

// Mixes the same two pointers that MethodBaseEquals compares, so equal objects get equal hash
// codes. Change the two together.
int32_t MethodBaseGetHashCode(ManagedObject* self)
{
    const MethodBase* info = static_cast<MethodBase*>(self);
    return mr::HashPointer(info->method) ^ mr::HashPointer(info->declaringClass);
}

// Produces the return type, the name and the parameter types. A method Add that takes an Int32 and
// a by-reference Int32 and returns Int32 reads "Int32 Add(Int32, Int32&)"; an implicit constructor
// reads "Void .ctor()".
ManagedString* MethodBaseToString(ManagedObject* self)
{
    const MethodBase* info = static_cast<MethodBase*>(self);
    const ManagedMethod* method = RecordOf(info);
    std::string text = method != nullptr ? ShortTypeName(method->returnType->klass) : "Void";
    text.push_back(' ');
    text.append(method != nullptr ? method->name : ".ctor");
    text.push_back('(');
    for (uint16_t i = 0; method != nullptr && i < method->parameterCount; ++i)
    {
        if (i != 0)
            text.append(", ");
        text.append(ShortTypeName(method->parameterTypes[i]->klass));
        if (method->parameterTypes[i]->byRef != 0)
            text.push_back('&');
    }
    text.push_back(')');
    return Text(text);
}

// The slots are, in order, equality, hash code and text.
const mr::ObjectVTable kMethodBaseTable = {&MethodBaseEquals, &MethodBaseGetHashCode, &MethodBaseToString};

// --- Members registered on the core library's classes ---

System::Type* GetTypeByName(ManagedString* name, Bool throwOnError) { return TypeGetType(name, throwOnError.IsTrue()); }
// The one-argument overload reports an unknown name as null instead of raising.
System::Type* GetTypeByNameQuietly(ManagedString* name) { return TypeGetType(name, false); }
ManagedString* FullNameOf(System::Type* self) { return TypeGetFullName(self); }
ManagedString* NameOf(System::Type* self) { return TypeGetName(self); }
ManagedString* NamespaceOf(System::Type* self) { return TypeGetNamespace(self); }
ManagedString* AssemblyQualifiedNameOf(System::Type* self) { return TypeGetAssemblyQualifiedName(self); }
System::Type* BaseTypeOf(System::Type* self) { return TypeGetBaseType(self); }
Bool IsPrimitiveType(System::Type* self) { return Bool::From(TypeIsPrimitive(self)); }
Bool IsValueTypeType(System::Type* self) { return Bool::From(TypeIsValueType(self)); }
Bool IsEnumType(System::Type* self) { return Bool::From(TypeIsEnum(self)); }
Bool IsInterfaceType(System::Type* self) { return Bool::From(TypeIsInterface(self)); }
Bool IsGenericTypeDefinitionType(System::Type* self) { return Bool::From(TypeIsGenericTypeDefinition(self)); }
Bool IsAssignableFromType(System::Type* self, System::Type* other) { return Bool::From(TypeIsAssignableFrom(self, other)); }
Bool IsSubclassOfType(System::Type* self, System::Type* other) { return Bool::From(TypeIsSubclassOf(self, other)); }
System::Type* MakeGenericTypeOf(System::Type* self, ManagedArrayOf<System::Type*>* arguments) { return TypeMakeGenericType(self, arguments); }
ConstructorInfo* GetConstructorOf(System::Type* self, ManagedArrayOf<System::Type*>* types) { return TypeGetConstructor(self, types); }
MethodInfo* GetMethodByName(System::Type* self, ManagedString* name) { return TypeGetMethod(self, name); }
// Registered under the same name as GetMethodByName; the longer parameter list tells the two
// apart.
MethodInfo* GetMethodOf(System::Type* self, ManagedString* name, BindingFlags flags, ManagedObject* binder, ManagedArrayOf<System::Type*>* types,
                        ManagedArray* modifiers)
{
    return TypeGetMethod(self, name, static_cast<int32_t>(flags), binder, types, modifiers);
}
ManagedArray* GetCustomAttributesOf(System::Type* self, System::Type* attributeType, Bool inherit)
{
    return TypeGetCustomAttributes(self, attributeType, inherit.IsTrue());
}
// Text form of a Type. Unlike the full name, it has no exception for generic parameters, so they
// get a text here while get_FullName gives null.
ManagedString* TypeText(ManagedObject* self) { return Text(TypeNameOf(TypeGetClass(static_cast<System::Type*>(self)), TypeNameForm::kText)); }
System::Delegate* CreateDelegateFor(System::Type* type, ManagedObject* target, MethodInfo* method) { return DelegateCreateDelegate(type, target, method); }
MethodInfo* MethodOfDelegate(System::Delegate* self) { return DelegateGetMethod(self); }
ManagedObject* TargetOfDelegate(System::Delegate* self) { return DelegateGetTarget(self); }
}

// The reverse of TypeGetClass; together they are the crossing point between class records and
// managed Type objects.
System::Type* TypeOf(ManagedClass* klass)
{
    return static_cast<System::Type*>(mr::ClassGetTypeObject(klass));
}

// The null check runs before the class is read. Callers that want null to give something else,
// such as false or an exception naming the argument, must test for it before calling, as
// TypeIsAssignableFrom and DelegateCreateDelegate do.
ManagedClass* TypeGetClass(System::Type* type)
{
    mr::CheckNull(type);
    return mr::TypeObjectGetClass(type);
}

// throwOnError governs only names that are not found. A null name raises either way.
System::Type* TypeGetType(ManagedString* name, bool throwOnError)
{
    if (name == nullptr)
        mr::RaiseArgumentNull("typeName");
    ManagedClass* klass = nullptr;
    // Longer names are never looked at.
    if (name->length <= kMaxTypeNameLength)
        klass = FindTypeByName(mr::StringToUtf8(name));
    if (klass != nullptr)
        return TypeOf(klass);
    if (throwOnError)
    {
        // An over-long name is not converted even for the error message; a fixed phrase takes its
        // place.
        const std::string text = name->length <= kMaxTypeNameLength ? mr::StringToUtf8(name) : std::string("(a name too long to be a type name)");
        mr::RaiseNamedFormat("System", "TypeLoadException", "Could not load type '%s'.", text.c_str());
    }
    return nullptr;
}

ManagedString* TypeGetFullName(System::Type* type)
{
    ManagedClass* klass = TypeGetClass(type);
    // A generic parameter has no full name, and null tells the caller so.
    // TypeGetAssemblyQualifiedName follows the same rule.
    if ((klass->flags & kClassGenericParameter) != 0)
        return nullptr;
    return Text(TypeNameOf(klass, TypeNameForm::kFullName));
}

ManagedString* TypeGetName(System::Type* type)
{
    return Text(TypeSimpleName(TypeGetClass(type)));
}

// For an array of a class Inner nested in Outer, the steps go from the array to Inner, then to
// Outer, whose namespace is the answer.
ManagedString* TypeGetNamespace(System::Type* type)
{
    const ManagedClass* klass = TypeGetClass(type);
    // Arrays are peeled first, in a loop because an element may be an array itself. Only then is
    // the nesting followed, since it is the element class that may be nested.
    while (mr::ClassIsArray(klass))
        klass = klass->elementClass;
    while (klass->nestingClass != nullptr)
        klass = klass->nestingClass;
    // The global namespace is reported as null, not as an empty string.
    if (klass->nameSpace == nullptr || klass->nameSpace[0] == '\0')
        return nullptr;
    return mr::StringFromUtf8(klass->nameSpace);
}

ManagedString* TypeGetAssemblyQualifiedName(System::Type* type)
{
    ManagedClass* klass = TypeGetClass(type);
    if ((klass->flags & kClassGenericParameter) != 0)
        return nullptr;
    return Text(TypeNameOf(klass, TypeNameForm::kAssemblyQualified));
}

System::Type* TypeGetBaseType(System::Type* type)
{
    ManagedClass* klass = TypeGetClass(type);
    // An interface has no base type. A generic parameter is let through to the parent test below
    // even if its record looks like an interface.
    if (mr::ClassIsInterface(klass) && (klass->flags & kClassGenericParameter) == 0)
        return nullptr;
    return klass->parent != nullptr ? TypeOf(klass->parent) : nullptr;
}

bool TypeIsPrimitive(System::Type* type)
{
    const ManagedClass* klass = TypeGetClass(type);
    // Void is answered false even if its class carries the primitive flag.
    return (klass->flags & kClassPrimitive) != 0 && klass->byvalType.kind != kManagedTypeVoid;
}

bool TypeIsValueType(System::Type* type)
{
    const ManagedClass* klass = TypeGetClass(type);
    // A generic parameter is never reported as a value type, whatever its record says;
    // TypeIsInterface makes the same exception.
    return mr::ClassIsValueType(klass) && (klass->flags & kClassGenericParameter) == 0;
}

bool TypeIsEnum(System::Type* type)
{
    return mr::ClassIsEnum(TypeGetClass(type));
}

bool TypeIsInterface(System::Type* type)
{
    const ManagedClass* klass = TypeGetClass(type);
    return mr::ClassIsInterface(klass) && (klass->flags & kClassGenericParameter) == 0;
}

bool TypeIsGenericTypeDefinition(System::Type* type)
{
    return mr::ClassIsGenericDefinition(TypeGetClass(type));
}

// The receiver is resolved before the argument is tested, so a null receiver is caught even when
// other is null too. A null other simply gives false.
bool TypeIsAssignableFrom(System::Type* self, System::Type* other)
{
    ManagedClass* target = TypeGetClass(self);
    if (other == nullptr)
        return false;
    return mr::ClassIsAssignableFrom(target, TypeGetClass(other));
}

bool TypeIsSubclassOf(System::Type* self, System::Type* other)
{
    ManagedClass* klass = TypeGetClass(self);
    if (other == nullptr)
        mr::RaiseArgumentNull("c");
    ManagedClass* base = TypeGetClass(other);
    // The relation is strict: a class is not a subclass of itself. Implementing an interface does
    // not count either, so an interface as the base gives false.
    return klass != base && !mr::ClassIsInterface(base) && mr::ClassDerivesFrom(klass, base);
}

System::Type* TypeMakeGenericType(System::Type* self, ManagedArrayOf<System::Type*>* typeArguments)
{
    ManagedClass* definition = TypeGetClass(self);
    // Taken up front because two of the messages below need it.
    const std::string name = TypeNameOf(definition, TypeNameForm::kText);
    if (!mr::ClassIsGenericDefinition(definition))
        mr::RaiseNamedFormat("System", "InvalidOperationException",
                             "%s is not a GenericTypeDefinition. MakeGenericType may only be called on a type for which "
                             "Type.IsGenericTypeDefinition is true.", name.c_str());
    if (typeArguments == nullptr)
        mr::RaiseArgumentNull("typeArguments");
    if (typeArguments->length != static_cast<int32_t>(definition->genericArgumentCount))
        mr::RaiseNamed("System", "ArgumentException",
                       "The number of generic arguments provided doesn't equal the arity of the generic type definition.");
    ManagedClass* arguments[8];
    // This check has to stand before the loop, which writes into the eight-entry array with no
    // bound of its own.
    if (typeArguments->length > 8)
        mr::RaiseNamed("System", "NotSupportedException", "Generic classes of more than eight type parameters are not supported.");
    for (int32_t i = 0; i < typeArguments->length; ++i)
    {
        if (typeArguments->Data()[i] == nullptr)
            mr::RaiseArgumentNull("typeArguments");
        arguments[i] = TypeGetClass(typeArguments->Data()[i]);
    }
    // Null here means that the runtime has no such instance. It is reported as not supported,
    // since code for it cannot be made at run time.
    ManagedClass* instance = mr::ClassInflateGeneric(definition, arguments, typeArguments->length);
    if (instance == nullptr)
        mr::RaiseNamedFormat("System", "NotSupportedException",
                             "The generic instance of %s over these type arguments was not compiled ahead of time.", name.c_str());
    return TypeOf(instance);
}

// Finds a public instance constructor with exactly these parameter types, or the implicit one.
// Returns null if neither exists. The type list is read before the interface check, so a null list
// raises even for an interface.
ConstructorInfo* TypeGetConstructor(System::Type* self, ManagedArrayOf<System::Type*>* types)
{
    ManagedClass* klass = TypeGetClass(self);
    const TypeList list = ReadTypes(types);
    if (mr::ClassIsInterface(klass))
        return nullptr;
    ManagedMethod* found = nullptr;
    bool hasConstructors = false;
    const int count = mr::ClassGetMethodCount(klass);
    for (int i = 0; i < count && found == nullptr; ++i)
    {
        ManagedMethod* method = mr::ClassGetMethodAt(klass, i);
        if (strcmp(method->name, ".ctor") != 0 || !mr::MethodIsInstance(method))
            continue;
        // Set for a constructor of any access level and any parameters. A class whose only
        // constructor is private therefore gives null rather than an implicit public one.
        hasConstructors = true;
        if ((method->attributes & kMethodAttrAccessMask) == kMethodAttrPublic && ParametersAre(method, list))
            found = method;
    }
    // A reference class that declares no constructor has the implicit
    // parameterless one: its parameterless construction.
    const bool implicitConstructor = found == nullptr && !hasConstructors && list.count == 0 && !mr::ClassIsValueType(klass) &&
                                     !mr::ClassIsArray(klass) && (klass->flags & (kClassString | kClassGenericParameter)) == 0;
    if (found == nullptr && !implicitConstructor)
        return nullptr;
    ConstructorInfo* info = mr::New<ConstructorInfo>();
    // Null when the implicit constructor was chosen. get_Name, GetParameters and Invoke recognise
    // it by this null.
    info->method = found;
    info->declaringClass = klass;
    return info;
}

// Lookup by exact parameter types. The walk goes from derived to base and ends at the first match,
// so an override or hiding method wins over the base's and no ambiguity is ever raised.
MethodInfo* TypeGetMethod(System::Type* self, ManagedString* name, int32_t bindingFlags, ManagedObject* binder,
                          ManagedArrayOf<System::Type*>* types, ManagedArray* modifiers)
{
    ManagedClass* klass = TypeGetClass(self);
    if (name == nullptr)
        mr::RaiseArgumentNull("name");
    const TypeList list = ReadTypes(types);
    // Refused outright, so that a caller never gets a result that silently ignored its binder or
    // modifiers.
    if (binder != nullptr || modifiers != nullptr)
        mr::RaiseNamed("System", "NotSupportedException", "Method lookup takes no binder and no parameter modifiers.");
    const WantedName wanted(name);
    ManagedMethod* found = nullptr;
    ForEachCandidate(klass, wanted, bindingFlags, [&](ManagedMethod* method) {
        if (!ParametersAre(method, list))
            return false;
        found = method;
        return true;
    });
    return found != nullptr ? NewMethodInfo(found) : nullptr;
}

// Lookup by name alone, among public methods and with case respected. If the derived class and its
// base both declare Run(Int32), the derived one is returned; if the base has Run(String) instead,
// the call raises as ambiguous.
MethodInfo* TypeGetMethod(System::Type* self, ManagedString* name)
{
    ManagedClass* klass = TypeGetClass(self);
    if (name == nullptr)
        mr::RaiseArgumentNull("name");
    const WantedName wanted(name);
    // FlattenHierarchy is absent, so a base's static methods are not found this way.
    const int32_t flags = Flag(BindingFlags::Public) | Flag(BindingFlags::Instance) | Flag(BindingFlags::Static);
    ManagedMethod* found = nullptr;
    ForEachCandidate(klass, wanted, flags, [&](ManagedMethod* method) {
        // A base's method of the same parameters is hidden by the one found first.
        if (found == nullptr)
            found = method;
        else if (!SameParameters(found, method))
            mr::RaiseNamed("System.Reflection", "AmbiguousMatchException", "Ambiguous match found.");
        // Keeps the walk going after a hit, because an overload further up the chain must still be
        // noticed.
        return false;
    });
    return found != nullptr ? NewMethodInfo(found) : nullptr;
}

ManagedArray* TypeGetCustomAttributes(System::Type* self, System::Type* attributeType, bool inherit)
{
    ManagedClass* klass = TypeGetClass(self);
    if (attributeType == nullptr)
        mr::RaiseArgumentNull("attributeType");
    ManagedClass* attributeClass = TypeGetClass(attributeType);
    // An interface is accepted as the filter too; any other class must derive from Attribute or be
    // Attribute.
    if (!mr::ClassIsInterface(attributeClass) && !mr::ClassDerivesFrom(attributeClass, mr::ClassOf<System::Attribute>()))
        mr::RaiseNamed("System", "ArgumentException", "Type passed in must be derived from System.Attribute or System.Attribute itself.");
    return mr::ClassGetCustomAttributes(klass, attributeClass, inherit);
}

// Passes null through, so a caller can hand on a failed lookup without testing it.
MethodInfo* MethodInfoFor(ManagedMethod* method)
{
    return method != nullptr ? NewMethodInfo(method) : nullptr;
}

ManagedMethod* MethodInfoGetMethod(const MethodBase* info)
{
    return info != nullptr ? RecordOf(info) : nullptr;
}

// The type and method are checked by name here. The target goes on as it is, null included, and is
// left for the runtime's DelegateCreate to judge.
System::Delegate* DelegateCreateDelegate(System::Type* type, ManagedObject* target, MethodInfo* method)
{
    if (type == nullptr)
        mr::RaiseArgumentNull("type");
    if (method == nullptr)
        mr::RaiseArgumentNull("method");
    return mr::DelegateCreate(TypeGetClass(type), target, RecordOf(method));
}

MethodInfo* DelegateGetMethod(System::Delegate* d)
{
    mr::CheckNull(d);
    ManagedMethod* method = mr::DelegateGetMethod(d);
    // A delegate may carry just a native entry point. The record is then searched for by that
    // address, and if none is found the result is null.
    if (method == nullptr && d->methodPointer != nullptr)
        method = mr::MethodFromEntryPoint(d->methodPointer);
    return MethodInfoFor(method);
}

ManagedObject* DelegateGetTarget(System::Delegate* d)
{
    return mr::CheckNull(d)->target;
}

// Bases are added ahead of the classes derived from them: MemberInfo, then MethodBase, then
// MethodInfo and ConstructorInfo. Property getters are registered under their "get_" names and
// marked as special names.
void AddReflection(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BindingFlags>();
    assembly.Add<System::Reflection::AmbiguousMatchException>();
    assembly.Add<System::Reflection::MemberInfo>();
    assembly.Add<MethodBase>();
    assembly.Add<MethodInfo>();
    assembly.Add<ConstructorInfo>();
    assembly.Add<ParameterInfo>();
    assembly.Extend<System::Type>()
        .Method("GetType", &GetTypeByNameQuietly)
        .Method("GetType", &GetTypeByName)
        .InstanceMethod("get_FullName", &FullNameOf, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Name", &NameOf, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Namespace", &NamespaceOf, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_AssemblyQualifiedName", &AssemblyQualifiedNameOf, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_BaseType", &BaseTypeOf, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_IsPrimitive", &IsPrimitiveType, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_IsValueType", &IsValueTypeType, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_IsEnum", &IsEnumType, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_IsInterface", &IsInterfaceType, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_IsGenericTypeDefinition", &IsGenericTypeDefinitionType, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("IsAssignableFrom", &IsAssignableFromType)
        .InstanceMethod("IsSubclassOf", &IsSubclassOfType)
        .InstanceMethod("MakeGenericType", &MakeGenericTypeOf)
        .InstanceMethod("GetConstructor", &GetConstructorOf)
        .InstanceMethod("GetMethod", &GetMethodByName)
        .InstanceMethod("GetMethod", &GetMethodOf)
        .InstanceMethod("GetCustomAttributes", &GetCustomAttributesOf);
    // Static because its address is handed to the type's registration and must stay valid
    // afterwards. The equality and hash slots are left null; only the text is supplied.
    static const mr::ObjectVTable typeTable = {nullptr, nullptr, &TypeText};
    assembly.Extend<System::Type>().VTable(&typeTable);
    assembly.Extend<System::Delegate>()
        .Method("CreateDelegate", &CreateDelegateFor)
        .InstanceMethod("get_Method", &MethodOfDelegate, kMethodAttrPublic | kMethodAttrSpecialName)
        .InstanceMethod("get_Target", &TargetOfDelegate, kMethodAttrPublic | kMethodAttrSpecialName);
}
}

// --- MethodBase, MethodInfo, ConstructorInfo ---

ManagedString* System::Reflection::MethodBase::get_Name()
{
    // Covers the implicit constructor, which has no record to take a name from.
    const ManagedMethod* record = baselib::RecordOf(this);
    return mr::StringFromUtf8(record != nullptr ? record->name : ".ctor");
}

System::Type* System::Reflection::MethodBase::get_DeclaringType()
{
    return baselib::TypeOf(baselib::DeclaringClassOf(this));
}

ManagedArrayOf<System::Reflection::ParameterInfo*>* System::Reflection::MethodBase::GetParameters()
{
    return baselib::ParametersOf(this);
}

ManagedString* System::Reflection::MethodInfo::get_Name()
{
    // No null test as in MethodBase: NewMethodInfo is only called with a record that was found.
    return mr::StringFromUtf8(baselib::RecordOf(this)->name);
}

System::Type* System::Reflection::MethodInfo::get_DeclaringType()
{
    return baselib::TypeOf(baselib::DeclaringClassOf(this));
}

System::Type* System::Reflection::MethodInfo::get_ReturnType()
{
    return baselib::TypeOf(baselib::RecordOf(this)->returnType->klass);
}

ManagedArrayOf<System::Reflection::ParameterInfo*>* System::Reflection::MethodInfo::GetParameters()
{
    return baselib::ParametersOf(this);
}

Bool System::Reflection::MethodInfo::get_IsStatic()
{
    return Bool::From(!mr::MethodIsInstance(baselib::RecordOf(this)));
}

Bool System::Reflection::MethodInfo::get_IsPublic()
{
    // Compared as a whole value within the mask, as in PassesFlags, because access levels are not
    // separate bits.
    return Bool::From((baselib::RecordOf(this)->attributes & kMethodAttrAccessMask) == kMethodAttrPublic);
}

Bool System::Reflection::MethodInfo::get_IsPrivate()
{
    return Bool::From((baselib::RecordOf(this)->attributes & kMethodAttrAccessMask) == kMethodAttrPrivate);
}

Bool System::Reflection::MethodInfo::get_IsVirtual()
{
    return Bool::From((baselib::RecordOf(this)->attributes & kMethodAttrVirtual) != 0);
}

Bool System::Reflection::MethodInfo::get_IsAbstract()
{
    return Bool::From((baselib::RecordOf(this)->attributes & kMethodAttrAbstract) != 0);
}

// Checks the argument count, then the target, then resolves virtual dispatch, and only then calls.
// For a static method obj is ignored and the runtime gets a null target.
ManagedObject* System::Reflection::MethodInfo::Invoke(ManagedObject* obj, ManagedArrayOf<ManagedObject*>* parameters)
{
    ManagedMethod* method = baselib::RecordOf(this);
    void* arguments[mr::kInvokeMaxArguments] = {};
    const int32_t count = baselib::ReadArguments(method, parameters, arguments);
    void* target = nullptr;
    if (mr::MethodIsInstance(method))
    {
        if (obj == nullptr)
            mr::RaiseNamed("System.Reflection", "TargetException", "Non-static method requires a target.");
        if (!mr::ClassIsSubclassOf(obj->klass, method->klass))
            mr::RaiseNamed("System.Reflection", "TargetException", "Object does not match target type.");
        // Picks the override that belongs to the object's own class, so invoking a base's
        // MethodInfo on a derived object runs the derived method.
        if ((method->attributes & kMethodAttrVirtual) != 0)
            method = mr::ObjectGetVirtualMethod(obj, method);
        // Must follow the virtual lookup, since the target is worked out for the method that will
        // really run.
        target = mr::ObjectInvokeTarget(method, obj);
    }
    ManagedObject* result = mr::RuntimeInvokeRaising(method, target, arguments, count, mr::kInvokeConvertArguments);
    // Reached only when the call has returned; by-reference results then go into the caller's own
    // array.
    baselib::WriteBackArguments(method, parameters, arguments);
    return result;
}

ManagedArray* System::Reflection::MethodInfo::GetCustomAttributes(Type* attributeType, Bool inherit)
{
    if (attributeType == nullptr)
        mr::RaiseArgumentNull("attributeType");
    return mr::MethodGetCustomAttributes(baselib::RecordOf(this), baselib::TypeGetClass(attributeType));
}

System::Type* System::Reflection::ConstructorInfo::get_DeclaringType()
{
    return baselib::TypeOf(baselib::DeclaringClassOf(this));
}

ManagedArrayOf<System::Reflection::ParameterInfo*>* System::Reflection::ConstructorInfo::GetParameters()
{
    return baselib::ParametersOf(this);
}

// Creates the object and then runs the constructor on it, if there is one. The argument count is
// checked before the class, so a wrong count on an abstract class raises the count mismatch.
ManagedObject* System::Reflection::ConstructorInfo::Invoke(ManagedArrayOf<ManagedObject*>* parameters)
{
    ManagedClass* klass = baselib::DeclaringClassOf(this);
    ManagedMethod* constructor = baselib::RecordOf(this);
    void* arguments[mr::kInvokeMaxArguments] = {};
    const int32_t count = baselib::ReadArguments(constructor, parameters, arguments);
    if (mr::ClassIsAbstract(klass) || mr::ClassIsInterface(klass))
        mr::RaiseNamed("System", "MemberAccessException", "Cannot create an abstract class.");
    if (mr::ClassIsValueType(klass))
    {
        // The constructor gets the address of the value inside the box, so what it writes ends up
        // in the object that is returned.
        ManagedObject* boxed = mr::ObjectNew(klass);
        if (constructor != nullptr)
            mr::RuntimeInvokeRaising(constructor, mr::ObjectUnbox(boxed), arguments, count, mr::kInvokeConvertArguments);
        baselib::WriteBackArguments(constructor, parameters, arguments);
        return boxed;
    }
    // For the implicit constructor this call is the whole of the construction, and nothing more is
    // run below.
    ManagedObject* instance = mr::ObjectNewConstructed(klass);
    if (constructor != nullptr)
        mr::RuntimeInvokeRaising(constructor, instance, arguments, count, mr::kInvokeConvertArguments);
    baselib::WriteBackArguments(constructor, parameters, arguments);
    return instance;
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::BindingFlags)
{
    using System::Reflection::BindingFlags;
    builder.Name("System.Reflection", "BindingFlags").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Value("Default", BindingFlags::Default).Value("IgnoreCase", BindingFlags::IgnoreCase);
    builder.Value("DeclaredOnly", BindingFlags::DeclaredOnly).Value("Instance", BindingFlags::Instance);
    builder.Value("Static", BindingFlags::Static).Value("Public", BindingFlags::Public);
    builder.Value("NonPublic", BindingFlags::NonPublic).Value("FlattenHierarchy", BindingFlags::FlattenHierarchy);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::AmbiguousMatchException)
{
    // Registered under the same namespace and name that TypeGetMethod uses when it raises an
    // ambiguous match.
    builder.Name("System.Reflection", "AmbiguousMatchException").Base<System::SystemException>().Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::MemberInfo)
{
    builder.Name("System.Reflection", "MemberInfo").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::MethodBase)
{
    builder.Name("System.Reflection", "MethodBase").Base<System::Reflection::MemberInfo>().Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable);
    // Installs the equality, hash and text functions that work on the two fields registered next.
    builder.VTable(&baselib::kMethodBaseTable);
    builder.Field("_method", &System::Reflection::MethodBase::method);
    builder.Field("_declaringClass", &System::Reflection::MethodBase::declaringClass);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::MethodInfo)
{
    using System::Reflection::MethodInfo;
    builder.Name("System.Reflection", "MethodInfo").Base<System::Reflection::MethodBase>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // Marks the methods that serve as property getters; Invoke, GetParameters and
    // GetCustomAttributes are registered without it.
    const uint32_t getter = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Method("get_Name", &MethodInfo::get_Name, getter).Method("get_DeclaringType", &MethodInfo::get_DeclaringType, getter);
    builder.Method("get_ReturnType", &MethodInfo::get_ReturnType, getter).Method("GetParameters", &MethodInfo::GetParameters);
    builder.Method("get_IsStatic", &MethodInfo::get_IsStatic, getter).Method("get_IsPublic", &MethodInfo::get_IsPublic, getter);
    builder.Method("get_IsPrivate", &MethodInfo::get_IsPrivate, getter).Method("get_IsVirtual", &MethodInfo::get_IsVirtual, getter);
    builder.Method("get_IsAbstract", &MethodInfo::get_IsAbstract, getter);
    builder.Method("Invoke", &MethodInfo::Invoke).Method("GetCustomAttributes", &MethodInfo::GetCustomAttributes);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::ConstructorInfo)
{
    using System::Reflection::ConstructorInfo;
    builder.Name("System.Reflection", "ConstructorInfo").Base<System::Reflection::MethodBase>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Method("get_DeclaringType", &ConstructorInfo::get_DeclaringType, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("GetParameters", &ConstructorInfo::GetParameters).Method("Invoke", &ConstructorInfo::Invoke);
}

QUARN_DEFINE_MANAGED_TYPE(System::Reflection::ParameterInfo)
{
    using System::Reflection::ParameterInfo;
    builder.Name("System.Reflection", "ParameterInfo").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("ClassImpl", &ParameterInfo::parameterType).Field("PositionImpl", &ParameterInfo::position);
    builder.Field("MemberImpl", &ParameterInfo::member);
    const uint32_t getter = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Method("get_ParameterType", &ParameterInfo::get_ParameterType, getter).Method("get_Position", &ParameterInfo::get_Position, getter);
    builder.Method("get_Member", &ParameterInfo::get_Member, getter);
}
