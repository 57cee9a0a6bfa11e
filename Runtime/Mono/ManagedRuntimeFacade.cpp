/*
 * Gives the scripting layer plain functions over the mr runtime, for managed objects, classes,
 * fields and methods. Many of them hand straight on to mr or read one field of the metadata, and
 * these do no null check of their own. The rest add something: caught exceptions on creation and
 * construction, string conversion, a class search over the assembly list, and attribute texts that
 * stay valid. Internal calls are registered through a function set before ManagedRuntimeStart,
 * which runs it ahead of the runtime's own start.
 */
#include "Runtime/Mono/ManagedRuntimeFacade.h"

#include <mutex>
#include <set>
#include <string>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedLiveness.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedWrapper.h"

// --- Objects ---

ManagedObject* ManagedObjectNew(ManagedClass* klass)
{
    ManagedObject* object = nullptr;
    ManagedObject* exception = nullptr;
    // An exception raised by ObjectNew is caught and dropped here, and the assignment to object is
    // then never reached, so the caller sees only null. Running the constructor is a separate
    // step.
    mr::CatchInto(&exception, [&object, klass] { object = mr::ObjectNew(klass); });
    return object;
}

ManagedObject* ManagedObjectNewBound(ManagedClass* klass, Object* native)
{
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    return BindManagedWrapper(object, native);
}

// Three outcomes: null with no exception when the object could not be made, an object with no
// exception, or an object together with the exception its constructor raised. A non-null result
// alone therefore does not mean that construction succeeded.
ManagedObject* ManagedObjectNewBoundConstructed(ManagedClass* klass, Object* native, ManagedObject** exceptionOut)
{
    *exceptionOut = nullptr;
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // Bound before construction, so that managed constructor code already finds its native object.
    BindManagedWrapper(object, native);
    mr::ObjectConstructCatch(object, exceptionOut);
    return object;
}

void ManagedObjectConstruct(ManagedObject* object)
{
    mr::ObjectConstruct(object);
}

void ManagedObjectConstructCatch(ManagedObject* object, ManagedObject** exceptionOut)
{
    mr::ObjectConstructCatch(object, exceptionOut);
}

// A constructor's exception ends in the log and the caller is not told of it; a null object is
// skipped, so the result of a failed ManagedObjectNew can be passed in.
void ManagedObjectConstructLogged(ManagedObject* object)
{
    if (object == nullptr)
        return;
    ManagedObject* exception = nullptr;
    if (!mr::ObjectConstructCatch(object, &exception))
        LogManagedException(exception, 0);
}

ManagedObject* ManagedValueBox(ManagedClass* klass, const void* value)
{
    return mr::ValueBox(klass, value);
}

ManagedMethod* ManagedObjectGetVirtualMethod(ManagedObject* object, ManagedMethod* method)
{
    return mr::ObjectGetVirtualMethod(object, method);
}

// --- Strings ---

std::string ManagedStringToUtf8(const ManagedString* string)
{
    // Null and empty both give an empty result. Past this check the length is above zero, so the
    // cast to size_t cannot wrap.
    if (string == nullptr || string->Length() <= 0)
        return std::string();
    const size_t units = static_cast<size_t>(string->Length());
    // ASCII text (keys, names, paths) is copied straight into the result:
    // no scratch buffer, and short texts stay in the string's own storage.
    const char16_t* chars = string->Chars();
    size_t ascii = 0;
    // Counts the leading units below 0x80, which take one byte each in UTF-8. For U+0061 U+00E9 it
    // stops at 1 of 2, and the whole text takes the conversion below.
    while (ascii < units && chars[ascii] < 0x80)
        ++ascii;
    if (ascii == units)
    {
        std::string text(units, '\0');
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<char>(chars[i]);
        return text;
    }
    // A UTF-16 unit needs at most 3 bytes of UTF-8, and a surrogate pair 4 for its two units, so 4
    // bytes a unit is always enough. For U+0061 U+00E9 the buffer has 8 bytes and written is 3.
    char* buffer = static_cast<char*>(QUARN_MALLOC_ALIGNED(kMemTempAlloc, units * 4, 16));
    const size_t written = mr::Utf16ToUtf8(string->Chars(), units, buffer);
    std::string text(buffer, written);
    QUARN_FREE(kMemTempAlloc, buffer);
    return text;
}

ManagedString* ManagedStringFromUtf8(const char* text)
{
    return mr::StringFromUtf8(text);
}

std::string ManagedStringArgToUtf8(const ManagedString* argument)
{
    return ManagedStringToUtf8(argument);
}

std::string ManagedStringArgToUtf8Copy(const ManagedString* argument)
{
    return ManagedStringToUtf8(argument);
}

