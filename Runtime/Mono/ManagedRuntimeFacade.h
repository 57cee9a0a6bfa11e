// The engine's one way into the managed runtime: small operations on managed
// classes, methods, fields, objects, strings, arrays, GC handles, threads and
// the internal-call registry. Every native part of the engine calls these and
// never Kits/ManagedRuntime directly. Most operations forward one call; the
// few with logic of their own (string conversion, the class search over the
// loaded assemblies, the constructing forms) say so. Raising managed
// exceptions is ManagedExceptionRaise.h.
//
// Seven operations of this façade are engine-wide entry points that every
// layer calls, so they are declared once, in
// Runtime/Core/Scripting/ScriptingBridge.h, and reach the runtime through the
// installed bridge (MonoScriptingBridge.h): ManagedGCHandleNewPinned,
// ManagedGCHandleFree, ManagedDomainGet, ManagedThreadAttach (attaches the
// calling thread; its record is ManagedThreadCurrent), ManagedThreadDetach
// (detaches the calling thread), ManagedTypeObjectGetClass and
// ManagedStringFromUtf8Length (a new string of the UTF-8 bytes, as an object).
//
// Queries on a null handle are the caller's to avoid, except where a comment
// says null-safe. Main thread, except where an operation says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"

class Object;
struct ManagedThread;
struct ManagedLivenessWalk;
template<class T>
class dynamic_array;

// --- Objects ---

// The native pointer in the first field (byte 16) of an engine wrapper;
// null for a null object.
inline void* ManagedObjectGetNative(const ManagedObject* object)
{
    return object != nullptr ? *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(object) + kManagedObjectHeaderSize) : nullptr;
}
inline void ManagedObjectSetNative(ManagedObject* object, void* native)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize) = native;
}
inline ManagedClass* ManagedObjectGetClass(const ManagedObject* object)
{
    return object->klass;
}

// A new zero-filled object; no constructor runs. Null when the runtime
// raises while allocating or initialising the class (the exception is
// dropped).
ManagedObject* ManagedObjectNew(ManagedClass* klass);
// ManagedObjectNew, then BindManagedWrapper: the wrapper that ends up bound
// to the native object (null when no object was made).
ManagedObject* ManagedObjectNewBound(ManagedClass* klass, Object* native);
// Allocates, binds, then runs the parameterless constructor; an escaping
// exception goes to the out-slot (cleared first). Returns the new object.
ManagedObject* ManagedObjectNewBoundConstructed(ManagedClass* klass, Object* native, ManagedObject** exceptionOut);
// Runs the class's parameterless constructor; an exception propagates.
void ManagedObjectConstruct(ManagedObject* object);
// The same, catching an escaping exception into the out-slot (cleared first).
void ManagedObjectConstructCatch(ManagedObject* object, ManagedObject** exceptionOut);
// For a non-null object runs the constructor; an escaping exception is
// logged (LogManagedException, context 0, no prefix).
void ManagedObjectConstructLogged(ManagedObject* object);
// A boxed copy of the value for a value class; for a reference class the
// object stored at value.
ManagedObject* ManagedValueBox(ManagedClass* klass, const void* value);
inline void* ManagedObjectUnbox(ManagedObject* boxed)
{
    return reinterpret_cast<char*>(boxed) + kManagedBoxedValueOffset;
}
// The override of a virtual, non-final method for the object's class; any
// other method unchanged.
ManagedMethod* ManagedObjectGetVirtualMethod(ManagedObject* object, ManagedMethod* method);
inline void ManagedStoreReference(ManagedObject** slot, ManagedObject* object)
{
    *slot = object;
}

// --- Strings ---

// UTF-8 of the string through a temporary buffer of 4 bytes per UTF-16 unit
// (TempAlloc). A surrogate pair becomes one 4-byte sequence, an unpaired
// surrogate the 3-byte sequence of its own value. Null gives "".
std::string ManagedStringToUtf8(const ManagedString* string);
// Null text gives null. Both forms stop at a zero byte.
ManagedString* ManagedStringFromUtf8(const char* text);
// String parameters of internal calls.
inline bool IsNullManagedString(const ManagedString* argument)
{
    return argument == nullptr;
}
std::string ManagedStringArgToUtf8(const ManagedString* argument);
std::string ManagedStringArgToUtf8Copy(const ManagedString* argument);

