// Serialization of script fields: which managed fields of a script class are
// stored, and how each transfer function moves them between a managed
// instance and its stream.
//
// For each script class the serialized fields are worked out once and turned
// into flat command lists, one per transfer function (ScriptFieldTransferKey).
// A command moves one field; nested serializable classes are flattened into
// their parent's list as a counted range that follows their command. The
// lists of one class are built together, cached on its MonoScriptCache record
// and installed with a compare-and-swap; byte-swapped reads build a
// temporary list for every transfer.
//
// The type-tree read finds each field by name in data of an older layout of
// the class (its stored TypeTree): fields the data lacks keep their values,
// retyped primitives go through the registered conversions, renamed fields
// are found under their registered former names.
//
// Fields of the engine's wrapper classes (AnimationCurve, Gradient,
// RectOffset, and GUIStyle while the GUI module names the style class) move
// through copies of the native record the managed object points to; an
// object without a record writes the kind's default and reads nothing into
// itself, the stream staying in step.
//
// Stream layout (binary write and read): the values of the serialized fields
// in command order, no names or tags. One-, two-byte values and the bytes of
// a string are followed by an align to 4; arrays are a SInt32 count then
// their elements (1- and 2-byte elements packed, one align after the last).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

struct ManagedClass;
struct ManagedField;
struct ManagedMethod;
struct ManagedObject;
struct ManagedArray;
struct ManagedType;
struct MonoScriptCache;
struct CoreManagedClasses;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;

// Low byte: transfer id; high byte: references-only flag.
typedef uint16_t ScriptFieldTransferKey;
enum : ScriptFieldTransferKey
{
    kScriptFieldKeyBinaryRead = 1,
    kScriptFieldKeySwappedBinaryRead = 2,
    kScriptFieldKeyBinaryWrite = 3,
    kScriptFieldKeyTypeTreeRead = 5,
    kScriptFieldKeyTypeTreeBuild = 6,
    kScriptFieldKeyReferenceRemap = 0x107,
};

// Meta flags of script field commands.
enum : uint32_t
{
    kScriptFieldMetaFlag = 0x800,
    kScriptFieldBoolMetaFlag = 0x100,
    kScriptFieldCharMetaFlag = 0x2000000,
};

enum { kScriptFieldMaxFormerNames = 4 };

// The depth at which class- and array-typed fields stop being serialized.
enum { kScriptFieldDepthLimit = 8 };

// Element-type codes of the managed runtime that classify fields.
enum ScriptFieldTypeCode : int32_t
{
    kScriptCodeBoolean = 2,
    kScriptCodeChar = 3,
    kScriptCodeI1 = 4,
    kScriptCodeU1 = 5,
    kScriptCodeI2 = 6,
    kScriptCodeU2 = 7,
    kScriptCodeI4 = 8,
    kScriptCodeU4 = 9,
    kScriptCodeI8 = 10,
    kScriptCodeU8 = 11,
    kScriptCodeR4 = 12,
    kScriptCodeR8 = 13,
    kScriptCodeString = 14,
    kScriptCodeValueType = 17,
    kScriptCodeClass = 18,
    kScriptCodeSZArray = 29,
};

// The kinds, in the order in which they are tested.
enum ScriptFieldKind : int32_t
{
    kScriptFieldBool,
    kScriptFieldChar,
    kScriptFieldSInt8,
    kScriptFieldUInt8,
    kScriptFieldSInt16,
    kScriptFieldUInt16,
    kScriptFieldSInt32,
    kScriptFieldUInt32,
    kScriptFieldSInt64,
    kScriptFieldUInt64,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector3,
    kScriptFieldVector2,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix4x4,
    kScriptFieldBounds,
    kScriptFieldColor,
    kScriptFieldColor32,
    kScriptFieldLayerMask,
    kScriptFieldAnimationCurve,
    kScriptFieldGradient,
    kScriptFieldRectOffset,
    kScriptFieldGUIStyle,
    kScriptFieldObjectReference,
    kScriptFieldKindCount,
    kScriptFieldNone = -1,
};

struct ScriptFieldTransferContext;
struct ScriptFieldCommandArgs;
typedef void (*ScriptFieldOperation)(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context);

struct ScriptFieldCommandArgs
{
    ManagedField* field;
    const char* name;
    const char* className;
    ManagedClass* fieldClass;
    int32_t typeCode;
    // In an instance, header included.
    int32_t offset;
    uint32_t metaFlags;
    // The field's class for a single field, the element class for an array.
    ManagedClass* commandClass;
    int32_t commandCode;
    const char* elementClassName;
    // Array commands: the operation for the elements.
    ScriptFieldOperation elementOperation;
    // Nested-class commands: how many commands of the nested class follow.
    int32_t nestedCount;
    ScriptFieldKind kind;
    // Callback commands.
    ManagedMethod* callback;
    bool before;
    bool after;
    // Type-tree read commands: the names the field was stored under before
    // (its former-name attributes, at most kScriptFieldMaxFormerNames).
    int32_t formerNameCount;
    const char* formerNames[kScriptFieldMaxFormerNames];
};