// --- Arrays ---

ManagedArray* ManagedArrayNew(ManagedClass* elementClass, int32_t length)
{
    return mr::ArrayNew(elementClass, length);
}

ManagedClass* ManagedArrayClassOf(ManagedClass* elementClass, int rank)
{
    return mr::ArrayClassOf(elementClass, rank);
}

int32_t ManagedClassElementSize(const ManagedClass* klass)
{
    return mr::ClassElementSize(klass);
}

int32_t ManagedArrayClassElementSize(const ManagedClass* arrayClass)
{
    return arrayClass->arrayElementSize;
}

// --- Images and classes ---

ManagedImage* ManagedCoreLibraryImage()
{
    return mr::CoreLibraryImage();
}

ManagedImage* ManagedDomainAssemblyOpen(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return mr::ImageLoad(name);
}

ManagedClass* ManagedImageFindClass(ManagedImage* image, const char* nameSpace, const char* name)
{
    return mr::ImageFindClass(image, nameSpace, name);
}

ManagedClass* ManagedClassFromName(const char* assemblyName, const char* nameSpace, const char* name)
{
    // The named assembly first: a game class and an engine class may share
    // namespace and name.
    if (ManagedImage* named = FindManagedAssemblyImageByName(assemblyName))
    {
        // A miss in the named assembly is no failure yet: the search goes on over the listed
        // assemblies, so the class returned can belong to an assembly other than the one named.
        if (ManagedClass* klass = mr::ImageFindClass(named, nameSpace, name))
            return klass;
    }
    return FindClassInManagedAssemblies(nameSpace, name);
}

const char* ManagedClassGetName(const ManagedClass* klass)
{
    // Reads through klass, so klass must not be null, as in the other getters that return a field
    // directly.
    return klass->name;
}

const char* ManagedClassGetNamespace(const ManagedClass* klass)
{
    return klass->nameSpace;
}

ManagedImage* ManagedClassGetImage(const ManagedClass* klass)
{
    return mr::ClassGetImage(klass);
}

const char* ManagedClassGetImageName(const ManagedClass* klass)
{
    return mr::ImageGetName(mr::ClassGetImage(klass));
}

ManagedClass* ManagedClassGetParent(const ManagedClass* klass)
{
    return klass->parent;
}

ManagedClass* ManagedClassGetElementClass(const ManagedClass* klass)
{
    return klass->elementClass;
}

bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other)
{
    return mr::ClassIsSubclassOf(klass, other);
}

bool ManagedClassDerivesFrom(const ManagedClass* klass, const ManagedClass* other)
{
    return mr::ClassDerivesFrom(klass, other);
}

bool ManagedClassIsValueType(const ManagedClass* klass)
{
    return mr::ClassIsValueType(klass);
}

bool ManagedClassIsEnum(const ManagedClass* klass)
{
    return mr::ClassIsEnum(klass);
}

const ManagedType* ManagedEnumGetUnderlyingType(const ManagedClass* klass)
{
    return mr::EnumGetUnderlyingType(klass);
}

bool ManagedClassIsAbstract(const ManagedClass* klass)
{
    return mr::ClassIsAbstract(klass);
}

bool ManagedClassIsInterface(const ManagedClass* klass)
{
    return mr::ClassIsInterface(klass);
}

bool ManagedClassIsGenericDefinition(const ManagedClass* klass)
{
    return mr::ClassIsGenericDefinition(klass);
}

bool ManagedClassIsGenericInstance(const ManagedClass* klass)
{
    return mr::ClassIsGenericInstance(klass);
}

bool ManagedClassIsGenericList(const ManagedClass* klass)
{
    return mr::ClassIsGenericList(klass);
}

ManagedField* ManagedGenericListItemsField(const ManagedClass* klass)
{
    return mr::GenericListItemsField(klass);
}

uint32_t ManagedClassGetFlags(const ManagedClass* klass)
{
    return klass->typeAttributes;
}

uint32_t ManagedClassInstanceSize(const ManagedClass* klass)
{
    return klass->instanceSize;
}

const ManagedType* ManagedClassGetType(const ManagedClass* klass)
{
    return mr::ClassGetType(klass);
}

ManagedObject* ManagedClassGetTypeObject(ManagedClass* klass)
{
    return mr::ClassGetTypeObject(klass);
}

// Appends to out and does not clear it: a list of 2 entries and a class with 3 methods give 5. The
// field and nested class forms below do the same.
void ManagedClassGetMethods(const ManagedClass* klass, dynamic_array<ManagedMethod*>& out)
{
    const int count = mr::ClassGetMethodCount(klass);
    for (int i = 0; i < count; ++i)
        out.push_back(mr::ClassGetMethodAt(klass, i));
}

