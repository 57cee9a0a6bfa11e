/*
 * Turns the serialized fields of a managed class into a flat list of commands and runs that list
 * against an instance for writing, plain or byte-swapped reading, reading by stored names, type
 * tree building and reference remapping. BuildClassCommands walks the class with its bases and
 * picks each command's function from the operations table of the transfer key; RunRange then calls
 * the commands in order. The commands of a nested class lie directly behind their parent command,
 * whose handler has to take them out of the run before anything else. Finished lists are shared
 * through the MonoScriptCache, while byte-swapped reads build their own. References to script
 * components without an instance wait in a mutex-guarded list until
 * ResolveDeferredScriptReferences is called after the load.
 */
#include "Runtime/Mono/ScriptFieldSerialization.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// --- Field addresses and targets ---

inline char* FieldAddress(const ScriptFieldCommandArgs& args, const ScriptFieldTarget& target)
{
    // Field offsets count from the start of a boxed object, header included. A value embedded in
    // another object or in an array has no header, so its size comes off again. If the header took
    // 16 bytes, offset 20 would be data + 20 in an object and data + 4 in a bare value. The data
    // pointer must not be null here; callers that can lack data test it first.
    return static_cast<char*>(target.data) + args.offset - (target.isObject ? 0 : kManagedObjectHeaderSize);
}

inline ManagedObject** FieldSlot(const ScriptFieldCommandArgs& args, const ScriptFieldTarget& target)
{
    return reinterpret_cast<ManagedObject**>(FieldAddress(args, target));
}

// Allocates an instance and constructs it, so that values set by the class's constructor are in
// place before stored data goes over them. Returns null when the allocation gave nothing, and
// callers then store or pass on that null.
ManagedObject* NewConstructed(ManagedClass* klass)
{
    ManagedObject* object = ManagedObjectNew(klass);
    if (object != nullptr)
        ManagedObjectConstructLogged(object);
    return object;
}

// The target of a class-typed field's object; a null field gets a new
// constructed instance, stored when asked.
ScriptFieldTarget GetNestedFieldValue(const ScriptFieldCommandArgs& args, const ScriptFieldTarget& owner, bool storeCreated)
{
    if (owner.data == nullptr)
        return ScriptFieldTarget{true, nullptr, args.fieldClass};
    // An existing object is used as it is, so reading into a nested class field keeps the object's
    // identity and the values of fields the data does not touch.
    ManagedObject** slot = FieldSlot(args, owner);
    ManagedObject* value = *slot;
    if (value == nullptr)
    {
        value = NewConstructed(args.fieldClass);
        if (storeCreated)
            ManagedStoreReference(slot, value);
    }
    return ScriptFieldTarget{true, value, args.fieldClass};
}

ScriptFieldTarget GetNestedScriptFieldTarget(const ScriptFieldCommandArgs& args, const ScriptFieldTarget& owner)
{
    // A value type lives inside its owner, so the target is simply an address there and nested
    // commands work directly on the owner's storage; no copy has to be written back. It is marked
    // as not being an object, which makes FieldAddress drop the header size and RunCallback skip
    // it.
    if (args.typeCode == kScriptCodeValueType)
    {
        if (owner.data == nullptr)
            return ScriptFieldTarget{false, nullptr, args.fieldClass};
        return ScriptFieldTarget{false, FieldAddress(args, owner), args.fieldClass};
    }
    // With no owner there is no slot to keep an object in. The nested commands get a bare instance
    // on which no constructor was run, and it is dropped after the run.
    if (owner.data == nullptr)
        return ScriptFieldTarget{true, ManagedObjectNew(args.fieldClass), args.fieldClass};
    // The created object is stored for every kind of transfer. Writing or describing a script
    // whose nested class field is null therefore leaves a constructed instance in that field,
    // unlike array fields, which a write leaves null.
    return GetNestedFieldValue(args, owner, true);
}

// Runs count commands in order against one target. Each call has its own range and starts without
// an array view, so nested runs do not disturb the position of the outer one.
void RunRange(const ScriptFieldCommand* begin, int32_t count, void* transfer, const ScriptFieldTarget& target)
{
    ScriptFieldRange range{begin, begin, begin + count, count, count};
    ScriptFieldTransferContext context{target, &range, transfer, nullptr};
    while (range.current != range.end)
    {
        const ScriptFieldCommand& command = *range.current;
        // The position moves on before the command runs, because a nested command expects it to
        // point at its first inner command. For the list A, N with two inner commands, n1, n2, B,
        // the position is n1 when N runs; N takes the range and leaves B as the next command.
        ++range.current;
        range.remaining = static_cast<int32_t>(range.end - range.current);
        command.run(command.args, context);
    }
}

// Takes the nested range that follows the current command out of the outer
// run: answers its first command.
const ScriptFieldCommand* TakeNestedRange(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // A nested handler has to call this before it can return early. Otherwise the outer loop would
    // go on with the inner commands and apply their offsets to the wrong object. The count covers
    // deeper levels too, so one step passes the whole subtree.
    const ScriptFieldCommand* first = context.range->current;
    context.range->current += args.nestedCount;
    context.range->remaining = static_cast<int32_t>(context.range->end - context.range->current);
    return first;
}

// Element i of an array of a nested class as a target; a null element of a
// reference class gets a new constructed instance stored into the array.
ScriptFieldTarget ElementTarget(ManagedArray* array, ManagedClass* elementClass, int32_t index)
{
    // Elements of a value type are addressed in place inside the array, with the element size as
    // stride, so whatever a command stores is in the array at once.
    if (ManagedClassIsValueType(elementClass))
    {
        const int32_t size = ManagedClassElementSize(elementClass);
        return ScriptFieldTarget{false, ManagedArrayElementAddress(array, index, size), elementClass};
    }
    ManagedObject* element = ManagedArrayGetReference(array, index);
    // This applies to writes as well: writing an array of a nested class replaces its null
    // elements with constructed instances, because the inner commands need an object to read from.
    if (element == nullptr)
    {
        element = NewConstructed(elementClass);
        ManagedArraySetReference(array, index, element);
    }
    return ScriptFieldTarget{true, element, elementClass};
}

inline ManagedObject** ArraySlot(ManagedArray* array, int32_t index)
{
    return static_cast<ManagedObject**>(ManagedArrayElementAddress(array, index, sizeof(ManagedObject*)));
}

// --- Object references ---

// The managed object for an instance ID, only when its class fits the
// field's declared class. While the persistent manager reads (the loading
// option, on any thread) the object is the live one or the one the manager
// reads or has made for this load, never read from here: a dereference
// would start a read from inside this one.
ManagedObject* ManagedObjectForReference(InstanceID id, ManagedClass* declared, uint32_t options)
{
    // No reference gives null without a lookup. The other ways to get null are an ID with no
    // managed object and an object whose class does not fit; callers store the null in each case.
    if (id == kInstanceIDNone)
        return nullptr;
    ManagedObject* object = nullptr;
    if ((options & kSerializedFileLoadMode) != 0)
    {
        // The native object may exist before its managed instance does. That yields null here and
        // is the case DeferIfWaitingForScript looks for afterwards.
        Object* native = LoadObjectByInstanceIDThreaded(id);
        object = native != nullptr ? ManagedWrapperForObject(native) : nullptr;
    }
    else
    {
        object = GetManagedWrapperForInstanceID(id);
    }
    if (object == nullptr || declared == nullptr)
        return object;
    // A slot typed as one class must not hold an object of an unrelated one, since managed code
    // would use it without a check. A mismatch therefore reads as null. When no declared class is
    // known, the object is accepted as it is.
    return ManagedClassDerivesFrom(ManagedObjectGetClass(object), declared) ? object : nullptr;
}

// References read during a load to script components that had no managed
// instance yet (their script not read yet), and the objects holding the
// slots, kept alive until the load ends.
struct DeferredReference
{
    // The raw address of the field or array element to fill later. It points into the holder, so
    // it is only good while the holder neither moves nor dies.
    ManagedObject** slot;
    ScriptingGCHandle holder;
    InstanceID id;
    ManagedClass* declared;
};