// --- Arrays ---

// A new zero-filled one-dimensional array (a negative length raises
// OverflowException).
ManagedArray* ManagedArrayNew(ManagedClass* elementClass, int32_t length);
ManagedClass* ManagedArrayClassOf(ManagedClass* elementClass, int rank);
// No bounds checks: callers check.
inline void* ManagedArrayElementAddress(ManagedArray* array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + kManagedArrayDataOffset + static_cast<intptr_t>(index) * elementSize;
}
inline ManagedObject* ManagedArrayGetReference(const ManagedArray* array, int32_t index)
{
    return static_cast<ManagedObject* const*>(array->Data())[index];
}
inline void ManagedArraySetReference(ManagedArray* array, int32_t index, ManagedObject* value)
{
    static_cast<ManagedObject**>(array->Data())[index] = value;
}
inline int32_t ManagedArrayLength(const ManagedArray* array)
{
    return array->length;
}
// Bytes one value occupies as a field or array element: 0 void, 1, 2, 4, 8
// by primitive kind, 8 for references and pointers, the unboxed size of other
// value types; -1 for kinds without a storage size.
int32_t ManagedClassElementSize(const ManagedClass* klass);
int32_t ManagedArrayClassElementSize(const ManagedClass* arrayClass);

// --- Images and classes ---

ManagedImage* ManagedCoreLibraryImage();
// Opens the assembly of that file name in the application domain (loading its
// image on first request); a name without ".dll" or ".exe" is also tried with
// each ending. Null when it does not load.
ManagedImage* ManagedDomainAssemblyOpen(const char* name);
// Null image or no such class gives null.
ManagedClass* ManagedImageFindClass(ManagedImage* image, const char* nameSpace, const char* name);
// The class of that namespace and simple name in the named assembly when it
// is loaded and has one; otherwise (no name, an assembly not loaded, a class
// it lacks) the core library first, then each loaded assembly of the
// scripting manager's list in order (ManagedAssemblyImages.h), so stored
// data naming a class's former assembly still finds it.
ManagedClass* ManagedClassFromName(const char* assemblyName, const char* nameSpace, const char* name);
const char* ManagedClassGetName(const ManagedClass* klass);
const char* ManagedClassGetNamespace(const ManagedClass* klass);
ManagedImage* ManagedClassGetImage(const ManagedClass* klass);
const char* ManagedClassGetImageName(const ManagedClass* klass);
// Null for the root class.
ManagedClass* ManagedClassGetParent(const ManagedClass* klass);
ManagedClass* ManagedClassGetElementClass(const ManagedClass* klass);
// The class is the other, derives from it or implements it; every class is
// a subclass of System.Object.
bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other);
// The other is the class or one of its bases.
bool ManagedClassDerivesFrom(const ManagedClass* klass, const ManagedClass* other);
bool ManagedClassIsValueType(const ManagedClass* klass);
bool ManagedClassIsEnum(const ManagedClass* klass);
// Null when the class is its own element class.
const ManagedType* ManagedEnumGetUnderlyingType(const ManagedClass* klass);
// The abstract bit (0x80) of the type attributes.
bool ManagedClassIsAbstract(const ManagedClass* klass);
// The interface bit (0x20), or the class stands for a generic parameter.
bool ManagedClassIsInterface(const ManagedClass* klass);
bool ManagedClassIsGenericDefinition(const ManagedClass* klass);
bool ManagedClassIsGenericInstance(const ManagedClass* klass);
// Named "List`1" and defined by the core library.
bool ManagedClassIsGenericList(const ManagedClass* klass);
// The element-array field of a generic list class (the second field the
// runtime lists); null for other classes.
ManagedField* ManagedGenericListItemsField(const ManagedClass* klass);
// The type attribute word.
uint32_t ManagedClassGetFlags(const ManagedClass* klass);
// Header included.
uint32_t ManagedClassInstanceSize(const ManagedClass* klass);
const ManagedType* ManagedClassGetType(const ManagedClass* klass);
// The type object standing for the class, made on first request; null-safe.
ManagedObject* ManagedClassGetTypeObject(ManagedClass* klass);
// Appended in the runtime's fixed (declaration) order.
void ManagedClassGetMethods(const ManagedClass* klass, dynamic_array<ManagedMethod*>& out);
void ManagedClassGetFields(const ManagedClass* klass, dynamic_array<ManagedField*>& out);
// None for a generic instance.
void ManagedClassGetNestedClasses(const ManagedClass* klass, dynamic_array<ManagedClass*>& out);
// First match from the class up through its bases.
ManagedField* ManagedClassGetField(const ManagedClass* klass, const char* name);
// Where a static field of the class is stored (its static constructor runs
// first); null for a field that is not one of the class's own statics.
void* ManagedClassGetStaticFieldAddress(ManagedClass* klass, const ManagedField* field);
// One of the custom attributes is of the attribute class, derives from it or
// (for an interface) implements it.
bool ManagedClassHasAttribute(const ManagedClass* klass, const ManagedClass* attributeClass);
bool ManagedFieldHasAttribute(const ManagedField* field, const ManagedClass* attributeClass);
bool ManagedMethodHasAttribute(const ManagedMethod* method, const ManagedClass* attributeClass);
// The string field of that name in each of the field's custom attributes of
// the attribute class, in order, as UTF-8 texts interned for the life of
// the process (a string field holding null is left out).
void ManagedFieldGetAttributeTexts(const ManagedField* field, ManagedClass* attributeClass, const char* stringFieldName,
                                   dynamic_array<const char*>& out);

