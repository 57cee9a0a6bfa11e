/*
 * Implements the managed side of the engine's base object and of native handles. Identity
 * questions are answered from the wrapper's m_CachedPtr, while copying, destroying, searching and
 * naming end in internal calls found by their managed signature. The public overloads check
 * arguments, fill in defaults and then pass control to one of those calls. The only state shared
 * between calls is the class's static instance ID offset, which the static constructor sets to -1
 * and the first ID read replaces. TrackedHandle stands apart, comparing purely by native pointer.
 */
#include "ScriptingAPI/EngineObject.h"

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace quarnapi
{
// A const at namespace scope is local to its source file unless declared extern; the header's
// extern declaration lets the templates there link to it.
const char* const kInstantiateNullSourceMessage = "The Object you want to instantiate is null.";

// Reads object->klass, so object must not be null; CastEngineObject returns null references before
// getting here.
void RaiseEngineObjectCast(ManagedObject* object, ManagedClass* target)
{
    char from[512];
    char to[512];
    mr::ClassGetFullName(object->klass, from, sizeof(from));
    mr::ClassGetFullName(target, to, sizeof(to));
    mr::RaiseNamedFormat("System", "InvalidCastException", "Unable to cast object of type '%s' to type '%s'.", from, to);
}

ObjectStatics& GetObjectStatics()
{
    return mr::StaticsOf<Object, ObjectStatics>();
}

void InitObjectStatics()
{
    // Zero would pass for a real offset, so the unset state needs a value of its own. Without this
    // write the ID would be read from the start of the native object.
    static_cast<ObjectStatics*>(mr::ClassOf<Object>()->staticData)->offsetOfInstanceIDInCPlusPlusObject = -1;
}
}  // namespace quarnapi

namespace
{
// The native functions' shapes, as the engine declares them.
typedef Object* CloneSingleCall(Object* source);
// Transform and the other managed references travel as pointers, and Bool keeps the managed
// boolean's type across the call.
typedef Object* CloneSingleWithParentCall(Object* source, Transform* parent, Bool keepWorldPose);
typedef Object* InstantiateSingleCall(Object* source, Vector3* position, Quaternion* rotation);
typedef Object* InstantiateSingleWithParentCall(Object* source, Transform* parent, Vector3* position, Quaternion* rotation);
typedef int32_t OffsetCall();
typedef void MainThreadCall();
typedef void DestroyCall(Object* object, float delay);
typedef void DestroyImmediateCall(Object* object, Bool allowDestroyingAssets);
typedef ManagedArrayOf<Object*>* FindCall(System::Type* type);
typedef ManagedString* TextCall(Object* self);
typedef void SetNameCall(Object* self, ManagedString* name);
typedef void TargetCall(Object* target);
typedef HideFlags GetHideFlagsCall(Object* self);
typedef void SetHideFlagsCall(Object* self, HideFlags flags);
typedef Bool ExistsCall(int32_t instanceID);

bool IsDestroyed(const Object* object)
{
    // Reads through the pointer, so the caller must have ruled out null first.
    return object->m_CachedPtr == nullptr;
}

// The engine's null rule: a null reference or a destroyed object.
bool IsNullByEngineRule(const Object* object)
{
    // The order matters: the null test shields the read in IsDestroyed.
    return object == nullptr || IsDestroyed(object);
}
}  // namespace

// --- Identity and the engine's null rule ---

int32_t Object::GetInstanceIdentifier()
{
    // A destroyed object has no native memory to read, so it answers 0 before the offset is
    // fetched.
    if (m_CachedPtr == nullptr)
        return 0;
    quarnapi::ObjectStatics& statics = quarnapi::GetObjectStatics();
    // The engine is asked once and the answer kept in the class statics for all later objects.
    if (statics.offsetOfInstanceIDInCPlusPlusObject == -1)
        statics.offsetOfInstanceIDInCPlusPlusObject = GetOffsetOfInstanceIDInCPlusPlusObject();
    // The offset counts bytes, hence the char pointer. If it were 8, the four bytes starting at
    // m_CachedPtr + 8 would be the ID.
    return *reinterpret_cast<const int32_t*>(static_cast<const char*>(m_CachedPtr) + statics.offsetOfInstanceIDInCPlusPlusObject);
}

int32_t Object::GetHashCode()
{
    // The managed identity hash, never the instance ID: the same on every
    // run that asks in the same order.
    return mr::ObjectIdentityHash(this);
}

Bool Object::Equals(ManagedObject* other)
{
    // IsInstance turns an object of an unrelated class into null, so such an argument is judged by
    // the null rule rather than by a cast.
    return CompareEngineObjects(this, static_cast<Object*>(mr::IsInstance(other, mr::ClassOf<Object>())));
}