Mutex& DeferredReferencesMutex()
{
    // Allocated once and never deleted, so the mutex can still be used while other static objects
    // are being destroyed. The language makes the first call's initialization of a local static
    // thread-safe. The same goes for the list below.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

std::vector<DeferredReference>& DeferredReferences()
{
    static std::vector<DeferredReference>* references = new std::vector<DeferredReference>();
    return *references;
}

// Keeps the reference for the end of the load when it names a script
// component that has no instance yet.
void DeferIfWaitingForScript(ManagedObject** slot, ManagedObject* holder, InstanceID id, ManagedClass* declared,
                             uint32_t options)
{
    // Outside a load nothing is deferred: a reference that finds no object simply stays null.
    if (id == kInstanceIDNone || (options & kSerializedFileLoadMode) == 0)
        return;
    Object* native = LoadObjectByInstanceIDThreaded(id);
    // Only a script component without a managed instance is worth waiting for. If the instance
    // exists, the null came from a class that does not fit, and trying again later would give the
    // same answer.
    if (native == nullptr || !ClassRegistry::IsDerivedFrom(native->GetClassID(), CLASS_MonoBehaviour) ||
        ManagedWrapperForObject(native) != nullptr)
        return;
    // Pinned rather than merely kept alive, because the slot is an address inside the holder and
    // would point elsewhere if the collector moved the object. ResolveDeferredScriptReferences
    // frees the handle.
    const ScriptingGCHandle handle = holder != nullptr ? ManagedGCHandleNewPinned(holder) : kScriptingGCHandleNone;
    // References can be read on a loading thread, so the shared list is only touched under the
    // mutex. The native lookup and the pinning come first and stay outside the lock.
    MutexLock lock(DeferredReferencesMutex());
    DeferredReferences().push_back(DeferredReference{slot, handle, id, declared});
}

// A read reference stored in its slot (holder: the object the slot lies in,
// null for a slot inside a value).
void StoreReadReference(ManagedObject** slot, ManagedObject* holder, InstanceID id, ManagedClass* declared,
                        uint32_t options)
{
    ManagedObject* object = ManagedObjectForReference(id, declared, options);
    // Null is stored too. This clears an old reference, and it is also the mark by which
    // ResolveDeferredScriptReferences later recognizes a slot that nobody has filled in the
    // meantime.
    ManagedStoreReference(slot, object);
    if (object == nullptr)
        DeferIfWaitingForScript(slot, holder, id, declared, options);
}

ManagedObject* HolderOf(const ScriptFieldTarget& target)
{
    return target.isObject ? static_cast<ManagedObject*>(target.data) : nullptr;
}

// --- Callbacks ---

void RunCallback(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // The callback needs an object to be invoked on. Structs reach this with a bare address
    // instead of an object, so their callback commands do nothing.
    if (context.target.data == nullptr || !context.target.isObject)
        return;
    ScriptingInvocationNoArgs invocation(static_cast<ManagedObject*>(context.target.data), args.callback);
    invocation.logException = true;
    invocation.Invoke(nullptr);
}

void RunBeforeCallback(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // The command carries its own direction, set when AddCallbackCommand built it, so a
    // before-command can only fire here and an after-command only in RunAfterCallback.
    if (args.before)
        RunCallback(args, context);
}

void RunAfterCallback(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    if (args.after)
        RunCallback(args, context);
}

// --- Value sizes ---

constexpr int32_t KindElementSize(ScriptFieldKind kind)
{
    // Sizes in bytes of the values as they lie in managed memory: a bounds is two vectors of 12, a
    // matrix 16 floats, a Color32 four single bytes against the 16 of a float color. Strings,
    // references and wrapper objects have no fixed size and give 0. It is constexpr because
    // TolerantValueElement uses it for the length of an array.
    switch (kind)
    {
        case kScriptFieldBool: case kScriptFieldSInt8: case kScriptFieldUInt8: return 1;
        case kScriptFieldChar: case kScriptFieldSInt16: case kScriptFieldUInt16: return 2;
        case kScriptFieldSInt32: case kScriptFieldUInt32: case kScriptFieldFloat: case kScriptFieldColor32:
        case kScriptFieldLayerMask: return 4;
        case kScriptFieldSInt64: case kScriptFieldUInt64: case kScriptFieldDouble: case kScriptFieldVector2: return 8;
        case kScriptFieldVector3: return 12;
        case kScriptFieldVector4: case kScriptFieldRect: case kScriptFieldQuaternion: case kScriptFieldColor: return 16;
        case kScriptFieldBounds: return 24;
        case kScriptFieldMatrix4x4: return 64;
        default: return 0;
    }
}

// Kinds stored as a run of 4-byte words (floats, or the mask).
bool IsWordKind(ScriptFieldKind kind)
{
    // Two engine types are missing on purpose of the layout: Color32 is four separate bytes that
    // must not be reversed as a word, and a matrix has to be transposed as well. Both have their
    // own cases in the read and write switches.
    switch (kind)
    {
        case kScriptFieldVector3: case kScriptFieldVector2: case kScriptFieldVector4: case kScriptFieldRect:
        case kScriptFieldQuaternion: case kScriptFieldBounds: case kScriptFieldColor: case kScriptFieldLayerMask:
            return true;
        default:
            return false;
    }
}

// These are the kinds that need padding after them. A single field aligns after its value, while
// an array packs its elements and aligns once at the end: three bools are three adjacent bytes
// followed by one Align.
bool IsSmallKind(ScriptFieldKind kind)
{
    const int32_t size = KindElementSize(kind);
    return size == 1 || size == 2;
}

// --- Wrapper classes: curves, gradients, offsets and styles ---
//
// The managed object holds a pointer to its native record in its first field.
// Every transfer goes through a temporary record: writing copies the object's
// record out (a null field, or an object without a record, contributes the
// kind's default), reading fills the temporary and copies it into the
// object's record (a null field first gets a new constructed object; an
// object without a record takes nothing, the bytes being consumed all the
// same, so the fields after it stay in place).

// The managed object's native record; null for a null object or one without
// a record.
template<class Record>
Record* WrappedRecord(const ManagedObject* object)
{
    return static_cast<Record*>(ManagedObjectGetNative(object));
}

void CopyCurve(AnimationCurve& to, const AnimationCurve& from)
{
    // A curve is copied part by part. A property added to the curve's stored form must be copied
    // here as well, or it would get lost in both directions, since reads and writes go through a
    // temporary curve.
    to.Assign(from.GetKeys().begin(), from.GetKeys().end());
    to.SetPreInfinity(from.GetPreInfinity());
    to.SetPostInfinity(from.GetPostInfinity());
    to.SetRotationOrder(from.GetRotationOrder());
}

// Leaves the record untouched when the object has no native one, so the caller's freshly made
// record, with the defaults of its kind, is what gets written.
template<class Record>
void LoadRecord(const ManagedObject* object, Record& record)
{
    if (const Record* native = WrappedRecord<Record>(object))
        record = *native;
}
// Overload resolution prefers this plain function to the template for curves, which sends them
// through CopyCurve instead of an assignment. The same pairing is used for StoreRecord.
void LoadRecord(const ManagedObject* object, AnimationCurve& record)
{
    if (const AnimationCurve* native = WrappedRecord<AnimationCurve>(object))
        CopyCurve(record, *native);
}

template<class Record>
void StoreRecord(ManagedObject* object, const Record& record)
{
    if (Record* native = WrappedRecord<Record>(object))
        *native = record;
}
void StoreRecord(ManagedObject* object, const AnimationCurve& record)
{
    if (AnimationCurve* native = WrappedRecord<AnimationCurve>(object))
        CopyCurve(*native, record);
}

// Runs visit on a default temporary record of the wrapper kind.
template<class Visitor>
void WithWrapperRecord(ScriptFieldKind kind, Visitor&& visit)
{
    // The visitor is a generic lambda that gets compiled once for each record type, which keeps
    // the callers free of a switch of their own. For a kind that is not a wrapper the visitor is
    // not called at all, so nothing is read or written. The record lives on the stack and must not
    // be kept after the visit.
    switch (kind)
    {
        case kScriptFieldAnimationCurve:
        {
            AnimationCurve record(kMemTempAlloc);
            visit(record);
            break;
        }
        case kScriptFieldGradient:
        {
            Gradient record;
            visit(record);
            break;
        }
        case kScriptFieldRectOffset:
        {
            RectOffset record;
            visit(record);
            break;
        }
        case kScriptFieldGUIStyle:
        {
            GUIStyle record;
            visit(record);
            break;
        }
        default:
            break;
    }
}

bool IsWrapperKind(ScriptFieldKind kind)
{
    return kind == kScriptFieldAnimationCurve || kind == kScriptFieldGradient || kind == kScriptFieldRectOffset ||
           kind == kScriptFieldGUIStyle;
}

// A style read from data (or remapped) tells its managed object, when its
// class has the method.
void InvokeStyleAfterDeserialize(ManagedObject* style)
{
    if (style == nullptr)
        return;
    // Looked up by name on the object's actual class, without parameters and not static. A class
    // that has no such method is passed over silently.
    ManagedMethod* method = ManagedClassFindMethodFiltered(ManagedObjectGetClass(style), "InternalOnAfterDeserialize", 0,
                                                           kManagedMethodRejectStatic);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(style, method);
    invocation.logException = true;
    invocation.Invoke(nullptr);
}

// Puts a record into the slot's object; a null slot gets a new constructed
// object of the class first.
template<class Record>
void StoreWrapper(ManagedObject** slot, ManagedClass* klass, const Record& record)
{
    // The slot is filled first and then read again for the store, so a new object goes through the
    // same path as an old one. Only the contents of the native record change; an existing managed
    // object stays in place and other holders of it see the new values.
    if (*slot == nullptr)
        ManagedStoreReference(slot, NewConstructed(klass));
    StoreRecord(*slot, record);
}

// The stored form of a record through a byte stream (a curve's is the
// engine's curve routine: keys, the two infinity modes, the rotation order).
template<class Transfer, class Record>
void TransferRecord(Transfer& transfer, Record& record)
{
    record.Transfer(transfer);
}

// Writes the object's record, or the kind's default (the field stays null).
void WriteWrapper(BinaryWriteTransfer& transfer, ScriptFieldKind kind, const ManagedObject* object)
{
    // The stream gets a copy, so the transfer never works on the live record. The managed field
    // itself is only looked at.
    WithWrapperRecord(kind, [&](auto& record) {
        LoadRecord(object, record);
        TransferRecord(transfer, record);
    });
}

// Reads a record and puts it into the slot's object. A style is told at once
// unless the caller tells a whole array afterwards.
template<class Transfer>
void ReadWrapper(Transfer& transfer, ScriptFieldKind kind, ManagedObject** slot, ManagedClass* klass, bool tellStyle)
{
    WithWrapperRecord(kind, [&](auto& record) {
        // The whole record is read before the managed object is touched, and it is read even when
        // the object turns out to have no native record. Skipping it would shift every field after
        // it.
        TransferRecord(transfer, record);
        StoreWrapper(slot, klass, record);
    });
    // This comes after the store because the script method is meant to see the new contents.
    // ReadScriptArray passes false for tellStyle and calls the method itself in a second pass.
    if (kind == kScriptFieldGUIStyle && tellStyle)
        InvokeStyleAfterDeserialize(*slot);
}

// ====================== Binary write ======================

template<class T>
void WriteValue(BinaryWriteTransfer& transfer, const void* address)
{
    // Copying through a local avoids reading the address as a T it may not be declared or aligned
    // as. The callers choose T by size alone, so a float travels as the 32 bits of a uint32_t
    // without any conversion.
    T value;
    memcpy(&value, address, sizeof(T));
    transfer.GetCachedWriter().Write(value);
}

// One element or field value of a plain kind at address.
void WriteKindValue(BinaryWriteTransfer& transfer, ScriptFieldKind kind, const char* address)
{
    // Writes the bare value with no padding. WriteScriptField aligns after a small value, whereas
    // element loops must not, so the choice is left to the caller.
    switch (kind)
    {
        case kScriptFieldBool: case kScriptFieldSInt8: case kScriptFieldUInt8: WriteValue<uint8_t>(transfer, address); break;
        case kScriptFieldChar: case kScriptFieldSInt16: case kScriptFieldUInt16: WriteValue<uint16_t>(transfer, address); break;
        case kScriptFieldSInt32: case kScriptFieldUInt32: case kScriptFieldFloat: case kScriptFieldColor32:
            WriteValue<uint32_t>(transfer, address);
            break;
        case kScriptFieldSInt64: case kScriptFieldUInt64: case kScriptFieldDouble: WriteValue<uint64_t>(transfer, address); break;
        case kScriptFieldMatrix4x4:
        {
            // Stored column by column, written row by row.
            float columns[16];
            memcpy(columns, address, sizeof(columns));
            // With column * 4 + row as the source index, the element in row 1, column 2 is taken
            // from columns[9] and goes out as the seventh float, index 6. ReadKindValue does the
            // reverse, and the two must stay a pair.
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    transfer.GetCachedWriter().Write(columns[column * 4 + row]);
            break;
        }
        default:
            if (IsWordKind(kind))
                transfer.GetCachedWriter().Write(address, static_cast<size_t>(KindElementSize(kind)));
            break;
    }
}

void WriteString(BinaryWriteTransfer& transfer, const ManagedString* value)
{
    std::string text = ManagedStringToUtf8(value);
    // Cuts the text at its first zero character, so a string made of "ab", a zero and "cd" is
    // stored as two bytes. Readers build the managed string from a C string and would stop at the
    // same place.
    text.resize(strlen(text.c_str()));
    transfer.TransferString(text);
    transfer.Align();
}

void WriteReference(BinaryWriteTransfer& transfer, const ManagedObject* value)
{
    InstanceID id = GetInstanceIDFromManagedObject(value);
    transfer.TransferPPtr(id);
}

// Writes one field of a target that must have data. No name or type goes into the stream, so the
// reader depends on meeting the same commands in the same order and with the same padding.
void WriteScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(context.transfer);
    const char* address = FieldAddress(args, context.target);
    switch (args.kind)
    {
        case kScriptFieldString: WriteString(transfer, *reinterpret_cast<ManagedString* const*>(address)); break;
        case kScriptFieldObjectReference: WriteReference(transfer, *reinterpret_cast<ManagedObject* const*>(address)); break;
        case kScriptFieldAnimationCurve:
        case kScriptFieldGradient:
        case kScriptFieldRectOffset:
        case kScriptFieldGUIStyle: WriteWrapper(transfer, args.kind, *reinterpret_cast<ManagedObject* const*>(address)); break;
        default:
            WriteKindValue(transfer, args.kind, address);
            // Strings align themselves in WriteString, and the larger kinds are whole words, so
            // only the one- and two-byte kinds need padding here.
            if (IsSmallKind(args.kind))
                transfer.Align();
            break;
    }
}

void WriteScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(context.transfer);
    ManagedArray* array = context.view->array;
    // A missing array comes as null with count -1 and is stored as 0. The count in the stream is
    // thus never negative, and null and empty arrays look the same to a reader.
    const int32_t count = array != nullptr && context.view->count > 0 ? context.view->count : 0;
    transfer.GetCachedWriter().Write(count);
    switch (args.kind)
    {
        case kScriptFieldString:
            for (int32_t i = 0; i < count; ++i)
                WriteString(transfer, reinterpret_cast<const ManagedString*>(ManagedArrayGetReference(array, i)));
            return;
        case kScriptFieldObjectReference:
            for (int32_t i = 0; i < count; ++i)
                WriteReference(transfer, ManagedArrayGetReference(array, i));
            return;
        case kScriptFieldMatrix4x4:
            // Matrices cannot go out as a block because each has to be transposed; the stride of
            // 64 is their size in the managed array.
            for (int32_t i = 0; i < count; ++i)
                WriteKindValue(transfer, args.kind, static_cast<const char*>(ManagedArrayElementAddress(array, i, 64)));
            return;
        case kScriptFieldAnimationCurve:
        case kScriptFieldGradient:
        case kScriptFieldRectOffset:
        case kScriptFieldGUIStyle:
            // A null element contributes the defaults of its kind and stays null in the array,
            // since an element without a record in the stream would make the count wrong.
            for (int32_t i = 0; i < count; ++i)
                WriteWrapper(transfer, args.kind, ManagedArrayGetReference(array, i));
            return;
        default:
        {
            // Managed elements already lie in the stored layout: one block.
            const int32_t size = KindElementSize(args.kind);
            // Three 16-bit values give the four-byte count, six bytes of data and then the
            // padding. Padding every element instead would not match what ReadScriptArray expects.
            if (count > 0)
                transfer.GetCachedWriter().Write(array->Data(), static_cast<size_t>(count) * static_cast<size_t>(size));
            if (IsSmallKind(args.kind))
                transfer.Align();
            return;
        }
    }
}

void WriteNestedScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    // The nested fields go straight into the stream without a marker or size of their own. The
    // reader finds them only because its list has the same nested commands.
    RunRange(first, args.nestedCount, context.transfer, GetNestedScriptFieldTarget(args, context.target));
}

void WriteNestedScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(context.transfer);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    ManagedArray* array = context.view->array;
    const int32_t count = array != nullptr && context.view->count > 0 ? context.view->count : 0;
    transfer.GetCachedWriter().Write(count);
    // The same inner commands run once for each element with a new target, which is why they are
    // taken out of the outer range once and kept by their first pointer.
    for (int32_t i = 0; i < count; ++i)
        RunRange(first, args.nestedCount, context.transfer, ElementTarget(array, args.commandClass, i));
}

// The write never stores an array back: a null array is written as count 0
// and stays null.
void WriteRunScriptArrayField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // Count -1 means that there is no array, as opposed to an empty one with count 0. It stays
    // that way when the target has no data.
    ScriptArrayView view{nullptr, -1};
    if (context.target.data != nullptr)
    {
        ScriptArrayAccessor accessor(context.target, args.field, args.fieldClass);
        view = accessor.Get();
    }
    // The copied context has its own view but shares the range pointer. A nested array operation
    // that takes its inner commands through the copy therefore moves the outer run as well, as it
    // has to.
    ScriptFieldTransferContext inner = context;
    inner.view = &view;
    args.elementOperation(args, inner);
    context.range->current = inner.range->current;
}

// ====================== Binary read (plain and byte-swapped) ======================

template<class Transfer, class T>
void ReadValue(Transfer& transfer, void* address)
{
    T value;
    // The transfer puts the bytes into machine order, which makes this one function serve plain
    // and swapped reads. T has to have the exact size of the stored value, because the bytes are
    // reversed over that width.
    transfer.TransferBasicData(value);
    memcpy(address, &value, sizeof(T));
}

// Word kinds: each 4-byte component reversed on a swapped read; a plain read
// takes the block.
template<class Transfer>
void ReadWords(Transfer& transfer, void* address, int32_t byteCount)
{
    if constexpr (std::is_same<Transfer, BinaryReadTransfer>::value)
    {
        transfer.ReadDirect(address, static_cast<size_t>(byteCount));
    }
    else
    {
        // Reversing must stay within each component: a Vector3 takes three reads at offsets 0, 4
        // and 8. Reversing the 12 bytes as a whole would also swap x and z.
        for (int32_t offset = 0; offset < byteCount; offset += 4)
            ReadValue<Transfer, uint32_t>(transfer, static_cast<char*>(address) + offset);
    }
}