// --- Types ---

// Primitive kinds map to their core classes, arrays to array classes,
// generic instances to their classes.
ManagedClass* ManagedClassFromType(const ManagedType* type);
// The class a type names; for an array kind, its element class.
ManagedClass* ManagedTypeGetElementClass(const ManagedType* type);
// The ECMA-335 element-type code (ManagedTypeKind).
int ManagedTypeGetKind(const ManagedType* type);
// A new text of the type's full name, freed with ManagedRuntimeFree.
char* ManagedTypeGetName(const ManagedType* type);
void ManagedRuntimeFree(void* block);

// --- Fields ---

const char* ManagedFieldGetName(const ManagedField* field);
const ManagedType* ManagedFieldGetType(const ManagedField* field);
ManagedClass* ManagedFieldGetParent(const ManagedField* field);
// In an instance, header included.
uint32_t ManagedFieldGetOffset(const ManagedField* field);
// Access in the low three bits, static 0x10, init-only 0x20, literal 0x40,
// not-serialized 0x80 (ManagedFieldAttributes).
uint32_t ManagedFieldGetAttributes(const ManagedField* field);
// The low four bits of a field attribute word equal 6.
inline bool ManagedFieldIsPublic(uint32_t fieldAttributes)
{
    return (fieldAttributes & 0xf) == kFieldAttrPublic;
}

// --- Methods ---

const char* ManagedMethodGetName(const ManagedMethod* method);
ManagedClass* ManagedMethodGetClass(const ManagedMethod* method);
const ManagedType* ManagedMethodGetReturnType(const ManagedMethod* method);
int ManagedMethodParameterCount(const ManagedMethod* method);
// Null past the last parameter.
const ManagedType* ManagedMethodGetParameterType(const ManagedMethod* method, int index);
// The static bit (0x10) of the method attributes is clear.
bool ManagedMethodIsInstance(const ManagedMethod* method);

// Filter flags of ManagedClassFindMethodFiltered.
enum ManagedMethodSearchFlags
{
    kManagedMethodRejectStatic = kMethodFilterRejectStatic,          // 1
    kManagedMethodRejectInstance = kMethodFilterRejectInstance,      // 2
    kManagedMethodRejectParameters = kMethodFilterRejectParameters,  // 4
    kManagedMethodThisClassOnly = kMethodFilterThisClassOnly,        // 8
};
// The first method of the class, in declaration order, whose name equals the
// name exactly, whose parameter count matches (-1: any) and which is not an
// open generic method, passing the filters (flag 1 rejects static methods, 2
// instance methods, 4 methods with parameters); when none passes, the same in
// the base class and up, unless flag 8. Null when nothing is found.
ManagedMethod* ManagedClassFindMethodFiltered(const ManagedClass* klass, const char* name, int parameterCount, int flags);
inline ManagedMethod* ManagedClassFindMethod(const ManagedClass* klass, const char* name, int parameterCount)
{
    return ManagedClassFindMethodFiltered(klass, name, parameterCount, 0);
}