Bool Object::IsNativeObjectPresent(Object* object)
{
    // CheckNull comes first because IsDestroyed dereferences its argument. Only a real wrapper can
    // be asked, unlike in IsNullByEngineRule.
    return Bool::From(!IsDestroyed(mr::CheckNull(object)));
}

void Object::RequireArgument(ManagedObject* argument, ManagedString* message)
{
    // A plain reference test: a wrapper whose native object is destroyed passes and goes on to the
    // native call.
    if (argument == nullptr)
        mr::Raise(mr::ExceptionNew(mr::ClassOf<System::ArgumentException>(), mr::StringToUtf8(message).c_str()));
}

// --- Copies ---

Object* Object::Instantiate(Object* source)
{
    RequireArgument(source, mr::StringFromUtf8(quarnapi::kInstantiateNullSourceMessage));
    return Internal_CloneSingle(source);
}

Object* Object::Instantiate(Object* source, const Vector3& position, const Quaternion& rotation)
{
    RequireArgument(source, mr::StringFromUtf8(quarnapi::kInstantiateNullSourceMessage));
    // The internal call takes modifiable references, so it is handed local copies and the caller's
    // const values cannot change.
    Vector3 at = position;
    Quaternion turn = rotation;
    return INTERNAL_CALL_Internal_InstantiateSingle(source, at, turn);
}

Object* Object::Instantiate(Object* source, const Vector3& position, const Quaternion& rotation, Transform* parent)
{
    Vector3 at = position;
    Quaternion turn = rotation;
    // A destroyed parent counts as no parent, so the copy is made without one instead of handing a
    // dead Transform to the engine.
    if (IsNullByEngineRule(parent))
        return INTERNAL_CALL_Internal_InstantiateSingle(source, at, turn);
    RequireArgument(source, mr::StringFromUtf8(quarnapi::kInstantiateNullSourceMessage));
    return INTERNAL_CALL_Internal_InstantiateSingleWithParent(source, parent, at, turn);
}

Object* Object::Instantiate(Object* source, Transform* parent)
{
    // Without an explicit choice, the copy keeps its world pose under the new parent.
    return Instantiate(source, parent, Bool::From(true));
}

Object* Object::Instantiate(Object* source, Transform* parent, Bool keepWorldPose)
{
    // With no usable parent keepWorldPose has nothing to act on and is dropped.
    if (IsNullByEngineRule(parent))
        return Internal_CloneSingle(source);
    RequireArgument(source, mr::StringFromUtf8(quarnapi::kInstantiateNullSourceMessage));
    return Internal_CloneSingleWithParent(source, parent, keepWorldPose);
}

// --- Destruction ---

void Object::Destroy(Object* object)
{
    Destroy(object, 0.0f);
}

void Object::DestroyObject(Object* object)
{
    DestroyObject(object, 0.0f);
}

void Object::DestroyNow(Object* object)
{
    // Assets are protected by default; destroying one takes an explicit true through
    // DestroyImmediate.
    DestroyImmediate(object, Bool::From(false));
}

// --- Finding objects ---

Object* Object::FindFirstObjectOfType(System::Type* type)
{
    // Runs the full search and keeps only element 0, so it costs as much as FindObjectsOfType. An
    // empty array gives null, while a null array is caught by CheckNull.
    ManagedArrayOf<Object*>* found = mr::CheckNull(FindObjectsOfType(type));
    return mr::ArrayLength(found) == 0 ? nullptr : found->Data()[0];
}

// --- Internal calls ---

Object* Object::Internal_CloneSingle(Object* source)
{
    return quarnapi::InternalCall<"QuarnEngine.Object::Internal_CloneSingle(QuarnEngine.Object)", CloneSingleCall>()(source);
}

Object* Object::Internal_CloneSingleWithParent(Object* source, Transform* parent, Bool keepWorldPose)
{
    return quarnapi::InternalCall<"QuarnEngine.Object::Internal_CloneSingleWithParent(QuarnEngine.Object,QuarnEngine.Transform,System.Boolean)",
                                  CloneSingleWithParentCall>()(source, parent, keepWorldPose);
}

Object* Object::INTERNAL_CALL_Internal_InstantiateSingle(Object* source, Vector3& position, Quaternion& rotation)
{
    // Each & in the signature marks a by-reference parameter, so addresses are passed, matching
    // the pointers in InstantiateSingleCall.
    return quarnapi::InternalCall<
        "QuarnEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(QuarnEngine.Object,QuarnEngine.Vector3&,QuarnEngine.Quaternion&)",
        InstantiateSingleCall>()(source, &position, &rotation);
}

Object* Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object* source, Transform* parent, Vector3& position, Quaternion& rotation)
{
    // The adjacent literals join into one string with nothing between them; a stray space or
    // missing comma at the seam would change the lookup key.
    return quarnapi::InternalCall<"QuarnEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(QuarnEngine.Object,"
                                  "QuarnEngine.Transform,QuarnEngine.Vector3&,QuarnEngine.Quaternion&)",
                                  InstantiateSingleWithParentCall>()(source, parent, &position, &rotation);
}