template<class Transfer>
void ReadKindValue(Transfer& transfer, ScriptFieldKind kind, char* address)
{
    switch (kind)
    {
        case kScriptFieldBool: case kScriptFieldSInt8: case kScriptFieldUInt8: ReadValue<Transfer, uint8_t>(transfer, address); break;
        case kScriptFieldChar: case kScriptFieldSInt16: case kScriptFieldUInt16: ReadValue<Transfer, uint16_t>(transfer, address); break;
        case kScriptFieldSInt32: case kScriptFieldUInt32: case kScriptFieldFloat: ReadValue<Transfer, uint32_t>(transfer, address); break;
        case kScriptFieldSInt64: case kScriptFieldUInt64: case kScriptFieldDouble: ReadValue<Transfer, uint64_t>(transfer, address); break;
        // Four bytes r, g, b, a in stream order, whatever the byte order.
        case kScriptFieldColor32: transfer.ReadDirect(address, 4); break;
        case kScriptFieldMatrix4x4:
        {
            float rows[16];
            ReadWords(transfer, rows, 64);
            float columns[16];
            // The stream holds rows and memory holds columns: the value at rows[6], row 1 and
            // column 2, ends up in columns[9].
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    columns[column * 4 + row] = rows[row * 4 + column];
            memcpy(address, columns, sizeof(columns));
            break;
        }
        default:
            if (IsWordKind(kind))
                ReadWords(transfer, address, KindElementSize(kind));
            break;
    }
}

// Null when the count is bad (the failure flag is set).
template<class Transfer>
ManagedString* ReadString(Transfer& transfer, bool& ok)
{
    int32_t length = 0;
    transfer.TransferBasicData(length);
    // The length is checked against the bytes left before any memory is reserved, so a damaged
    // length cannot ask for a huge string or a read past the end. After a failure neither text nor
    // padding is consumed.
    if (!transfer.GetCachedReader().ValidateCount(length, 1))
    {
        ok = false;
        return nullptr;
    }
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0)
        transfer.ReadDirect(&text[0], static_cast<size_t>(length));
    transfer.Align();
    ok = true;
    // The text is passed on as a C string, so a zero byte within the stored data ends the managed
    // string there.
    return ManagedStringFromUtf8(text.c_str());
}

// A read on the loading thread only creates what the reference names (the
// persistent manager reads it afterwards); nothing is loaded in between.
template<class Transfer>
InstanceID ReadReferenceID(Transfer& transfer)
{
    InstanceID id = kInstanceIDNone;
    transfer.TransferPPtr(id);
    return id;
}

template<class Transfer>
void ReadScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    Transfer& transfer = *static_cast<Transfer*>(context.transfer);
    char* address = FieldAddress(args, context.target);
    switch (args.kind)
    {
        case kScriptFieldString:
        {
            bool ok = false;
            ManagedString* value = ReadString(transfer, ok);
            // After a bad length the field keeps the string it had. In an array there is no such
            // old value to rely on, so ReadScriptArray stores an empty string instead.
            if (ok)
                ManagedStoreReference(reinterpret_cast<ManagedObject**>(address), value);
            break;
        }
        case kScriptFieldObjectReference:
        {
            const InstanceID id = ReadReferenceID(transfer);
            // The holder is passed along so that a deferred store can keep alive the object in
            // which the slot lies. The transfer flags tell the lookup whether this is part of a
            // load.
            StoreReadReference(reinterpret_cast<ManagedObject**>(address), HolderOf(context.target), id, args.fieldClass,
                               transfer.GetFlags());
            break;
        }
        case kScriptFieldAnimationCurve:
        case kScriptFieldGradient:
        case kScriptFieldRectOffset:
        case kScriptFieldGUIStyle:
            ReadWrapper(transfer, args.kind, reinterpret_cast<ManagedObject**>(address), args.fieldClass, true);
            break;
        default:
            ReadKindValue(transfer, args.kind, address);
            if (IsSmallKind(args.kind))
                transfer.Align();
            break;
    }
}

// The array the elements go into: the view's when the count matches, else a
// new one of exactly the count.
ManagedArray* ArrayForCount(const ScriptArrayView& view, ManagedClass* elementClass, int32_t count)
{
    // A list's backing array may be longer than its count. With three items in an array of four, a
    // stored count of 3 reuses the array, while a stored count of 4 gets a new one even though
    // four would fit. Reuse keeps the objects already in the elements, so nested classes and
    // wrappers are read into them.
    if (view.array != nullptr && view.count == count && ManagedArrayLength(view.array) >= count)
        return view.array;
    return ManagedArrayNew(elementClass, count);
}

// Bytes a stored element needs at least, to bound counts.
int32_t MinimumStoredBytes(ScriptFieldKind kind)
{
    // These numbers have to be lower bounds. One that is too large would make ReadCount refuse
    // valid data, whereas one that is too small only weakens the check. A count of 1000 strings,
    // for example, needs at least 4000 bytes, and a style counts as 4 + 224 + 64 = 292. Kind none
    // gives 0.
    switch (kind)
    {
        case kScriptFieldString: return 4;
        case kScriptFieldObjectReference: return 12;
        case kScriptFieldAnimationCurve: return 16;
        case kScriptFieldGradient: return 68;
        case kScriptFieldRectOffset: return 16;
        // The name's count, the states and the offsets at least.
        case kScriptFieldGUIStyle: return 4 + 8 * 28 + 4 * 16;
        case kScriptFieldNone: return 0;
        default: return KindElementSize(kind);
    }
}

// Reads the SInt32 count and checks it against the bytes left; false leaves
// the field unchanged.
template<class Transfer>
bool ReadCount(Transfer& transfer, int32_t minimumBytes, int32_t& count)
{
    // The count is set to zero first, so it has a defined value even if the transfer does not
    // deliver one.
    count = 0;
    transfer.TransferBasicData(count);
    return transfer.GetCachedReader().ValidateCount(count, static_cast<size_t>(minimumBytes > 0 ? minimumBytes : 0));
}

template<class Transfer>
void ReadScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // Reads the count, picks an array and fills it. The view is updated only at the very end, so
    // each early return leaves it as it came and ReadRunScriptArrayField then stores nothing.
    Transfer& transfer = *static_cast<Transfer*>(context.transfer);
    int32_t count;
    if (!ReadCount(transfer, MinimumStoredBytes(args.kind), count))
        return;
    ManagedArray* array = ArrayForCount(*context.view, args.commandClass, count);
    if (array == nullptr)
        return;
    switch (args.kind)
    {
        case kScriptFieldString:
            for (int32_t i = 0; i < count; ++i)
            {
                bool ok = false;
                ManagedString* value = ReadString(transfer, ok);
                // A bad length spoils only that element here and the loop goes on, so an element
                // is never left without a string.
                ManagedArraySetReference(array, i, ok ? value : ManagedStringFromUtf8(""));
            }
            break;
        case kScriptFieldObjectReference:
            for (int32_t i = 0; i < count; ++i)
            {
                const InstanceID id = ReadReferenceID(transfer);
                StoreReadReference(ArraySlot(array, i), array, id, args.commandClass, transfer.GetFlags());
            }
            break;
        case kScriptFieldAnimationCurve:
        case kScriptFieldGradient:
        case kScriptFieldRectOffset:
        case kScriptFieldGUIStyle:
            // Elements that already hold an object are filled in place; null ones get a new object
            // from StoreWrapper. Telling styles is put off so that a style's method does not run
            // while later elements still hold old contents.
            for (int32_t i = 0; i < count; ++i)
                ReadWrapper(transfer, args.kind, ArraySlot(array, i), args.commandClass, false);
            // Styles are told once every element is filled, in index order.
            if (args.kind == kScriptFieldGUIStyle)
            {
                for (int32_t i = 0; i < count; ++i)
                    InvokeStyleAfterDeserialize(*ArraySlot(array, i));
            }
            break;
        default:
        {
            const int32_t size = KindElementSize(args.kind);
            if constexpr (std::is_same<Transfer, BinaryReadTransfer>::value)
            {
                // With equal byte order the stored elements already have the managed layout and
                // can be taken in one read. Matrices are the exception because of their
                // transposition, and swapped data goes through the loop below. The break inside
                // leaves the whole switch, so the loop does not read the elements a second time.
                if (args.kind != kScriptFieldMatrix4x4)
                {
                    if (count > 0)
                        transfer.ReadDirect(array->Data(), static_cast<size_t>(count) * static_cast<size_t>(size));
                    if (IsSmallKind(args.kind))
                        transfer.Align();
                    break;
                }
            }
            for (int32_t i = 0; i < count; ++i)
                ReadKindValue(transfer, args.kind, static_cast<char*>(ManagedArrayElementAddress(array, i, size)));
            // The padding follows the last element and not each one, as WriteScriptArray wrote it.
            if (IsSmallKind(args.kind))
                transfer.Align();
            break;
        }
    }
    context.view->array = array;
    context.view->count = count;
}

template<class Transfer>
void ReadNestedScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    // The nested commands read straight into the existing object or the embedded value. Objects
    // that other code holds on to therefore stay the same ones after a reload.
    RunRange(first, args.nestedCount, context.transfer, GetNestedScriptFieldTarget(args, context.target));
}

template<class Transfer>
void ReadNestedScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    Transfer& transfer = *static_cast<Transfer*>(context.transfer);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    int32_t count;
    // Every element takes at least a byte unless the class stores nothing.
    if (!ReadCount(transfer, args.nestedCount > 0 ? 1 : 0, count))
        return;
    ManagedArray* array = ArrayForCount(*context.view, args.commandClass, count);
    if (array == nullptr)
        return;
    // A newly made array of a reference class starts with null elements. ElementTarget constructs
    // each one right before its fields are read, so fields that the commands do not cover have
    // their constructor's values.
    for (int32_t i = 0; i < count; ++i)
        RunRange(first, args.nestedCount, context.transfer, ElementTarget(array, args.commandClass, i));
    context.view->array = array;
    context.view->count = count;
}

template<class Transfer>
void ReadRunScriptArrayField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    ScriptArrayView view{nullptr, -1};
    // Without a target the elements are still read, into an array that is then dropped. In a
    // binary stream the bytes have to be consumed or the next field would start in the wrong
    // place.
    if (context.target.data == nullptr)
    {
        ScriptFieldTransferContext inner = context;
        inner.view = &view;
        args.elementOperation(args, inner);
        return;
    }
    ScriptArrayAccessor accessor(context.target, args.field, args.fieldClass);
    view = accessor.Get();
    // The old view is kept to see what the element operation did. If array and count are the same
    // afterwards, either the elements were overwritten in place or the read was refused, and the
    // field needs no store. A field that was null has a null array here, so a successful read
    // always counts as a change.
    const ScriptArrayView before = view;
    ScriptFieldTransferContext inner = context;
    inner.view = &view;
    args.elementOperation(args, inner);
    if (view.array != nullptr && (view.array != before.array || view.count != before.count))
        accessor.Set(view.array, view.count);
}

// ====================== Reference remapping ======================

InstanceID RemapID(ReferenceRemapTransfer& transfer, InstanceID id)
{
    GenerateIDFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor == nullptr)
        return id;
    // The functor sees the reference on every pass, together with the meta flags on top of the
    // transfer's stack. Its answer is used only when the transfer writes back; a pass that merely
    // collects references gets the old ID returned.
    const InstanceID result = functor->GenerateInstanceID(id, transfer.GetMetaFlags());
    return transfer.IsReadingPPtr() ? result : id;
}

// A style's nine references (the eight state backgrounds, then the font)
// through the functor, by way of a copy of its record; the copy goes back
// and the style is told. A null style passes its default's references.
void RemapStyle(ReferenceRemapTransfer& transfer, ManagedObject* style)
{
    GUIStyle record;
    LoadRecord(style, record);
    record.Transfer(transfer);
    // With a null style there is no record to store into, so the field stays null. Style arrays
    // differ: RemapScriptArray constructs an object for each null element.
    StoreRecord(style, record);
    InvokeStyleAfterDeserialize(style);
}

void RemapScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    if (context.target.data == nullptr)
        return;
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(context.transfer);
    ManagedObject** slot = FieldSlot(args, context.target);
    if (args.kind == kScriptFieldGUIStyle)
    {
        // The flags must be pushed before the references are visited, since the functor is given
        // the flags in force at that moment, and popped after them so that the next field does not
        // inherit them. Every return after a push needs its pop.
        transfer.PushMetaFlag(args.metaFlags);
        RemapStyle(transfer, *slot);
        transfer.PopMetaFlag();
        return;
    }
    if (args.kind != kScriptFieldObjectReference)
        return;
    transfer.PushMetaFlag(args.metaFlags);
    const InstanceID id = RemapID(transfer, GetInstanceIDFromManagedObject(*slot));
    transfer.PopMetaFlag();
    // The store happens on every pass. When the transfer does not write back, RemapID has returned
    // the ID the slot already had, and the lookup goes by that one.
    ManagedStoreReference(slot, ManagedObjectForReference(id, args.fieldClass, transfer.GetFlags()));
}

void RemapScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(context.transfer);
    ManagedArray* array = context.view->array;
    if (args.kind == kScriptFieldGUIStyle)
    {
        // Each element through a copy of its record; a null element gets a
        // constructed style holding the copy, as when an array is read.
        for (int32_t i = 0; i < context.view->count; ++i)
        {
            ManagedObject** slot = ArraySlot(array, i);
            GUIStyle record;
            LoadRecord(*slot, record);
            record.Transfer(transfer);
            StoreWrapper(slot, args.commandClass, record);
        }
        // A separate pass, so that every style in the array has its remapped contents before the
        // first script method runs.
        for (int32_t i = 0; i < context.view->count; ++i)
            InvokeStyleAfterDeserialize(*ArraySlot(array, i));
        return;
    }
    if (args.kind != kScriptFieldObjectReference)
        return;
    // Elements are exchanged inside the array that the field already uses. The view is not
    // changed, and the meta flags were pushed by RemapRunScriptArrayField around the whole
    // operation.
    for (int32_t i = 0; i < context.view->count; ++i)
    {
        const InstanceID id = RemapID(transfer, GetInstanceIDFromManagedObject(ManagedArrayGetReference(array, i)));
        ManagedArraySetReference(array, i, ManagedObjectForReference(id, args.commandClass, transfer.GetFlags()));
    }
}

void RemapNestedScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(context.transfer);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    // The flags of the nested field stay pushed while its inner commands run; these push their own
    // on top and remove them again.
    transfer.PushMetaFlag(args.metaFlags);
    RunRange(first, args.nestedCount, context.transfer, GetNestedScriptFieldTarget(args, context.target));
    transfer.PopMetaFlag();
}

void RemapNestedScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    ManagedArray* array = context.view->array;
    for (int32_t i = 0; i < context.view->count; ++i)
        RunRange(first, args.nestedCount, context.transfer, ElementTarget(array, args.commandClass, i));
}

// A field without an array gets an empty one; with write-back the result is
// stored (a null field becomes an empty array), without it the field stays.
void RemapRunScriptArrayField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(context.transfer);
    ScriptArrayView view{nullptr, -1};
    // The accessor may be created without data, since its constructor only examines the field's
    // class. Get and Set are what need the target.
    ScriptArrayAccessor accessor(context.target, args.field, args.fieldClass);
    if (context.target.data != nullptr)
        view = accessor.Get();
    // The element operations loop up to the view's count and would do nothing with -1 as well. The
    // empty array matters for the write-back below, which can only store something that is not
    // null.
    if (view.array == nullptr)
        view = ScriptArrayView{ManagedArrayNew(args.commandClass, 0), 0};
    ScriptFieldTransferContext inner = context;
    inner.view = &view;
    transfer.PushMetaFlag(args.metaFlags);
    args.elementOperation(args, inner);
    transfer.PopMetaFlag();
    if (transfer.IsReadingPPtr() && context.target.data != nullptr && view.array != nullptr)
        accessor.Set(view.array, view.count);
}

// ====================== Type trees ======================

// Where a field's node points: its storage, or nothing without data.
inline const void* NodeAddress(const ScriptFieldCommandArgs& args, const ScriptFieldTarget& target)
{
    // Adding the offset to a null base would produce a small address that looks valid, so a
    // missing target is passed on as null.
    return target.data != nullptr ? FieldAddress(args, target) : nullptr;
}

// The node of one value; its address in the live object (null when there is
// none) gives the node its byte offset.
template<class T>
void DescribeBasic(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, TransferMetaFlags flags,
                   const void* address = nullptr)
{
    // Only the type of this value matters; the live object's contents are not read. The address
    // serves for the position of the node alone.
    T value = T();
    transfer.BeginTransfer(name, typeName, address, flags);
    transfer.TransferBasicData(value);
    transfer.EndTransfer();
}

// Consecutive floats of a value that starts at the address (null: none).
void DescribeFloats(TypeTreeBuildTransfer& transfer, const char* const* names, int count, const void* address = nullptr)
{
    for (int i = 0; i < count; ++i)
        DescribeBasic<float>(transfer, names[i], "float", 0,
                             address != nullptr ? static_cast<const float*>(address) + i : nullptr);
}

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kRectNames[] = {"x", "y", "width", "height"};

const char* KindTypeName(ScriptFieldKind kind)
{
    // Indexed directly by kind, so the order has to follow the ScriptFieldKind enumeration
    // exactly. A kind inserted there without a name here would shift every later type name. Some
    // names show the stored form rather than the script's type: a bool is a UInt8 and a char a
    // UInt16. Values outside the table give an empty name.
    static const char* const kNames[kScriptFieldKindCount] = {
        "UInt8", "UInt16", "SInt8", "UInt8", "SInt16", "UInt16", "int", "unsigned int", "SInt64", "UInt64", "float",
        "double", "string", "Vector3f", "Vector2f", "Vector4f", "Rectf", "Quaternionf", "Matrix4x4f", "AABB", "ColorRGBA",
        "ColorRGBA", "BitField", "AnimationCurve", "GradientNEW", "RectOffset", "GUIStyle", ""};
    return kind >= 0 && kind < kScriptFieldKindCount ? kNames[kind] : "";
}

// The node of one value of a kind: the field node (name and flags of the
// command) or an array's "data" node (flags 0).
void DescribeKindNode(TypeTreeBuildTransfer& transfer, ScriptFieldKind kind, const char* name, const void* address,
                      TransferMetaFlags flags, ManagedClass* klass)
{
    // Plain numbers are one node each and are finished in this switch. What remains has children:
    // references and wrapper records describe themselves through their own transfer, engine value
    // types through the member lists further down.
    switch (kind)
    {
        case kScriptFieldBool: case kScriptFieldUInt8: DescribeBasic<uint8_t>(transfer, name, "UInt8", flags, address); return;
        case kScriptFieldSInt8: DescribeBasic<int8_t>(transfer, name, "SInt8", flags, address); return;
        case kScriptFieldChar: case kScriptFieldUInt16: DescribeBasic<uint16_t>(transfer, name, "UInt16", flags, address); return;
        case kScriptFieldSInt16: DescribeBasic<int16_t>(transfer, name, "SInt16", flags, address); return;
        case kScriptFieldSInt32: DescribeBasic<int32_t>(transfer, name, "int", flags, address); return;
        case kScriptFieldUInt32: DescribeBasic<uint32_t>(transfer, name, "unsigned int", flags, address); return;
        case kScriptFieldSInt64: DescribeBasic<int64_t>(transfer, name, "SInt64", flags, address); return;
        case kScriptFieldUInt64: DescribeBasic<uint64_t>(transfer, name, "UInt64", flags, address); return;
        case kScriptFieldFloat: DescribeBasic<float>(transfer, name, "float", flags, address); return;
        case kScriptFieldDouble: DescribeBasic<double>(transfer, name, "double", flags, address); return;
        default: break;
    }
    if (kind == kScriptFieldObjectReference)
    {
        // The script class becomes part of the type name, so a field of class Door gets
        // "PPtr<$Door>". Reading by name therefore accepts any stored type name for references, as
        // the declared class may have changed since.
        const std::string typeName = std::string("PPtr<$") + (klass != nullptr ? ManagedClassGetName(klass) : "") + ">";
        transfer.BeginTransfer(name, typeName.c_str(), address, flags);
        InstanceID id = kInstanceIDNone;
        transfer.TransferPPtr(id);
        transfer.EndTransfer();
        return;
    }
    if (kind == kScriptFieldGradient)
    {
        Gradient gradient;
        transfer.Transfer(gradient, name, flags);
        return;
    }
    if (kind == kScriptFieldAnimationCurve)
    {
        transfer.BeginTransfer(name, AnimationCurve::GetTypeString(), address, flags);
        // An empty curve, record or gradient is enough here, because the transfer only collects
        // the structure.
        AnimationCurve shape(kMemTempAlloc);
        shape.Transfer(transfer);
        transfer.EndTransfer();
        return;
    }
    if (kind == kScriptFieldRectOffset)
    {
        RectOffset record;
        transfer.BeginTransfer(name, KindTypeName(kind), address, flags);
        record.Transfer(transfer);
        transfer.EndTransfer();
        return;
    }
    if (kind == kScriptFieldGUIStyle)
    {
        GUIStyle record;
        transfer.BeginTransfer(name, KindTypeName(kind), address, flags);
        record.Transfer(transfer);
        transfer.EndTransfer();
        return;
    }
    // The extra bit goes only into the node of the vector and quaternion kinds. It is added to a
    // copy of the caller's flags and is not passed on to the component nodes.
    TransferMetaFlags nodeFlags = flags;
    if (kind == kScriptFieldVector2 || kind == kScriptFieldVector3 || kind == kScriptFieldVector4 ||
        kind == kScriptFieldQuaternion)
        nodeFlags |= 0x200000;
    transfer.BeginTransfer(name, KindTypeName(kind), address, nodeFlags);
    switch (kind)
    {
        case kScriptFieldString:
        {
            std::string text;
            transfer.TransferString(text);
            transfer.Align();
            break;
        }
        case kScriptFieldVector2: DescribeFloats(transfer, kXYZW, 2, address); break;
        case kScriptFieldVector3: DescribeFloats(transfer, kXYZW, 3, address); break;
        case kScriptFieldVector4: case kScriptFieldQuaternion: DescribeFloats(transfer, kXYZW, 4, address); break;
        case kScriptFieldRect:
            transfer.SetVersion(2);
            DescribeFloats(transfer, kRectNames, 4, address);
            break;
        case kScriptFieldMatrix4x4:
        {
            // The names are built from the digits of row and column: "e00", "e01" up to "e33".
            // Rows are the outer loop, which matches the order in which WriteKindValue puts the
            // floats into the stream.
            char element[4] = "e00";
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                {
                    element[1] = static_cast<char>('0' + row);
                    element[2] = static_cast<char>('0' + column);
                    DescribeBasic<float>(transfer, element, "float", 0);
                }
            break;
        }
        case kScriptFieldBounds:
            for (const char* part : {"m_Center", "m_Extent"})
            {
                transfer.BeginTransfer(part, "Vector3f", nullptr, 0);
                DescribeFloats(transfer, kXYZW, 3);
                transfer.EndTransfer();
            }
            break;
        case kScriptFieldColor: DescribeFloats(transfer, kRGBA, 4, address); break;
        case kScriptFieldColor32:
            // One number stands for all four color bytes in the tree, although the readers keep
            // those bytes in stream order.
            transfer.SetVersion(2);
            DescribeBasic<uint32_t>(transfer, "rgba", "unsigned int", 1);
            break;
        case kScriptFieldLayerMask:
            // The version recorded here is what ReadTolerantValueMembers asks for when it decides
            // whether a stored mask still has the old 16-layer form.
            transfer.SetVersion(2);
            DescribeBasic<uint32_t>(transfer, "m_Bits", "unsigned int", 0x400001);
            break;
        default:
            break;
    }
    transfer.EndTransfer();
}

void BuildScriptFieldNode(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TypeTreeBuildTransfer& transfer = *static_cast<TypeTreeBuildTransfer*>(context.transfer);
    DescribeKindNode(transfer, args.kind, args.name, NodeAddress(args, context.target), args.metaFlags, args.fieldClass);
    // The tree has to show the padding that WriteScriptField puts after small values, or positions
    // computed from the tree would not fit the stream.
    if (IsSmallKind(args.kind))
        transfer.Align();
}

// "vector" > "Array" > "data"; arrays of bytes and bools align twice, of
// other 1- and 2-byte kinds once, of the rest never.
void BuildScriptArrayNode(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TypeTreeBuildTransfer& transfer = *static_cast<TypeTreeBuildTransfer*>(context.transfer);
    transfer.BeginTransfer(args.name, "vector", NodeAddress(args, context.target), args.metaFlags);
    // The size is not known and not needed, as the tree describes a single "data" node for all the
    // elements.
    int32_t count = 0;
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    DescribeKindNode(transfer, args.kind, "data", nullptr, 0, args.commandClass);
    transfer.EndArrayTransfer();
    if (args.kind == kScriptFieldBool || args.kind == kScriptFieldUInt8)
        transfer.Align();
    transfer.EndTransfer();
    if (IsSmallKind(args.kind))
        transfer.Align();
}

void BuildNestedScriptNode(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TypeTreeBuildTransfer& transfer = *static_cast<TypeTreeBuildTransfer*>(context.transfer);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    transfer.BeginTransfer(args.name, args.className, NodeAddress(args, context.target), args.metaFlags);
    // The nested commands get a real target where there is one, so that their nodes can carry
    // addresses in the live object. This is also why a null class field receives an instance while
    // the tree is built.
    RunRange(first, args.nestedCount, context.transfer, GetNestedScriptFieldTarget(args, context.target));
    transfer.EndTransfer();
}

// The element class's fields are described once, on a fresh instance.
void BuildNestedScriptArrayNode(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TypeTreeBuildTransfer& transfer = *static_cast<TypeTreeBuildTransfer*>(context.transfer);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    transfer.BeginTransfer(args.name, args.elementClassName, NodeAddress(args, context.target), args.metaFlags);
    int32_t count = 0;
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // A struct element has no storage of its own, so its target stays without data and its nodes
    // get no address. A class element is a bare instance that is not constructed, because its
    // contents do not matter here.
    ScriptFieldTarget element{true, nullptr, args.commandClass};
    if (ManagedClassIsValueType(args.commandClass))
        element.isObject = false;
    else
        element.data = ManagedObjectNew(args.commandClass);
    RunRange(first, args.nestedCount, context.transfer, element);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// The array command of a type tree: the element operation describes it.
void BuildRunScriptArrayField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // The view only satisfies the common signature. The element operations for type trees describe
    // the element class and do not look at the array, so the field's real contents are not
    // fetched.
    ScriptArrayView view{nullptr, -1};
    ScriptFieldTransferContext inner = context;
    inner.view = &view;
    args.elementOperation(args, inner);
}

// ====================== Tolerant read (stored type tree) ======================
//
// Every value is found by its name among the stored children of the current
// stored node and read at the position the stored tree gives; the stream is
// never aligned and the stored order does not matter. A field the data lacks
// keeps its value; a field of another stored type goes through the
// registered conversion (and keeps its value when there is none), except
// that fields read through a temporary (strings, references, wrapper
// records, arrays) take the temporary's initial value once the stored node
// was there.

inline TypeTreeReadTransfer& TolerantTransfer(ScriptFieldTransferContext& context)
{
    return *static_cast<TypeTreeReadTransfer*>(context.transfer);
}

// A primitive straight into its storage, converted when the stored type
// differs.
template<class T>
void ReadTolerantBasic(TypeTreeReadTransfer& transfer, const char* name, void* address)
{
    T value;
    // The current value goes in first and comes back out last. If the stored data lacks the field
    // or cannot convert it, the transfer leaves the value alone and the copy back changes nothing.
    memcpy(&value, address, sizeof(T));
    transfer.Transfer(value, name);
    memcpy(address, &value, sizeof(T));
}

void ReadTolerantFloats(TypeTreeReadTransfer& transfer, const char* const* names, int count, char* address)
{
    for (int i = 0; i < count; ++i)
        ReadTolerantBasic<float>(transfer, names[i], address + 4 * i);
}