struct ScriptFieldCommand
{
    ScriptFieldOperation run;
    ScriptFieldCommandArgs args;
};

struct ScriptFieldCommandList
{
    ScriptFieldCommandList();
    dynamic_array<ScriptFieldCommand> commands;
    bool depthLimitReported;
};

// What a list runs on. isObject 0: data is inline value-type data, and the
// 16-byte object header is subtracted from every field offset.
struct ScriptFieldTarget
{
    bool isObject;
    void* data;
    ManagedClass* klass;
};

struct ScriptFieldRange
{
    const ScriptFieldCommand* begin;
    const ScriptFieldCommand* current;
    const ScriptFieldCommand* end;
    int32_t remaining;
    int32_t total;
};

// (array, count) of an array-form field: the list's element array and count
// for a list; count -1 when the field holds no array.
struct ScriptArrayView
{
    ManagedArray* array;
    int32_t count;
};

struct ScriptFieldTransferContext
{
    ScriptFieldTarget target;
    ScriptFieldRange* range;
    void* transfer;
    ScriptArrayView* view;
};

// Reads and replaces the value of an array-form field (array or List`1).
class ScriptArrayAccessor
{
public:
    ScriptArrayAccessor(const ScriptFieldTarget& target, ManagedField* field, ManagedClass* fieldClass);
    // (null, -1) when the field holds nothing.
    ScriptArrayView Get();
    // For a list: the element array and count into the list, and the list
    // into the field (a null list field gets a new constructed list here).
    void Set(ManagedArray* array, int32_t count);
    ManagedClass* ElementClass() const { return m_ElementClass; }

private:
    ScriptFieldTarget m_Target;
    ManagedField* m_Field;
    ManagedClass* m_FieldClass;
    ManagedClass* m_ElementClass;
    ManagedField* m_ItemsField;
    bool m_IsList;
    ManagedObject* m_CreatedList;
};

// The cached lists of one script class.
struct ScriptFieldCommandCache
{
    enum { kCapacity = 9 };
    struct Entry
    {
        ScriptFieldTransferKey key;
        ScriptFieldCommandList* list;
    };
    Entry entries[kCapacity];
    int32_t count;
};

// --- Entry points ---

// Each moves the serialized fields of the managed object (an instance of the
// script class) through the transfer; the list comes from the script cache
// record, or is built for this transfer when there is none.
void TransferScriptFields(BinaryWriteTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);
void TransferScriptFields(BinaryReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);
void TransferScriptFields(SwappedBinaryReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);
void TransferScriptFields(ReferenceRemapTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);
// Finds each script field by name under the current stored node (data of an
// older layout of the class), converting retyped values.
void TransferScriptFields(TypeTreeReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);
// Describes the script fields as nodes under the current node.
void TransferScriptFields(TypeTreeBuildTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache);

// The cached list of the key; null for a null record or a key that is not
// cached. Builds and installs the record's cache on first use.
const ScriptFieldCommandList* GetScriptFieldCommandList(MonoScriptCache* cache, ScriptFieldTransferKey key);
// The cached lists of a class, in the order binary read, binary write,
// type-tree build, reference remap, type-tree read.
ScriptFieldCommandCache* BuildScriptFieldCommandCache(ManagedClass* klass);
void FreeScriptFieldCommandCache(ScriptFieldCommandCache* cache);
// A new list of the class for the key (label ScriptManager); null for a key
// without operations.
ScriptFieldCommandList* BuildScriptFieldCommandList(ManagedClass* klass, ScriptFieldTransferKey key);
void FreeScriptFieldCommandList(ScriptFieldCommandList* list);

// Runs a whole list on a target with the transfer object.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptFieldTarget& target);

// Serializable, not abstract, no interface, not from the core library, and
// from one of the scripting manager's assemblies.
bool IsNestedSerializableClass(const ManagedClass* klass);
// A one-dimensional array class or the core library's List`1.
bool IsArrayOrListClass(const ManagedClass* klass);

// A reference read during a load (the loading option) to a script component
// that has no managed instance yet, because its script is read later in the
// same load (it sits in another file, or later in the component's own), is
// kept; once every object the load reached is read the field takes the
// component's instance (when its class fits the field's and the field was
// not set meanwhile). Called by the persistent manager at the end of each
// load, through the scripting bridge; under the manager's lock, so on the
// thread that loads.
void ResolveDeferredScriptReferences();
// References waiting for that (for tests).
size_t GetDeferredScriptReferenceCount();