// --- Invocation ---

enum { kManagedInvokeConvertArguments = 1 };

// Calls the method on the target (null for a static method; for a method
// declared on a value type the boxed target's value data is passed). Plain:
// arguments[i] points at the value of a value parameter, is the reference
// itself for a reference parameter. With kManagedInvokeConvertArguments the
// arguments are objects converted to the parameter types. The out-slot is
// cleared first and receives an escaping exception, which never propagates.
// The result comes boxed for a value, null for void or on an exception.
// Inline: the runtime's common call is made in place (mr::RuntimeInvoke).
__attribute__((always_inline)) inline ManagedObject* ManagedRuntimeInvoke(ManagedMethod* method, ManagedObject* target, void** arguments,
                                                                          int argumentCount, ManagedObject** exceptionOut, int flags)
{
    const int runtimeFlags = (flags & kManagedInvokeConvertArguments) != 0 ? mr::kInvokeConvertArguments : 0;
    return mr::RuntimeInvoke(method, mr::ObjectInvokeTarget(method, target), arguments, argumentCount, exceptionOut, runtimeFlags);
}
__attribute__((always_inline)) inline ManagedObject* ManagedRuntimeInvokeNoArgs(ManagedMethod* method, ManagedObject* target,
                                                                                ManagedObject** exceptionOut)
{
    return mr::RuntimeInvokeNoArgs(method, mr::ObjectInvokeTarget(method, target), exceptionOut);
}

// "Unsupported enum type '%s' used for field '%s' in class '%s'" with the
// full name of the enum's underlying type, the field and its class.
std::string UnsupportedEnumMessage(const ManagedField* field);

// --- GC handles, threads and the collector ---

// Null for a freed handle or one of an unknown kind.
ManagedObject* ManagedGCHandleGetTarget(uint32_t handle);
// The calling thread's record, null when it is not attached.
ManagedThread* ManagedThreadCurrent();
// A full collection of the managed heap.
void ManagedGCCollect();
// While one lives no finalizer pass runs (the one in progress ends first):
// the scripting world is built and torn down inside one, so that a
// finalizer's log never reads the class tables or log handlers as they change.
using ManagedFinalizerPassesHeld = mr::FinalizerPassesHeld;

// The reachability walk of the unloading of unused assets: reports, in
// batches of at most capacity, every reached object whose class is the filter
// class or derives from it. The collector is off from Begin to End.
typedef void (*ManagedLivenessReportFunction)(ManagedObject** objects, int count, void* userData);
typedef void (*ManagedWorldFunction)();
ManagedLivenessWalk* ManagedLivenessBegin(ManagedClass* filter, int capacity, ManagedLivenessReportFunction report, void* userData,
                                          ManagedWorldFunction stopWorld, ManagedWorldFunction startWorld);
void ManagedLivenessFromRoot(ManagedObject* root, ManagedLivenessWalk* walk);
void ManagedLivenessFromStatics(ManagedLivenessWalk* walk);
void ManagedLivenessEnd(ManagedLivenessWalk* walk);

// --- The runtime's life and the internal calls ---

// The scripting API installs the routine that registers all its internal
// calls; ManagedRuntimeStart runs it before the runtime starts. While none is
// installed no internal call is registered by the start.
typedef void (*InternalCallRegistrationFunction)();
void SetInternalCallRegistrationFunction(InternalCallRegistrationFunction function);
InternalCallRegistrationFunction GetInternalCallRegistrationFunction();

// Registers the internal calls, then starts the runtime on the data and
// configuration folders (the player passes Data/Managed for both) with the
// process arguments: the core library "mscorlib.dll" (runtime version
// "v2.0.50727"), the domain "MORVIK Root Domain" and the calling thread's
// attachment. False, with the reason logged, when the runtime cannot start;
// the player then ends the process.
bool ManagedRuntimeStart(const char* dataFolder, const char* configFolder, int argc, const char* const* argv);
// Removes the logger's stack-trace callback, then shuts the runtime down.
void ManagedRuntimeShutdown();

// A name registered again keeps its entry and takes the new function.
void RegisterInternalCall(const char* name, const void* function);
// The function registered under the full name, else under the name cut
// before its first "("; neither raises MissingMethodException with the full
// name as message.
const void* ResolveInternalCall(const char* name);