// The members of an engine value type under its begun node, into its
// in-memory layout.
void ReadTolerantValueMembers(TypeTreeReadTransfer& transfer, ScriptFieldKind kind, char* address)
{
    switch (kind)
    {
        case kScriptFieldVector2: ReadTolerantFloats(transfer, kXYZW, 2, address); break;
        case kScriptFieldVector3: ReadTolerantFloats(transfer, kXYZW, 3, address); break;
        case kScriptFieldVector4: case kScriptFieldQuaternion: ReadTolerantFloats(transfer, kXYZW, 4, address); break;
        case kScriptFieldRect: ReadTolerantFloats(transfer, kRectNames, 4, address); break;
        case kScriptFieldColor: ReadTolerantFloats(transfer, kRGBA, 4, address); break;
        case kScriptFieldMatrix4x4:
        {
            // "eRC" is row R, column C; the storage keeps columns first.
            char element[4] = "e00";
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                {
                    element[1] = static_cast<char>('0' + row);
                    element[2] = static_cast<char>('0' + column);
                    // Element "e12" is row 1, column 2 and goes to byte 4 * (4 * 2 + 1) = 36,
                    // which is the same place ReadKindValue uses. Elements that are not stored
                    // keep their old value one by one.
                    ReadTolerantBasic<float>(transfer, element, address + 4 * (4 * column + row));
                }
            break;
        }
        case kScriptFieldBounds:
        {
            const char* const parts[] = {"m_Center", "m_Extent"};
            for (int i = 0; i < 2; ++i)
            {
                // The end call belongs only to a node that was found, so a missing part moves on
                // without it. The center lies at byte 0 and the extent at byte 12.
                if (transfer.BeginTransfer(parts[i], "Vector3f", nullptr, kTypeTreeAcceptAnyType) ==
                    TypeTreeReadTransfer::kFieldAbsent)
                    continue;
                ReadTolerantFloats(transfer, kXYZW, 3, address + 12 * i);
                transfer.EndTransfer();
            }
            break;
        }
        case kScriptFieldColor32:
        {
            // The four bytes keep their stream order whatever the byte order.
            uint32_t rgba;
            memcpy(&rgba, address, 4);
            transfer.Transfer(rgba, "rgba");
            if (!transfer.DidReadLastField())
                break;
            // The transfer has reversed the four bytes as if they were a number. Reversing them
            // again restores r, g, b, a: stored bytes 1, 2, 3, 4 end up in memory as 1, 2, 3, 4 on
            // either kind of machine.
            if (transfer.ConvertEndianess())
                SwapEndianBytes(rgba);
            memcpy(address, &rgba, 4);
            break;
        }
        case kScriptFieldLayerMask:
        {
            uint32_t bits;
            memcpy(&bits, address, 4);
            transfer.Transfer(bits, "m_Bits");
            if (!transfer.DidReadLastField())
                break;
            // Masks of the first version kept 16 layers: bit 5 stood for
            // everything above.
            if (transfer.IsOldVersion(1) && (bits & 0x20u) != 0)
                bits |= 0xFFFF0000u;
            memcpy(address, &bits, 4);
            break;
        }
        default:
            break;
    }
}

void ReadTolerantWrapper(TypeTreeReadTransfer& transfer, const ScriptFieldCommandArgs& args, ManagedObject** slot)
{
    // A return within the lambda leaves only the lambda, so this flag carries out whether the
    // field was really read. Without a read, the style's method must not run, as nothing has
    // changed.
    bool stored = false;
    WithWrapperRecord(args.kind, [&](auto& record) {
        if (transfer.BeginTransfer(args.name, KindTypeName(args.kind), nullptr, kTypeTreeAcceptAnyType) ==
            TypeTreeReadTransfer::kFieldAbsent)
            return;
        TransferRecord(transfer, record);
        transfer.EndTransfer();
        // The node was there but gave no usable value. Storing the temporary now would replace the
        // object's contents with defaults.
        if (!transfer.DidReadLastField())
            return;
        StoreWrapper(slot, args.fieldClass, record);
        stored = true;
    });
    if (stored && args.kind == kScriptFieldGUIStyle)
        InvokeStyleAfterDeserialize(*slot);
}

void TolerantScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // The former names apply to the next field that is looked up, so they have to be set before
    // any transfer call for this field. An empty list is passed too, which gives every field its
    // own set.
    TolerantTransfer(context).SetNextFieldOldNames(args.formerNames, static_cast<size_t>(args.formerNameCount));
    // Returning without reading is fine here because each field is found by its name. A binary
    // read would have to consume the bytes first.
    if (context.target.data == nullptr)
        return;
    TypeTreeReadTransfer& transfer = TolerantTransfer(context);
    char* address = FieldAddress(args, context.target);
    switch (args.kind)
    {
        case kScriptFieldBool: case kScriptFieldUInt8: ReadTolerantBasic<uint8_t>(transfer, args.name, address); return;
        case kScriptFieldSInt8: ReadTolerantBasic<int8_t>(transfer, args.name, address); return;
        case kScriptFieldChar: case kScriptFieldUInt16: ReadTolerantBasic<uint16_t>(transfer, args.name, address); return;
        case kScriptFieldSInt16: ReadTolerantBasic<int16_t>(transfer, args.name, address); return;
        case kScriptFieldSInt32: ReadTolerantBasic<int32_t>(transfer, args.name, address); return;
        case kScriptFieldUInt32: ReadTolerantBasic<uint32_t>(transfer, args.name, address); return;
        case kScriptFieldSInt64: ReadTolerantBasic<int64_t>(transfer, args.name, address); return;
        case kScriptFieldUInt64: ReadTolerantBasic<uint64_t>(transfer, args.name, address); return;
        case kScriptFieldFloat: ReadTolerantBasic<float>(transfer, args.name, address); return;
        case kScriptFieldDouble: ReadTolerantBasic<double>(transfer, args.name, address); return;
        case kScriptFieldString:
        {
            // Nothing converts to a string: a node of another type leaves
            // the empty text.
            SmallString text(kMemTempAlloc);
            // The result has three cases: absent keeps the old string, a positive value means the
            // text can be read, and anything else ends the node with the text still empty. Flags 0
            // here, in contrast to the other kinds, do not ask for every type to be accepted.
            const int32_t found = transfer.BeginTransfer(args.name, CommonString::gLiteral_string, nullptr, 0);
            if (found == TypeTreeReadTransfer::kFieldAbsent)
                return;
            if (found > 0)
                transfer.TransferString(text);
            transfer.EndTransfer();
            if (transfer.DidReadLastField())
                ManagedStoreReference(reinterpret_cast<ManagedObject**>(address), ManagedStringFromUtf8(text.c_str()));
            return;
        }
        case kScriptFieldObjectReference:
        {
            // The stored type name contains the class the field had when it was written, so any
            // type is accepted. Whether the object fits today's class is decided in
            // ManagedObjectForReference.
            if (transfer.BeginTransfer(args.name, "PPtr<$>", nullptr, kTypeTreeAcceptAnyType) ==
                TypeTreeReadTransfer::kFieldAbsent)
                return;
            InstanceID id = kInstanceIDNone;
            transfer.TransferPPtr(id);
            transfer.EndTransfer();
            if (transfer.DidReadLastField())
                StoreReadReference(reinterpret_cast<ManagedObject**>(address), HolderOf(context.target), id,
                                   args.fieldClass, transfer.GetFlags());
            return;
        }
        default:
            break;
    }
    if (IsWrapperKind(args.kind))
    {
        ReadTolerantWrapper(transfer, args, reinterpret_cast<ManagedObject**>(address));
        return;
    }
    // The members are looked up among the children of this node, so it has to be open while they
    // are read and closed again afterwards.
    if (transfer.BeginTransfer(args.name, KindTypeName(args.kind), nullptr, kTypeTreeAcceptAnyType) ==
        TypeTreeReadTransfer::kFieldAbsent)
        return;
    ReadTolerantValueMembers(transfer, args.kind, address);
    transfer.EndTransfer();
}

// An element of an engine value type, in its in-memory layout, found by its
// members.
template<ScriptFieldKind Kind>
struct TolerantValueElement
{
    // Starts out as zeros, so a member that the stored element lacks reads as zero and not as
    // leftover memory. The alignment suits the floats and words that the members are.
    alignas(4) unsigned char bytes[KindElementSize(Kind)] = {};

    static const char* GetTypeString() { return KindTypeName(Kind); }
    static constexpr bool kMightContainPPtr = false;
    void Transfer(TypeTreeReadTransfer& transfer) { ReadTolerantValueMembers(transfer, Kind, reinterpret_cast<char*>(bytes)); }
};

struct TolerantReference
{
    // Keeps the value for no reference until the transfer sets it, so an element that could not be
    // read becomes a null slot.
    InstanceID id = kInstanceIDNone;

    static const char* GetTypeString() { return "PPtr<$>"; }
    void Transfer(TypeTreeReadTransfer& transfer) { transfer.TransferPPtr(id); }
};

// Reads the field's stored "vector" into a buffer of Element and, when the
// node was there, hands the buffer and the array of its length (the view's
// array when the lengths agree) to fill. A read that failed (a count beyond
// the data) leaves the field as it was.
template<class Element, class Fill>
void ReadTolerantArray(TypeTreeReadTransfer& transfer, const ScriptFieldCommandArgs& args, ScriptArrayView& view, Fill&& fill)
{
    if (transfer.BeginTransfer(args.name, CommonString::gLiteral_vector, nullptr, kTypeTreeAcceptAnyType) ==
        TypeTreeReadTransfer::kFieldAbsent)
        return;
    // The elements are gathered in a temporary buffer before any managed memory is made or
    // changed. That is what allows a failed read to leave the field alone, even when it breaks off
    // in the middle of the array.
    dynamic_array<Element> buffer(kMemTempAlloc);
    transfer.TransferSTLStyleArray(buffer);
    transfer.EndTransfer();
    // Two different failures: the node's value was not usable, or the transfer itself ran into bad
    // data. Either one must stop before the array is touched.
    if (!transfer.DidReadLastField() || transfer.HasFailed())
        return;
    const int32_t count = static_cast<int32_t>(buffer.size());
    ManagedArray* array = ArrayForCount(view, args.commandClass, count);
    if (array == nullptr)
        return;
    // The view is changed after the fill, and ReadRunScriptArrayField compares it with its earlier
    // copy to decide whether the field needs a store.
    fill(array, buffer);
    view.array = array;
    view.count = count;
}

template<class Element>
void ReadTolerantPlainArray(TypeTreeReadTransfer& transfer, const ScriptFieldCommandArgs& args, ScriptArrayView& view)
{
    static_assert(std::is_trivially_copyable_v<Element>, "plain elements are copied as bytes");
    ReadTolerantArray<Element>(transfer, args, view, [&](ManagedArray* array, const dynamic_array<Element>& buffer) {
        // Works only because an element in the buffer has the same size and layout as in the
        // managed array. The assertion above admits types without copy logic of their own, and
        // ReadTolerantValueArray checks the size for engine types. An empty buffer may have no
        // data pointer, hence the test.
        if (!buffer.empty())
            memcpy(array->Data(), buffer.data(), buffer.size() * sizeof(Element));
    });
}

template<ScriptFieldKind Kind>
void ReadTolerantValueArray(TypeTreeReadTransfer& transfer, const ScriptFieldCommandArgs& args, ScriptArrayView& view)
{
    // Padding added to the struct would make the stride of the buffer differ from that of the
    // managed array, and every element after the first would land in the wrong place.
    static_assert(sizeof(TolerantValueElement<Kind>) == static_cast<size_t>(KindElementSize(Kind)), "managed layout");
    ReadTolerantPlainArray<TolerantValueElement<Kind>>(transfer, args, view);
}

template<class Record, class Native>
void ReadTolerantWrapperArray(TypeTreeReadTransfer& transfer, const ScriptFieldCommandArgs& args, ScriptArrayView& view)
{
    ReadTolerantArray<Record>(transfer, args, view, [&](ManagedArray* array, const dynamic_array<Record>& buffer) {
        // Unlike the plain kinds, records cannot be copied as bytes, because the managed array
        // holds objects that point to them. Existing objects are reused, and null elements get a
        // new one.
        for (size_t i = 0; i < buffer.size(); ++i)
            StoreWrapper(ArraySlot(array, static_cast<int32_t>(i)), args.commandClass, buffer[i]);
        if constexpr (std::is_same_v<Native, GUIStyle>)
        {
            // A second loop so that all records are in place before any script method runs, in the
            // same order as for binary reads.
            for (size_t i = 0; i < buffer.size(); ++i)
                InvokeStyleAfterDeserialize(*ArraySlot(array, static_cast<int32_t>(i)));
        }
    });
}

void TolerantScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TolerantTransfer(context).SetNextFieldOldNames(args.formerNames, static_cast<size_t>(args.formerNameCount));
    TypeTreeReadTransfer& transfer = TolerantTransfer(context);
    ScriptArrayView& view = *context.view;
    // The element type given to each call has to match both the stored type name and the managed
    // element size. Bool and byte share one case, as do char and the unsigned 16-bit kind, since
    // they are stored alike.
    switch (args.kind)
    {
        case kScriptFieldBool: case kScriptFieldUInt8: ReadTolerantPlainArray<uint8_t>(transfer, args, view); break;
        case kScriptFieldSInt8: ReadTolerantPlainArray<int8_t>(transfer, args, view); break;
        case kScriptFieldChar: case kScriptFieldUInt16: ReadTolerantPlainArray<uint16_t>(transfer, args, view); break;
        case kScriptFieldSInt16: ReadTolerantPlainArray<int16_t>(transfer, args, view); break;
        case kScriptFieldSInt32: ReadTolerantPlainArray<int32_t>(transfer, args, view); break;
        case kScriptFieldUInt32: ReadTolerantPlainArray<uint32_t>(transfer, args, view); break;
        case kScriptFieldSInt64: ReadTolerantPlainArray<int64_t>(transfer, args, view); break;
        case kScriptFieldUInt64: ReadTolerantPlainArray<uint64_t>(transfer, args, view); break;
        case kScriptFieldFloat: ReadTolerantPlainArray<float>(transfer, args, view); break;
        case kScriptFieldDouble: ReadTolerantPlainArray<double>(transfer, args, view); break;
        case kScriptFieldVector3: ReadTolerantValueArray<kScriptFieldVector3>(transfer, args, view); break;
        case kScriptFieldVector2: ReadTolerantValueArray<kScriptFieldVector2>(transfer, args, view); break;
        case kScriptFieldVector4: ReadTolerantValueArray<kScriptFieldVector4>(transfer, args, view); break;
        case kScriptFieldRect: ReadTolerantValueArray<kScriptFieldRect>(transfer, args, view); break;
        case kScriptFieldQuaternion: ReadTolerantValueArray<kScriptFieldQuaternion>(transfer, args, view); break;
        case kScriptFieldMatrix4x4: ReadTolerantValueArray<kScriptFieldMatrix4x4>(transfer, args, view); break;
        case kScriptFieldBounds: ReadTolerantValueArray<kScriptFieldBounds>(transfer, args, view); break;
        case kScriptFieldColor: ReadTolerantValueArray<kScriptFieldColor>(transfer, args, view); break;
        case kScriptFieldColor32: ReadTolerantValueArray<kScriptFieldColor32>(transfer, args, view); break;
        case kScriptFieldLayerMask: ReadTolerantValueArray<kScriptFieldLayerMask>(transfer, args, view); break;
        case kScriptFieldString:
            // Every element is a new managed string, as strings cannot be changed in place. A text
            // ends at its first zero character, just as for a single field.
            ReadTolerantArray<SmallString>(transfer, args, view, [&](ManagedArray* array, const dynamic_array<SmallString>& buffer) {
                for (size_t i = 0; i < buffer.size(); ++i)
                    ManagedArraySetReference(array, static_cast<int32_t>(i),
                                             ManagedStringFromUtf8(buffer[i].c_str()));
            });
            break;
        case kScriptFieldObjectReference:
            ReadTolerantArray<TolerantReference>(
                transfer, args, view, [&](ManagedArray* array, const dynamic_array<TolerantReference>& buffer) {
                    for (size_t i = 0; i < buffer.size(); ++i)
                        StoreReadReference(ArraySlot(array, static_cast<int32_t>(i)), array, buffer[i].id,
                                           args.commandClass, transfer.GetFlags());
                });
            break;
        case kScriptFieldAnimationCurve: ReadTolerantWrapperArray<AnimationCurve, AnimationCurve>(transfer, args, view); break;
        case kScriptFieldGradient: ReadTolerantWrapperArray<Gradient, Gradient>(transfer, args, view); break;
        case kScriptFieldRectOffset: ReadTolerantWrapperArray<RectOffset, RectOffset>(transfer, args, view); break;
        case kScriptFieldGUIStyle: ReadTolerantWrapperArray<GUIStyle, GUIStyle>(transfer, args, view); break;
        default:
            break;
    }
}

void TolerantNestedScriptField(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TolerantTransfer(context).SetNextFieldOldNames(args.formerNames, static_cast<size_t>(args.formerNameCount));
    TypeTreeReadTransfer& transfer = TolerantTransfer(context);
    // The inner commands leave the outer run before the field is looked up, because the return for
    // an absent field would otherwise let them run against the outer object.
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    // A null class field gets its instance whether or not the data has it.
    const ScriptFieldTarget target = GetNestedScriptFieldTarget(args, context.target);
    if (transfer.BeginTransfer(args.name, args.className, nullptr, kTypeTreeAcceptAnyType) == TypeTreeReadTransfer::kFieldAbsent)
        return;
    RunRange(first, args.nestedCount, context.transfer, target);
    transfer.EndTransfer();
}

// Elements are looked up one by one ("data" with the element's index);
// elements the data lacks keep their constructed values.
void TolerantNestedScriptArray(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    TolerantTransfer(context).SetNextFieldOldNames(args.formerNames, static_cast<size_t>(args.formerNameCount));
    TypeTreeReadTransfer& transfer = TolerantTransfer(context);
    const ScriptFieldCommand* first = TakeNestedRange(args, context);
    ScriptArrayView& view = *context.view;
    if (transfer.BeginTransfer(args.name, args.elementClassName, nullptr, kTypeTreeAcceptAnyType) ==
        TypeTreeReadTransfer::kFieldAbsent)
        return;
    // Without a stored size the view's count stands.
    int32_t count = view.count > 0 ? view.count : 0;
    const bool hasArray = transfer.BeginArrayTransfer(CommonString::gLiteral_Array, CommonString::gLiteral_Array, count);
    // The count comes from the data, so it is checked before an array of that length is allocated.
    // Each way out closes exactly the nodes that were opened, the inner one first; a missed end
    // call would leave the following fields searching inside this node.
    if (!hasArray || !transfer.GetCachedReader().ValidateCount(count, 1))
    {
        if (hasArray)
            transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return;
    }
    ManagedArray* array = ArrayForCount(view, args.commandClass, count);
    if (array == nullptr)
    {
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return;
    }
    // The element class's own name if the command has one, else the same general name that the
    // tree builder gives to "data" nodes.
    const char* elementType = args.elementClassName != nullptr ? args.elementClassName : "Generic Mono";
    for (int32_t i = 0; i < count; ++i)
    {
        // The element is prepared before the lookup, so a class element missing from the data is
        // still a constructed object rather than null.
        const ScriptFieldTarget element = ElementTarget(array, args.commandClass, i);
        if (transfer.BeginTransfer(CommonString::gLiteral_data, elementType, nullptr, kTypeTreeAcceptAnyType) ==
            TypeTreeReadTransfer::kFieldAbsent)
            continue;
        RunRange(first, args.nestedCount, context.transfer, element);
        transfer.EndTransfer();
    }
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    view.array = array;
    view.count = count;
}

// ====================== Building the lists ======================

struct ScriptFieldOperations
{
    // One row says how a single kind of transfer treats fields. The array function is the command
    // that the list runs; it fetches the view and then calls one of the two element functions
    // through the command's element operation. The two flags decide at build time which callback
    // commands enter a list at all.
    ScriptFieldTransferKey key;
    ScriptFieldOperation single;
    ScriptFieldOperation arrayElements;
    ScriptFieldOperation runArray;
    ScriptFieldOperation nested;
    ScriptFieldOperation nestedArray;
    bool runBefore;
    bool runAfter;
};

// The initializers go by position, and the function that runs an array comes before the nested
// ones. Most of the functions have the same signature, so a swapped pair would compile without
// complaint.
const ScriptFieldOperations kWriteOperations = {kScriptFieldKeyBinaryWrite, &WriteScriptField, &WriteScriptArray,
                                                &WriteRunScriptArrayField, &WriteNestedScriptField,
                                                &WriteNestedScriptArray, true, false};
const ScriptFieldOperations kReadOperations = {
    kScriptFieldKeyBinaryRead, &ReadScriptField<BinaryReadTransfer>, &ReadScriptArray<BinaryReadTransfer>,
    &ReadRunScriptArrayField<BinaryReadTransfer>, &ReadNestedScriptField<BinaryReadTransfer>,
    &ReadNestedScriptArray<BinaryReadTransfer>, false, true};
const ScriptFieldOperations kSwappedReadOperations = {
    kScriptFieldKeySwappedBinaryRead, &ReadScriptField<SwappedBinaryReadTransfer>,
    &ReadScriptArray<SwappedBinaryReadTransfer>, &ReadRunScriptArrayField<SwappedBinaryReadTransfer>,
    &ReadNestedScriptField<SwappedBinaryReadTransfer>, &ReadNestedScriptArray<SwappedBinaryReadTransfer>, false, true};
// The after-callback runs only when the remap writes back (checked at run).
const ScriptFieldOperations kRemapOperations = {kScriptFieldKeyReferenceRemap, &RemapScriptField, &RemapScriptArray,
                                                &RemapRunScriptArrayField, &RemapNestedScriptField,
                                                &RemapNestedScriptArray, true, true};

// With both flags false, describing a class does not run any serialization callback of the script.
const ScriptFieldOperations kTypeTreeBuildOperations = {kScriptFieldKeyTypeTreeBuild, &BuildScriptFieldNode,
                                                        &BuildScriptArrayNode, &BuildRunScriptArrayField,
                                                        &BuildNestedScriptNode, &BuildNestedScriptArrayNode, false,
                                                        false};

// The outer array step is shared with the binary reads, since it only fetches the view and stores
// the result; the reading by name is in the two element functions.
const ScriptFieldOperations kTypeTreeReadOperations = {
    kScriptFieldKeyTypeTreeRead, &TolerantScriptField, &TolerantScriptArray,
    &ReadRunScriptArrayField<TypeTreeReadTransfer>, &TolerantNestedScriptField, &TolerantNestedScriptArray, false, true};

// A key without a row gives null, and the builders then produce no list for it.
const ScriptFieldOperations* OperationsForKey(ScriptFieldTransferKey key)
{
    switch (key)
    {
        case kScriptFieldKeyTypeTreeRead: return &kTypeTreeReadOperations;
        case kScriptFieldKeyTypeTreeBuild: return &kTypeTreeBuildOperations;
        case kScriptFieldKeyBinaryWrite: return &kWriteOperations;
        case kScriptFieldKeyBinaryRead: return &kReadOperations;
        case kScriptFieldKeySwappedBinaryRead: return &kSwappedReadOperations;
        case kScriptFieldKeyReferenceRemap: return &kRemapOperations;
        default: return nullptr;
    }
}

void RemapAfterCallback(const ScriptFieldCommandArgs& args, ScriptFieldTransferContext& context)
{
    // A pass that only collects references has changed nothing in the object, so the script is not
    // told of a deserialization.
    if (static_cast<ReferenceRemapTransfer*>(context.transfer)->IsReadingPPtr())
        RunCallback(args, context);
}

// The field under examination.
struct ScriptFieldInfo
{
    // Describes one field while the list is being built. The parent pointer leads to the infos in
    // the calling functions' stack frames, so the chain is good only during the build and must not
    // be stored in a command.
    ManagedField* field;
    ManagedClass* klass;
    int32_t code;
    uint32_t attributes;
    const char* name;
    int32_t depth;
    const ScriptFieldInfo* parent;
};

struct ScriptFieldBuilder
{
    // The settings that stay the same through the whole recursion. It holds references and must
    // not outlive the call that created it.
    const ScriptFieldOperations& ops;
    const CoreManagedClasses& core;
    ManagedClass* multicastDelegate;
    bool referencesOnly;
};

std::string DescribeScriptFieldPath(const ScriptFieldInfo& info)
{
    ManagedClass* declaring = ManagedFieldGetParent(info.field);
    const char* nameSpace = declaring != nullptr ? ManagedClassGetNamespace(declaring) : "";
    const char* className = declaring != nullptr ? ManagedClassGetName(declaring) : "";
    // Gives "Game::Player.weapon" for a field in namespace Game and "Player.weapon" for one
    // without a namespace. The class is the one that declares the field, which can be a base of
    // the class being listed.
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return std::string(nameSpace) + "::" + className + "." + info.name;
    return std::string(className) + "." + info.name;
}

void ReportDepthLimit(const ScriptFieldInfo& info)
{
    std::string hierarchy;
    int number = kScriptFieldDepthLimit;
    // Goes from the innermost field outwards along the parents and counts down from the limit, so
    // the field that went too deep is listed first.
    for (const ScriptFieldInfo* at = &info; at != nullptr; at = at->parent, --number)
        hierarchy += std::to_string(number) + ": " + DescribeScriptFieldPath(*at) + "\n";
    std::string message = "Serialization depth limit " + std::to_string(kScriptFieldDepthLimit - 1) + " exceeded at '" +
                          DescribeScriptFieldPath(info) +
                          "'. There may be an object composition cycle in one or more of your serialized classes.\n\n"
                          "Serialization hierarchy:\n" +
                          hierarchy;
    InstanceID context = kInstanceIDNone;
    // The script asset is looked up only on the main thread. On another thread the warning appears
    // all the same, but without an object to point to.
    if (Thread::CurrentThreadIsMainThread())
    {
        if (ScriptingManager* manager = GetScriptingManagerPtr())
        {
            if (MonoScript* script = manager->FindScriptByClass(ManagedFieldGetParent(info.field)))
                context = script->GetInstanceID();
        }
    }
    DebugLog(message.c_str(), 0, "", 83, kLogModeWarning, context);
}

bool IsSerializedScriptField(ScriptFieldCommandList& list, ManagedClass* listed, const ScriptFieldInfo& info,
                             const ScriptFieldBuilder& builder)
{
    // These exclusions come first and beat everything below: a static or read-only field is left
    // out even if it is public or carries the serialize attribute.
    if ((info.attributes & (kFieldAttrStatic | kFieldAttrInitOnly | kFieldAttrNotSerialized)) != 0)
        return false;
    if (info.code == kScriptCodeClass && info.klass != nullptr)
    {
        if (builder.multicastDelegate != nullptr && ManagedClassDerivesFrom(info.klass, builder.multicastDelegate))
            return false;
        // A field whose type is the class that declares it would nest without end, as with a Node
        // that has a Node next. Classes derived from the engine's object are exempt, because they
        // are stored as references and do not nest. Longer cycles are left to the depth limit.
        if (info.klass == ManagedFieldGetParent(info.field) &&
            (builder.core.object == nullptr || !ManagedClassDerivesFrom(info.klass, builder.core.object)))
            return false;
    }
    // Only classes, arrays and lists are cut off at the limit, as these can lead back to an
    // enclosing class. Numbers, strings and structs at the same depth still get their commands.
    if (info.depth >= kScriptFieldDepthLimit &&
        (info.code == kScriptCodeClass || (info.klass != nullptr && IsArrayOrListClass(info.klass))))
    {
        // The flag belongs to the list and is passed into nested lists and back, so a deep cycle
        // gives one warning and not one for each field that hits the limit.
        if (!list.depthLimitReported)
        {
            ReportDepthLimit(info);
            list.depthLimitReported = true;
        }
        return false;
    }
    if (strchr(info.name, '.') != nullptr)
        return false;
    if (ManagedFieldIsPublic(info.attributes))
        return true;
    // Looked up on the class whose fields are being walked. A base class is walked by its own
    // call, so the attribute on a derived class does not open the private fields of its base.
    if (builder.core.serializePrivateVariables != nullptr && ManagedClassHasAttribute(listed, builder.core.serializePrivateVariables))
        return true;
    return builder.core.serializeField != nullptr && ManagedFieldHasAttribute(info.field, builder.core.serializeField);
}