int32_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // The first pair of parentheses fetches the function and the second calls it.
    return quarnapi::InternalCall<"QuarnEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", OffsetCall>()();
}

void Object::EnsureRunningOnMainThread()
{
    quarnapi::InternalCall<"QuarnEngine.Object::EnsureRunningOnMainThread()", MainThreadCall>()();
}

void Object::Destroy(Object* object, float delay)
{
    // Destroy and DestroyObject share the DestroyCall shape, so only the signature text keeps them
    // apart.
    quarnapi::InternalCall<"QuarnEngine.Object::Destroy(QuarnEngine.Object,System.Single)", DestroyCall>()(object, delay);
}

void Object::DestroyObject(Object* object, float delay)
{
    quarnapi::InternalCall<"QuarnEngine.Object::DestroyObject(QuarnEngine.Object,System.Single)", DestroyCall>()(object, delay);
}

void Object::DestroyImmediate(Object* object, Bool allowDestroyingAssets)
{
    quarnapi::InternalCall<"QuarnEngine.Object::DestroyImmediate(QuarnEngine.Object,System.Boolean)", DestroyImmediateCall>()(
        object, allowDestroyingAssets);
}

ManagedArrayOf<Object*>* Object::FindObjectsOfType(System::Type* type)
{
    // The three searches differ only in their signature text. They return arrays typed as Object;
    // the typed templates in the header cast the elements.
    return quarnapi::InternalCall<"QuarnEngine.Object::FindObjectsOfType(System.Type)", FindCall>()(type);
}

ManagedArrayOf<Object*>* Object::FindSceneObjectsOfType(System::Type* type)
{
    return quarnapi::InternalCall<"QuarnEngine.Object::FindSceneObjectsOfType(System.Type)", FindCall>()(type);
}

ManagedArrayOf<Object*>* Object::FindObjectsOfTypeIncludingAssets(System::Type* type)
{
    return quarnapi::InternalCall<"QuarnEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)", FindCall>()(type);
}

ManagedString* Object::get_name()
{
    // Instance members pass this as the leading argument, which the signature text does not list.
    return quarnapi::InternalCall<"QuarnEngine.Object::get_name()", TextCall>()(this);
}

void Object::set_name(ManagedString* name)
{
    quarnapi::InternalCall<"QuarnEngine.Object::set_name(System.String)", SetNameCall>()(this, name);
}

void Object::DontDestroyOnLoad(Object* target)
{
    quarnapi::InternalCall<"QuarnEngine.Object::DontDestroyOnLoad(QuarnEngine.Object)", TargetCall>()(target);
}

HideFlags Object::get_hideFlags()
{
    return quarnapi::InternalCall<"QuarnEngine.Object::get_hideFlags()", GetHideFlagsCall>()(this);
}

void Object::set_hideFlags(HideFlags flags)
{
    quarnapi::InternalCall<"QuarnEngine.Object::set_hideFlags(QuarnEngine.HideFlags)", SetHideFlagsCall>()(this, flags);
}

ManagedString* Object::ToString()
{
    return quarnapi::InternalCall<"QuarnEngine.Object::ToString()", TextCall>()(this);
}

Bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return quarnapi::InternalCall<"QuarnEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)", ExistsCall>()(instanceID);
}

// --- TrackedHandle ---

Bool TrackedHandle::op_Equality(TrackedHandle* x, TrackedHandle* y)
{
    // A null reference equals a handle whose m_Ptr is null. Null against null is true, null
    // against a handle holding a pointer is false.
    if (x == nullptr)
        return Bool::From(y == nullptr || y->m_Ptr == nullptr);
    if (y == nullptr)
        return Bool::From(x->m_Ptr == nullptr);
    // Two separate handles are equal when they wrap the same pointer, including when both hold
    // null. Destroyed engine objects differ here, being compared by reference.
    return Bool::From(x->m_Ptr == y->m_Ptr);
}

Bool TrackedHandle::op_Inequality(TrackedHandle* x, TrackedHandle* y)
{
    // Defined through op_Equality so the two operators cannot disagree.
    return Bool::From(!op_Equality(x, y).IsTrue());
}

Bool TrackedHandle::Equals(ManagedObject* other)
{
    // An argument that is not a TrackedHandle becomes null and follows op_Equality's rule for
    // null.
    return op_Equality(static_cast<TrackedHandle*>(mr::IsInstance(other, mr::ClassOf<TrackedHandle>())), this);
}

int32_t TrackedHandle::GetHashCode()
{
    // Handles that are equal by pointer hash alike, and a null pointer hashes to 0. On a 64-bit
    // platform only the low 32 bits remain: 0x100000010 gives 16, so different pointers can share
    // a hash.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Ptr));
}