void ManagedClassGetFields(const ManagedClass* klass, dynamic_array<ManagedField*>& out)
{
    const int count = mr::ClassGetFieldCount(klass);
    for (int i = 0; i < count; ++i)
        out.push_back(mr::ClassGetFieldAt(klass, i));
}

void ManagedClassGetNestedClasses(const ManagedClass* klass, dynamic_array<ManagedClass*>& out)
{
    const int count = mr::ClassGetNestedClassCount(klass);
    for (int i = 0; i < count; ++i)
        out.push_back(mr::ClassGetNestedClass(klass, i));
}

ManagedField* ManagedClassGetField(const ManagedClass* klass, const char* name)
{
    return mr::ClassGetFieldByName(klass, name);
}

void* ManagedClassGetStaticFieldAddress(ManagedClass* klass, const ManagedField* field)
{
    // Only a static field with storage, declared by this very class, has an address here. An
    // inherited static is refused, so pass the class that declares it; a literal is a compile-time
    // constant and has no slot in the static data.
    if (klass == nullptr || field == nullptr || field->parent != klass || (field->attributes & kFieldAttrStatic) == 0 ||
        (field->attributes & kFieldAttrLiteral) != 0)
        return nullptr;
    // Runs before staticData is read, since the static storage is only relied on once the class is
    // initialized. A field at offset 16 then lies 16 bytes into that block.
    mr::ClassEnsureInitialized(klass);
    return klass->staticData != nullptr ? static_cast<char*>(klass->staticData) + field->offset : nullptr;
}

bool ManagedClassHasAttribute(const ManagedClass* klass, const ManagedClass* attributeClass)
{
    return mr::ClassHasAttribute(klass, attributeClass);
}

bool ManagedFieldHasAttribute(const ManagedField* field, const ManagedClass* attributeClass)
{
    return mr::FieldHasAttribute(field, attributeClass);
}

bool ManagedMethodHasAttribute(const ManagedMethod* method, const ManagedClass* attributeClass)
{
    return mr::MethodHasAttribute(method, attributeClass);
}

// Collects one string field from each attribute of the given class on the field, in the order the
// attributes are returned. Nothing is appended for a missing attribute class, an unknown field
// name or a null text, and out is not cleared.
void ManagedFieldGetAttributeTexts(const ManagedField* field, ManagedClass* attributeClass, const char* stringFieldName,
                                   dynamic_array<const char*>& out)
{
    if (field == nullptr || attributeClass == nullptr || field->customAttributes == nullptr)
        return;
    ManagedField* textField = mr::ClassGetFieldByName(attributeClass, stringFieldName);
    ManagedArray* attributes = mr::FieldGetCustomAttributes(field, attributeClass);
    if (textField == nullptr || attributes == nullptr)
        return;
    // Interned: command lists keep these pointers and may outlive the
    // attribute objects.
    static std::mutex internMutex;
    // Allocated once and never deleted, so the texts also outlive static destruction at exit.
    static std::set<std::string>* interned = new std::set<std::string>();
    for (int32_t i = 0; i < attributes->length; ++i)
    {
        ManagedObject* attribute = mr::ArrayGetReference(attributes, i);
        if (attribute == nullptr)
            continue;
        // Instance field offsets count from the start of the object, so the reference lies at the
        // object's address plus the offset. The field's type is not checked: stringFieldName must
        // name a string field.
        const ManagedString* text =
            *reinterpret_cast<ManagedString* const*>(reinterpret_cast<const char*>(attribute) + textField->offset);
        if (text == nullptr)
            continue;
        std::lock_guard<std::mutex> lock(internMutex);
        // insert returns the existing element when the text is already there, so equal texts share
        // one pointer. A std::set does not move its elements when it grows, which keeps earlier
        // pointers valid.
        out.push_back(interned->insert(mr::StringToUtf8(text)).first->c_str());
    }
}

// --- Types ---

ManagedClass* ManagedClassFromType(const ManagedType* type)
{
    return mr::ClassFromType(type);
}

ManagedClass* ManagedTypeGetElementClass(const ManagedType* type)
{
    return mr::TypeGetElementClass(type);
}

int ManagedTypeGetKind(const ManagedType* type)
{
    return mr::TypeGetKind(type);
}

char* ManagedTypeGetName(const ManagedType* type)
{
    return mr::TypeGetName(type);
}

// Releases blocks the runtime hands out, such as the name from ManagedTypeGetName, which its
// caller owns.
void ManagedRuntimeFree(void* block)
{
    mr::MetadataFree(block);
}

// --- Fields ---

const char* ManagedFieldGetName(const ManagedField* field)
{
    return field->name;
}

const ManagedType* ManagedFieldGetType(const ManagedField* field)
{
    return field->type;
}