int32_t ClassCode(const ManagedClass* klass)
{
    return ManagedTypeGetKind(ManagedClassGetType(klass));
}

// The kind of a field or element class; kScriptFieldNone when no rule
// applies (the caller tries the nested-class path).
ScriptFieldKind ChooseScriptFieldKind(const ScriptFieldInfo& info, ManagedClass* klass, int32_t code, uint32_t& metaFlags,
                                      bool& holdsReferences, const ScriptFieldBuilder& builder)
{
    holdsReferences = false;
    // The primitive codes from boolean to string and the first thirteen field kinds run in the
    // same order, which turns the choice into a subtraction: boolean gives kind 0, char gives 1.
    // Changing either order would silently give fields the wrong type.
    if (code >= kScriptCodeBoolean && code <= kScriptCodeString)
    {
        if (code == kScriptCodeBoolean)
            metaFlags |= kScriptFieldBoolMetaFlag;
        if (code == kScriptCodeChar)
            metaFlags |= kScriptFieldCharMetaFlag;
        return static_cast<ScriptFieldKind>(code - kScriptCodeBoolean);
    }
    const CoreManagedClasses& core = builder.core;
    if (klass == nullptr)
        return kScriptFieldNone;
    // The same trick for engine value types: index 3, the rect, gives kScriptFieldVector3 + 3. The
    // array must stay in the order of the enumeration. A class that is not known is null here and
    // is skipped.
    ManagedClass* const values[] = {core.vector3, core.vector2, core.vector4, core.rect, core.quaternion,
                                    core.matrix4x4, core.bounds, core.color, core.color32, core.layerMask};
    for (int i = 0; i < 10; ++i)
        if (values[i] != nullptr && klass == values[i])
            return static_cast<ScriptFieldKind>(kScriptFieldVector3 + i);
    // Enums are stored as their number, and only those based on a 32-bit signed integer or an
    // unsigned byte are taken. Others log an error and yield no kind; the callers also keep enums
    // away from the nested-class path, so the field gets no command.
    if (ManagedClassIsEnum(klass))
    {
        const ManagedType* underlying = ManagedEnumGetUnderlyingType(klass);
        const int underlyingCode = underlying != nullptr ? ManagedTypeGetKind(underlying) : 0;
        if (underlyingCode == kScriptCodeI4)
            return kScriptFieldSInt32;
        if (underlyingCode == kScriptCodeU1)
            return kScriptFieldUInt8;
        const std::string message = UnsupportedEnumMessage(info.field);
        DebugLog(message.c_str(), 0, "", 195, kLogModeError, 0);
        return kScriptFieldNone;
    }
    if (core.animationCurve != nullptr && klass == core.animationCurve)
        return kScriptFieldAnimationCurve;
    if (core.gradient != nullptr && klass == core.gradient)
        return kScriptFieldGradient;
    if (core.rectOffset != nullptr && klass == core.rectOffset)
        return kScriptFieldRectOffset;
    // Styles only while the GUI module is there to say which class they are.
    if (ScriptGUIHost* gui = GetScriptGUIHost())
    {
        ManagedClass* style = gui->GetGUIStyleClass();
        if (style != nullptr && klass == style)
        {
            holdsReferences = true;
            return kScriptFieldGUIStyle;
        }
    }
    // References come last of all, and together with styles they are the only kinds that report
    // holding references. Lists restricted to references rely on that to drop everything else.
    if (code == kScriptCodeClass && core.object != nullptr && ManagedClassDerivesFrom(klass, core.object))
    {
        holdsReferences = true;
        return kScriptFieldObjectReference;
    }
    return kScriptFieldNone;
}

bool IsWrapperClass(const CoreManagedClasses& core, const ManagedClass* klass)
{
    return klass != nullptr && (klass == core.animationCurve || klass == core.gradient || klass == core.rectOffset);
}

void BuildClassCommands(const ScriptFieldBuilder& builder, ManagedClass* klass, int32_t depth, ScriptFieldCommandList& list,
                        bool isBase, const ScriptFieldInfo* parent);

ScriptFieldCommandArgs MakeArgs(const ScriptFieldInfo& info)
{
    // Starts from zero, so the nested count, the former names, the callback and the element
    // operation are empty unless a builder sets them. Class and code begin as the field's own;
    // AddScriptArrayFieldCommand replaces the command pair with the element's.
    ScriptFieldCommandArgs args = {};
    args.field = info.field;
    args.name = info.name;
    args.className = info.klass != nullptr ? ManagedClassGetName(info.klass) : "";
    args.fieldClass = info.klass;
    args.typeCode = info.code;
    args.offset = static_cast<int32_t>(ManagedFieldGetOffset(info.field));
    args.metaFlags = kScriptFieldMetaFlag;
    args.commandClass = info.klass;
    args.commandCode = info.code;
    args.kind = kScriptFieldNone;
    return args;
}

// Appends the nested list of a class after a command; false when nothing
// was appended.
bool AppendNested(const ScriptFieldBuilder& builder, ManagedClass* klass, int32_t depth, const ScriptFieldInfo& info,
                  ScriptFieldCommand command, ScriptFieldCommandList& list)
{
    // The inner commands go into a list of their own first, because their number must be known
    // before the parent command can be stored.
    ScriptFieldCommandList nested;
    nested.depthLimitReported = list.depthLimitReported;
    BuildClassCommands(builder, klass, depth, nested, false, &info);
    list.depthLimitReported = nested.depthLimitReported;
    // In a list restricted to references, a class without any is left out entirely. In the other
    // lists the command stays even with no inner commands, since an array still has a count to
    // store and a type tree still needs the node.
    if (builder.referencesOnly && nested.commands.empty())
        return false;
    // Counts the flattened commands of all deeper levels. Two plain fields and one struct of three
    // fields give 2 + 1 + 3 = 6, which is how far TakeNestedRange has to move.
    command.args.nestedCount = static_cast<int32_t>(nested.commands.size());
    list.commands.push_back(command);
    for (const ScriptFieldCommand& inner : nested.commands)
        list.commands.push_back(inner);
    return true;
}

void AddFormerNames(const ScriptFieldBuilder& builder, ScriptFieldCommandArgs& args);

void AddScriptArrayFieldCommand(const ScriptFieldBuilder& builder, const ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    // The target is empty because nothing is accessed yet; the accessor is used here only to find
    // the element class of an array or list in the same way as at run time.
    ScriptFieldTarget none{true, nullptr, nullptr};
    ScriptArrayAccessor accessor(none, info.field, info.klass);
    ManagedClass* elementClass = accessor.ElementClass();
    if (elementClass == nullptr)
        return;
    // Treats the element as if it were a field: it keeps the field, its name and the parent chain,
    // but has the element's class and counts one level deeper.
    ScriptFieldInfo element = info;
    element.klass = elementClass;
    element.code = ClassCode(elementClass);
    element.depth = info.depth + 1;
    ScriptFieldCommand command;
    command.run = builder.ops.runArray;
    command.args = MakeArgs(info);
    AddFormerNames(builder, command.args);
    command.args.commandClass = elementClass;
    command.args.commandCode = element.code;
    command.args.elementClassName = ManagedClassGetName(elementClass);
    bool holdsReferences = false;
    const ScriptFieldKind kind = ChooseScriptFieldKind(element, elementClass, element.code, command.args.metaFlags,
                                                       holdsReferences, builder);
    if (kind != kScriptFieldNone)
    {
        if (builder.referencesOnly && !holdsReferences)
            return;
        command.args.kind = kind;
        command.args.elementOperation = builder.ops.arrayElements;
        list.commands.push_back(command);
        return;
    }
    // An element that is itself an array or list is refused, so an int[][] field gets no command
    // and is not stored. The same happens with elements of a class that is not serializable.
    if ((element.code == kScriptCodeValueType || element.code == kScriptCodeClass) && !ManagedClassIsEnum(elementClass) &&
        !IsArrayOrListClass(elementClass) && IsNestedSerializableClass(elementClass))
    {
        command.args.elementOperation = builder.ops.nestedArray;
        AppendNested(builder, elementClass, element.depth, element, command, list);
    }
}

// The names a field was stored under before, for the reads by name.
void AddFormerNames(const ScriptFieldBuilder& builder, ScriptFieldCommandArgs& args)
{
    // Only the transfer that looks fields up by name can use old names, so the attribute search is
    // saved for all other lists and their count stays 0.
    if (builder.ops.key != kScriptFieldKeyTypeTreeRead || builder.core.formerlySerializedAsAttribute == nullptr)
        return;
    dynamic_array<const char*> names(kMemTempAlloc);
    ManagedFieldGetAttributeTexts(args.field, builder.core.formerlySerializedAsAttribute, "m_oldName", names);
    for (const char* name : names)
    {
        // The command has room for a fixed number of names; any further ones are ignored.
        if (args.formerNameCount < kScriptFieldMaxFormerNames)
            args.formerNames[args.formerNameCount++] = name;
    }
}

void AddScriptFieldCommand(const ScriptFieldBuilder& builder, const ScriptFieldInfo& info, ScriptFieldCommandList& list)
{
    // A list is a class itself, so arrays and lists have to be sorted out before the tests for
    // plain kinds and nested classes see them.
    if (info.klass != nullptr && IsArrayOrListClass(info.klass))
    {
        AddScriptArrayFieldCommand(builder, info, list);
        return;
    }
    ScriptFieldCommand command;
    command.run = builder.ops.single;
    command.args = MakeArgs(info);
    AddFormerNames(builder, command.args);
    bool holdsReferences = false;
    const ScriptFieldKind kind =
        ChooseScriptFieldKind(info, info.klass, info.code, command.args.metaFlags, holdsReferences, builder);
    if (kind != kScriptFieldNone)
    {
        if (builder.referencesOnly && !holdsReferences)
            return;
        command.args.kind = kind;
        list.commands.push_back(command);
        return;
    }
    // The last possibility is a struct or class whose fields are stored inline. If that does not
    // fit either, the field gets no command and no message.
    if ((info.code == kScriptCodeValueType || info.code == kScriptCodeClass) && info.klass != nullptr &&
        !ManagedClassIsEnum(info.klass) && !IsWrapperClass(builder.core, info.klass) && IsNestedSerializableClass(info.klass))
    {
        command.run = builder.ops.nested;
        AppendNested(builder, info.klass, info.depth + 1, info, command, list);
    }
}

void AddCallbackCommand(const ScriptFieldBuilder& builder, ManagedClass* klass, ScriptFieldCommandList& list, bool before)
{
    const CoreManagedClasses& core = builder.core;
    if (core.iSerializationCallbackReceiver == nullptr || !ManagedClassIsSubclassOf(klass, core.iSerializationCallbackReceiver))
        return;
    ManagedMethod* interfaceMethod = before ? core.onBeforeSerialize : core.onAfterDeserialize;
    if (interfaceMethod == nullptr)
        return;
    // The interface method has to be turned into the method that this class really implements, and
    // the runtime does that through an object. The probe is not constructed and is dropped
    // afterwards.
    ManagedObject* probe = ManagedObjectNew(klass);
    if (probe == nullptr)
        return;
    ManagedMethod* method = ManagedObjectGetVirtualMethod(probe, interfaceMethod);
    if (method == nullptr)
        return;
    // The operations table decides whether this transfer has the callback at all: writes have only
    // the one before, reads only the one after, a remap both.
    if (before ? !builder.ops.runBefore : !builder.ops.runAfter)
        return;
    ScriptFieldCommand command = {};
    command.args.kind = kScriptFieldNone;
    command.args.callback = method;
    command.args.before = before;
    command.args.after = !before;
    // A remap needs its own after-callback, because whether it changes the object depends on the
    // transfer and is not known when the list is built.
    command.run = before ? &RunBeforeCallback
                         : (builder.ops.key == kScriptFieldKeyReferenceRemap ? &RemapAfterCallback : &RunAfterCallback);
    list.commands.push_back(command);
}

// Appends the commands of one class: the callback before, the fields of the base classes, the
// class's own fields, the callback after. Binary data has no names, so this order is the stored
// layout, and changing it would make existing binary data unreadable.
void BuildClassCommands(const ScriptFieldBuilder& builder, ManagedClass* klass, int32_t depth, ScriptFieldCommandList& list,
                        bool isBase, const ScriptFieldInfo* parent)
{
    const CoreManagedClasses& core = builder.core;
    // Base calls add no callbacks. The method found for the actual class is called once for the
    // whole object and not once per level of inheritance.
    if (!isBase)
        AddCallbackCommand(builder, klass, list, true);
    ManagedClass* base = ManagedClassGetParent(klass);
    // Climbing stops at the engine's base classes and at System.Object, whose fields are not
    // script data. Structs are not followed to their base either. The recursion comes before the
    // field loop, so inherited fields are stored first.
    if (base != nullptr && base != core.monoBehaviour && base != core.scriptableObject && base != core.object &&
        base != ManagedClassFromName("mscorlib.dll", "System", "Object") && !ManagedClassIsValueType(klass))
        BuildClassCommands(builder, base, depth, list, true, nullptr);
    dynamic_array<ManagedField*> fields(kMemTempAlloc);
    ManagedClassGetFields(klass, fields);
    for (ManagedField* field : fields)
    {
        ScriptFieldInfo info;
        info.field = field;
        const ManagedType* type = ManagedFieldGetType(field);
        info.klass = ManagedClassFromType(type);
        info.code = ManagedTypeGetKind(type);
        info.attributes = ManagedFieldGetAttributes(field);
        info.name = ManagedFieldGetName(field);
        info.depth = depth;
        info.parent = parent;
        // The class being walked is passed separately from the field's type, because the attribute
        // for private variables is looked up on it.
        if (IsSerializedScriptField(list, klass, info, builder))
            AddScriptFieldCommand(builder, info, list);
    }
    // Added last so that every field is filled when the method runs. The callback of a nested
    // class lies inside that class's own range and has therefore already run.
    if (!isBase)
        AddCallbackCommand(builder, klass, list, false);
}