ManagedClass* ManagedFieldGetParent(const ManagedField* field)
{
    return field->parent;
}

// Counted from the object's start for an instance field, and from the class's static data for a
// static one.
uint32_t ManagedFieldGetOffset(const ManagedField* field)
{
    return field->offset;
}

uint32_t ManagedFieldGetAttributes(const ManagedField* field)
{
    return field->attributes;
}

// --- Methods ---

const char* ManagedMethodGetName(const ManagedMethod* method)
{
    return method->name;
}

ManagedClass* ManagedMethodGetClass(const ManagedMethod* method)
{
    return method->klass;
}

const ManagedType* ManagedMethodGetReturnType(const ManagedMethod* method)
{
    return method->returnType;
}

int ManagedMethodParameterCount(const ManagedMethod* method)
{
    return method->parameterCount;
}

const ManagedType* ManagedMethodGetParameterType(const ManagedMethod* method, int index)
{
    return mr::MethodGetParameterType(method, index);
}

bool ManagedMethodIsInstance(const ManagedMethod* method)
{
    return mr::MethodIsInstance(method);
}

ManagedMethod* ManagedClassFindMethodFiltered(const ManagedClass* klass, const char* name, int parameterCount, int flags)
{
    return mr::ClassFindMethodFiltered(klass, name, parameterCount, flags);
}

// --- Invocation ---

std::string UnsupportedEnumMessage(const ManagedField* field)
{
    // Each lookup may give null, and the next is then skipped, so the message is still built, with
    // an empty type name. The field and its parent must exist.
    ManagedClass* enumClass = ManagedClassFromType(ManagedFieldGetType(field));
    const ManagedType* underlying = enumClass != nullptr ? ManagedEnumGetUnderlyingType(enumClass) : nullptr;
    char* typeName = underlying != nullptr ? ManagedTypeGetName(underlying) : nullptr;
    const std::string message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
                                             ManagedFieldGetName(field), ManagedClassGetName(ManagedFieldGetParent(field)));
    // Freed only now because FormatString reads the name; the message holds its own copy.
    ManagedRuntimeFree(typeName);
    return message;
}

// --- GC handles, threads and the collector ---

ManagedObject* ManagedGCHandleGetTarget(uint32_t handle)
{
    return mr::GCHandleGetTarget(handle);
}

ManagedThread* ManagedThreadCurrent()
{
    return mr::ThreadCurrent();
}

void ManagedGCCollect()
{
    mr::GCCollect();
}

// Starts a walk whose result is passed to the two calls below, for a root object or for the
// statics, and last to ManagedLivenessEnd.
ManagedLivenessWalk* ManagedLivenessBegin(ManagedClass* filter, int capacity, ManagedLivenessReportFunction report, void* userData,
                                          ManagedWorldFunction stopWorld, ManagedWorldFunction startWorld)
{
    return mr::LivenessBegin(filter, capacity, report, userData, stopWorld, startWorld);
}

void ManagedLivenessFromRoot(ManagedObject* root, ManagedLivenessWalk* walk)
{
    mr::LivenessFromRoot(root, walk);
}

void ManagedLivenessFromStatics(ManagedLivenessWalk* walk)
{
    mr::LivenessFromStatics(walk);
}

void ManagedLivenessEnd(ManagedLivenessWalk* walk)
{
    mr::LivenessEnd(walk);
}

// --- The runtime's life and the internal calls ---

namespace
{
InternalCallRegistrationFunction s_RegisterInternalCalls = nullptr;
}

// Takes effect at the next ManagedRuntimeStart, so it must be called before it; a second call
// replaces the first function and null removes it.
void SetInternalCallRegistrationFunction(InternalCallRegistrationFunction function)
{
    s_RegisterInternalCalls = function;
}

InternalCallRegistrationFunction GetInternalCallRegistrationFunction()
{
    return s_RegisterInternalCalls;
}

bool ManagedRuntimeStart(const char* dataFolder, const char* configFolder, int argc, const char* const* argv)
{
    // The registry is complete before any managed code can look a call up.
    if (s_RegisterInternalCalls != nullptr)
        s_RegisterInternalCalls();
    return mr::RuntimeStart(dataFolder, configFolder, argc, argv);
}

void ManagedRuntimeShutdown()
{
    // Cleared before the shutdown, so that no stack trace is asked for through it while the
    // runtime goes down.
    SetStackTraceProvider(nullptr);
    mr::RuntimeShutdown();
}

void RegisterInternalCall(const char* name, const void* function)
{
    mr::RegisterInternalCall(name, function);
}

const void* ResolveInternalCall(const char* name)
{
    return mr::ResolveInternalCall(name);
}