template<class Transfer>
void TransferWithKey(Transfer& transfer, ScriptFieldTransferKey key, ManagedObject* instance, ManagedClass* klass,
                     MonoScriptCache* cache)
{
    // The key must belong to the type of the transfer. The transfer travels to the commands as a
    // void pointer and is cast back there without a check.
    if (instance == nullptr || klass == nullptr)
        return;
    const ScriptFieldCommandList* list = GetScriptFieldCommandList(cache, key);
    ScriptFieldCommandList* temporary = nullptr;
    // No shared list, either because there is no cache or because the key is not among the cached
    // ones. A temporary one is built for this call and freed below; freeing accepts null, so the
    // shared case needs no branch.
    if (list == nullptr)
    {
        temporary = BuildScriptFieldCommandList(klass, key);
        list = temporary;
    }
    if (list != nullptr)
        RunScriptFieldCommands(*list, &transfer, ScriptFieldTarget{true, instance, klass});
    FreeScriptFieldCommandList(temporary);
}
}  // namespace

// --- Public operations ---

ScriptFieldCommandList::ScriptFieldCommandList() : commands(kMemDynamicArray), depthLimitReported(false)
{
}

// Examines only the class, so it can be used without a target. For a list the element class comes
// from its internal items array, for an array from the array class. If neither can be found, the
// element class stays null and no command is built for the field.
ScriptArrayAccessor::ScriptArrayAccessor(const ScriptFieldTarget& target, ManagedField* field, ManagedClass* fieldClass)
    : m_Target(target), m_Field(field), m_FieldClass(fieldClass), m_ElementClass(nullptr), m_ItemsField(nullptr),
      m_IsList(false), m_CreatedList(nullptr)
{
    if (fieldClass == nullptr)
        return;
    if (ManagedClassIsGenericList(fieldClass))
    {
        m_IsList = true;
        m_ItemsField = ManagedGenericListItemsField(fieldClass);
        if (m_ItemsField != nullptr)
            m_ElementClass = ManagedTypeGetElementClass(ManagedFieldGetType(m_ItemsField));
    }
    else
    {
        m_ElementClass = ManagedClassGetElementClass(fieldClass);
    }
}

ScriptArrayView ScriptArrayAccessor::Get()
{
    if (m_Target.data == nullptr)
        return ScriptArrayView{nullptr, -1};
    // FieldSlot needs nothing but the offset, so a blank argument record is enough to share its
    // handling of objects and embedded values.
    ScriptFieldCommandArgs args = {};
    args.offset = static_cast<int32_t>(ManagedFieldGetOffset(m_Field));
    ManagedObject* value = *FieldSlot(args, m_Target);
    if (!m_IsList)
    {
        ManagedArray* array = reinterpret_cast<ManagedArray*>(value);
        return array != nullptr ? ScriptArrayView{array, ManagedArrayLength(array)} : ScriptArrayView{nullptr, -1};
    }
    if (value == nullptr || m_ItemsField == nullptr)
        return ScriptArrayView{nullptr, -1};
    ManagedArray* items =
        *reinterpret_cast<ManagedArray**>(reinterpret_cast<char*>(value) + ManagedFieldGetOffset(m_ItemsField));
    if (items == nullptr)
        return ScriptArrayView{nullptr, -1};
    // The list's count is read at a fixed byte offset within the list object. Set writes it at the
    // same offset, so both have to follow the layout of the runtime's list class together.
    int32_t count = *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(value) + 24);
    // The backing array can be longer than the list, so the count is needed besides the array:
    // three items in an array of four give a count of 3. A count that does not fit the array is
    // replaced by its length, which keeps the element loops inside it.
    if (count < 0 || count > ManagedArrayLength(items))
        count = ManagedArrayLength(items);
    return ScriptArrayView{items, count};
}

void ScriptArrayAccessor::Set(ManagedArray* array, int32_t count)
{
    if (m_Target.data == nullptr)
        return;
    ScriptFieldCommandArgs args = {};
    args.offset = static_cast<int32_t>(ManagedFieldGetOffset(m_Field));
    ManagedObject** slot = FieldSlot(args, m_Target);
    if (!m_IsList)
    {
        // A plain array carries its own length, so the count plays no part here.
        ManagedStoreReference(slot, array);
        return;
    }
    if (m_ItemsField == nullptr)
        return;
    ManagedObject* list = *slot;
    // A list that exists is kept and gets the new backing array, so other holders of the list see
    // the new contents. Only a null field gets a new list object.
    if (list == nullptr)
    {
        list = NewConstructed(m_FieldClass);
        if (list == nullptr)
            return;
    }
    ManagedStoreReference(reinterpret_cast<ManagedObject**>(reinterpret_cast<char*>(list) + ManagedFieldGetOffset(m_ItemsField)),
                          array);
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + 24) = count;
    // The list goes into the field after its items and count are set, so a new list is not
    // reachable from the owner before it is complete.
    ManagedStoreReference(slot, list);
}

bool IsNestedSerializableClass(const ManagedClass* klass)
{
    if (klass == nullptr)
        return false;
    // The class must carry the serializable flag and be one that can be instantiated, because null
    // fields and elements are filled with new instances of it.
    if ((ManagedClassGetFlags(klass) & kTypeAttrSerializable) == 0 || ManagedClassIsAbstract(klass) ||
        ManagedClassIsInterface(klass))
        return false;
    ManagedImage* image = ManagedClassGetImage(klass);
    // Classes of the core library are left out even if they are marked serializable, and so are
    // classes from images that have no index among the managed assemblies.
    if (image == ManagedCoreLibraryImage())
        return false;
    return GetManagedAssemblyIndex(image) >= 0;
}

bool IsArrayOrListClass(const ManagedClass* klass)
{
    if (klass == nullptr)
        return false;
    if (ManagedClassIsGenericList(klass))
        return true;
    return ClassCode(klass) == kScriptCodeSZArray;
}

// Returns a new list that belongs to the caller and must be given to FreeScriptFieldCommandList.
// An unknown key or a null class gives null.
ScriptFieldCommandList* BuildScriptFieldCommandList(ManagedClass* klass, ScriptFieldTransferKey key)
{
    const ScriptFieldOperations* ops = OperationsForKey(key);
    if (ops == nullptr || klass == nullptr)
        return nullptr;
    ScriptFieldCommandList* list = QUARN_NEW(ScriptFieldCommandList, kMemScriptManager)();
    if (list == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptFieldBuilder builder{*ops, GetCoreManagedClasses(),
                               manager != nullptr ? manager->GetCommonClasses().multicastDelegate : nullptr,
                               (key >> 8) != 0};
    BuildClassCommands(builder, klass, 0, *list, false, nullptr);
    return list;
}

void FreeScriptFieldCommandList(ScriptFieldCommandList* list)
{
    if (list != nullptr)
        QUARN_DELETE(list, kMemScriptManager);
}

ScriptFieldCommandCache* BuildScriptFieldCommandCache(ManagedClass* klass)
{
    ScriptFieldCommandCache* cache = QUARN_NEW(ScriptFieldCommandCache, kMemScriptManager)();
    if (cache == nullptr)
        return nullptr;
    cache->count = 0;
    // The keys that are built ahead for every class. The byte-swapped read is not among them, so
    // GetScriptFieldCommandList finds no entry for it. The entry array of the cache must have room
    // for all the keys named here.
    static const ScriptFieldTransferKey kKeys[] = {kScriptFieldKeyBinaryRead, kScriptFieldKeyBinaryWrite,
                                                   kScriptFieldKeyTypeTreeBuild, kScriptFieldKeyReferenceRemap,
                                                   kScriptFieldKeyTypeTreeRead};
    bool reported = false;
    for (ScriptFieldTransferKey key : kKeys)
    {
        ScriptFieldCommandList* list = nullptr;
        const ScriptFieldOperations* ops = OperationsForKey(key);
        if (ops != nullptr)
        {
            list = QUARN_NEW(ScriptFieldCommandList, kMemScriptManager)();
            if (list == nullptr)
                continue;
            // Handed on from list to list, since the same class would run into the same depth
            // limit for each key and log the warning again.
            list->depthLimitReported = reported;
            ScriptingManager* manager = GetScriptingManagerPtr();
            ScriptFieldBuilder builder{*ops, GetCoreManagedClasses(),
                                       manager != nullptr ? manager->GetCommonClasses().multicastDelegate : nullptr,
                                       (key >> 8) != 0};
            BuildClassCommands(builder, klass, 0, *list, false, nullptr);
            reported = list->depthLimitReported;
        }
        if (list == nullptr)
            continue;
        // Entries are packed without gaps. A key whose list could not be made is just missing, and
        // TransferWithKey then builds a temporary list for it.
        cache->entries[cache->count].key = key;
        cache->entries[cache->count].list = list;
        ++cache->count;
    }
    return cache;
}

void FreeScriptFieldCommandCache(ScriptFieldCommandCache* cache)
{
    if (cache == nullptr)
        return;
    // The cache owns its lists, so they go first. Pointers returned earlier by
    // GetScriptFieldCommandList are invalid from here on.
    for (int32_t i = 0; i < cache->count; ++i)
        FreeScriptFieldCommandList(cache->entries[i].list);
    QUARN_DELETE(cache, kMemScriptManager);
}

const ScriptFieldCommandList* GetScriptFieldCommandList(MonoScriptCache* cache, ScriptFieldTransferKey key)
{
    if (cache == nullptr || cache->klass == nullptr)
        return nullptr;
    // Acquire pairs with the release in the exchange below: a thread that sees the pointer also
    // sees the finished lists behind it. The lists are not changed after that, so they can be run
    // without a lock.
    ScriptFieldCommandCache* installed = cache->fieldCommands.load(std::memory_order_acquire);
    if (installed == nullptr)
    {
        ScriptFieldCommandCache* built = BuildScriptFieldCommandCache(cache->klass);
        if (built == nullptr)
            return nullptr;
        ScriptFieldCommandCache* expected = nullptr;
        // Several threads may build at the same time, but only the first exchange succeeds. A
        // failed exchange puts the installed pointer into expected, so the loser frees its own
        // copy and uses the winner's. All threads end up with the same lists.
        if (cache->fieldCommands.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        {
            installed = built;
        }
        else
        {
            FreeScriptFieldCommandCache(built);
            installed = expected;
        }
    }
    for (int32_t i = 0; i < installed->count; ++i)
        if (installed->entries[i].key == key)
            return installed->entries[i].list;
    return nullptr;
}

void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, const ScriptFieldTarget& target)
{
    if (list.commands.empty())
        return;
    RunRange(list.commands.data(), static_cast<int32_t>(list.commands.size()), transfer, target);
}

// The overloads tie each transfer type to its key, which is what makes the casts inside the
// commands valid. A new transfer type needs its own key, a row of operations and an overload.
void TransferScriptFields(BinaryWriteTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache)
{
    TransferWithKey(transfer, kScriptFieldKeyBinaryWrite, instance, klass, cache);
}

void TransferScriptFields(BinaryReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache)
{
    TransferWithKey(transfer, kScriptFieldKeyBinaryRead, instance, klass, cache);
}

void TransferScriptFields(SwappedBinaryReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass,
                          MonoScriptCache* cache)
{
    // Never cached: a list of its own for every transfer.
    TransferWithKey(transfer, kScriptFieldKeySwappedBinaryRead, instance, klass, nullptr);
}

void TransferScriptFields(TypeTreeBuildTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache)
{
    TransferWithKey(transfer, kScriptFieldKeyTypeTreeBuild, instance, klass, cache);
}

void TransferScriptFields(TypeTreeReadTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache)
{
    TransferWithKey(transfer, kScriptFieldKeyTypeTreeRead, instance, klass, cache);
}

void TransferScriptFields(ReferenceRemapTransfer& transfer, ManagedObject* instance, ManagedClass* klass, MonoScriptCache* cache)
{
    TransferWithKey(transfer, kScriptFieldKeyReferenceRemap, instance, klass, cache);
}

void ResolveDeferredScriptReferences()
{
    // The waiting entries are swapped out under the lock and worked on outside it, so managed
    // calls do not run while the mutex is held. References deferred in the meantime go into the
    // emptied list and wait for the next call.
    std::vector<DeferredReference> waiting;
    {
        MutexLock lock(DeferredReferencesMutex());
        waiting.swap(DeferredReferences());
    }
    for (const DeferredReference& reference : waiting)
    {
        // A slot that has been given a value since then is left alone; only the null stored by
        // StoreReadReference is replaced.
        if (*reference.slot == nullptr)
        {
            // Uses the loading option again, so the object is looked up as it was during the load.
            // If there is still no fitting instance, the field stays null and the reference is not
            // tried again.
            if (ManagedObject* object = ManagedObjectForReference(reference.id, reference.declared, kSerializedFileLoadMode))
                ManagedStoreReference(reference.slot, object);
        }
        // Freed whether or not the reference could be resolved. Otherwise the holder would stay
        // pinned and could not be collected.
        if (reference.holder != kScriptingGCHandleNone)
            ManagedGCHandleFree(reference.holder);
    }
}

// The number is correct at the moment of the lock; another thread may have added references by the
// time the caller looks at it.
size_t GetDeferredScriptReferenceCount()
{
    MutexLock lock(DeferredReferencesMutex());
    return DeferredReferences().size();
}
