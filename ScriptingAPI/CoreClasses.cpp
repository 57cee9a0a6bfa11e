/*
 * Describes the engine's core managed classes to the runtime, so that scripts and the engine can
 * find them by name. Each type definition fills a builder with the managed name, base class,
 * attributes, fields and methods, binding every entry to a C++ member or function. Larger classes
 * pass the builder on to a Describe function kept with their implementation. AddCoreClasses then
 * puts the described types into the assembly. The quoted names are what lookups go by, so they
 * must stay fixed even where the C++ names differ.
 */
#include "ScriptingAPI/ManagedWWW.h"
#include "ScriptingAPI/CoreClasses.h"

#include "ScriptingAPI/ManagedGameCenter.h"
#include "ScriptingAPI/ManagedIOS.h"

#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCullingGroup.h"
#include "ScriptingAPI/ManagedGUIStyle.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedNetwork.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/MissingMethodBody.h"
#include "ScriptingAPI/NativeHandles.h"
#include "ScriptingAPI/QuarnException.h"
#include "ScriptingAPI/SceneManagerEvents.h"
#include "ScriptingAPI/SendMouseEvents.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/StackTraceUtility.h"
#include "ScriptingAPI/UnhandledExceptionHandler.h"

using namespace QuarnEngine;
using quarnapi::MissingBody;
namespace Director = QuarnEngine::Experimental::Director;
namespace GameCenter = QuarnEngine::SocialPlatforms::GameCenter;

namespace
{
// Not sealed, so other classes may derive from these. The flags are bits and further ones can be
// added with |, as AsyncOperation does for its layout.
const uint32_t kPublicClass = kTypeAttrPublic | kTypeAttrSerializable;
// Carries no serializable bit. A sealed class that needs it adds it itself, as QuarnException
// does.
const uint32_t kSealedClass = kTypeAttrPublic | kTypeAttrSealed;
// Abstract types cannot be instantiated directly, only through a derived class.
const uint32_t kAbstractClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable;
// A C# static class.
const uint32_t kStaticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed;
// Value types in .NET are sealed, since nothing can derive from them.
const uint32_t kValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
// Passed for fields that scripts read and write directly. The m_ fields are described without it
// and get the builder's default attributes.
const uint32_t kPublicField = kFieldAttrPublic;

// The engine calls these only through the scripting API, which does not
// give them to scripts.
const uint32_t kInternalStatic = kMethodAttrPrivate;

// The constructor of a class that adds nothing to its base's: runs the base
// class's parameterless constructor, when it has one, and no more.
template<class Self, class Base>
void ConstructBaseOnly(Self* self)
{
    // The constructor is read from the base's class record on each call instead of being fixed at
    // compile time. A base that has none leaves it null, and the object is then left as it was
    // allocated.
    if (ManagedObjectFunction base = mr::ClassOf<Base>()->constructor)
        base(self);
}
// The class record's constructor slot takes a plain ManagedObject pointer, so this adapter
// supplies that signature. The cast is unchecked and relies on the slot being filled only in
// Self's own description.
template<class Self, class Base>
void ConstructBaseOnlyEntry(ManagedObject* self)
{
    ConstructBaseOnly<Self, Base>(static_cast<Self*>(self));
}
// The constructor is given twice on purpose. The slot is what ConstructBaseOnly of a derived class
// reads, and the ".ctor" entry is the constructor as a named method. Both end in the same
// function, so the two ways of constructing cannot drift apart.
template<class Self, class Base>
void DescribeBaseOnlyConstructor(mr::ClassBuilderOf<Self>& builder)
{
    builder.Constructor(&ConstructBaseOnlyEntry<Self, Base>);
    builder.InstanceMethod(".ctor", &ConstructBaseOnly<Self, Base>, kMethodAttrPublic | kMethodAttrSpecialName);
}

// The System.Object overrides of engine objects and handles, so that
// formatting, collections and the static Object.Equals reach them.
Bool EngineObjectEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    // The cast is unchecked. It holds because the table below is attached in the description of
    // the engine's Object, so self is an engine object; other may be anything and is passed on as
    // it is.
    return static_cast<QuarnEngine::Object*>(self)->Equals(other);
}
int32_t EngineObjectGetHashCodeEntry(ManagedObject* self)
{
    return static_cast<QuarnEngine::Object*>(self)->GetHashCode();
}
ManagedString* EngineObjectToStringEntry(ManagedObject* self)
{
    return static_cast<QuarnEngine::Object*>(self)->ToString();
}
// The entries go by position: Equals, GetHashCode, ToString. Swapping two of them changes what a
// virtual call does, so keep the order of ObjectVTable.
const mr::ObjectVTable kEngineObjectTable = {&EngineObjectEqualsEntry, &EngineObjectGetHashCodeEntry,
                                             &EngineObjectToStringEntry};

Bool TrackedHandleEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    // Same arrangement as for engine objects: self is known to be a TrackedHandle from where the
    // table is attached, and other is left for Equals to judge.
    return static_cast<QuarnEngine::TrackedHandle*>(self)->Equals(other);
}
int32_t TrackedHandleGetHashCodeEntry(ManagedObject* self)
{
    return static_cast<QuarnEngine::TrackedHandle*>(self)->GetHashCode();
}
// The null in the third place means that handles bring no ToString of their own.
const mr::ObjectVTable kTrackedHandleTable = {&TrackedHandleEqualsEntry, &TrackedHandleGetHashCodeEntry, nullptr};
}  // namespace

// --- Engine objects ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Object)
{
    typedef QuarnEngine::Object O;
    const uint32_t kPublic = kMethodAttrPublic;
    // .NET marks property accessors, operators and constructors with the special-name flag, and
    // tools that list members use it to tell them from ordinary methods.
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    // The table makes virtual calls to Equals, GetHashCode and ToString reach the engine's
    // versions. The same three are also described by name further down, for callers that look
    // methods up; both paths end in the same C++ functions and have to be changed together.
    builder.Name("QuarnEngine", "Object").Attributes(kPublicClass).VTable(&kEngineObjectTable);
    builder.Field("m_CachedPtr", &O::m_CachedPtr);
    // ObjectStatics is the record holding the class's static data. The static field is described
    // as a member of it, and InitObjectStatics is registered as the static constructor that gives
    // it its first value.
    builder.Statics<quarnapi::ObjectStatics>();
    builder.StaticField("OffsetOfInstanceIDInCPlusPlusObject", &quarnapi::ObjectStatics::offsetOfInstanceIDInCPlusPlusObject);
    builder.StaticConstructor(&quarnapi::InitObjectStatics);

    // The managed name and the C++ name differ here, as they do in several entries below. The
    // string is the one scripts depend on; the C++ side can be renamed without effect on them.
    builder.Method("GetInstanceID", &O::GetInstanceIdentifier);
    builder.Method("GetHashCode", &O::GetHashCode);
    builder.Method("Equals", &O::Equals);
    // Private helpers are described too, so that they can be found by name, but they are not
    // offered to scripts as part of the public interface.
    builder.Method("CompareBaseObjects", &O::CompareEngineObjects, kMethodAttrPrivate);
    builder.Method("IsNativeObjectAlive", &O::IsNativeObjectPresent, kMethodAttrPrivate);
    builder.Method("GetCachedPtr", &O::GetNativePointer, kMethodAttrPrivate);
    // C# compiles ==, != and implicit conversions into calls to methods with exactly these names,
    // so a misspelt one would leave the operator unavailable to scripts.
    builder.Method("op_Equality", &O::op_Equality, kAccessor);
    builder.Method("op_Inequality", &O::op_Inequality, kAccessor);
    builder.Method("op_Implicit", &O::op_Implicit, kAccessor);
    builder.Method("CheckNullArgument", &O::RequireArgument, kMethodAttrPrivate);
    // The casts choose one C++ overload each, as the bare name would be ambiguous. A plain
    // function pointer type describes a static method and a member pointer type an instance
    // method. All five share one managed name and are told apart by their parameters alone.
    builder.Method("Instantiate", static_cast<O* (*)(O*)>(&O::Instantiate));
    builder.Method("Instantiate", static_cast<O* (*)(O*, const Vector3&, const Quaternion&)>(&O::Instantiate));
    builder.Method("Instantiate", static_cast<O* (*)(O*, const Vector3&, const Quaternion&, Transform*)>(&O::Instantiate));
    builder.Method("Instantiate", static_cast<O* (*)(O*, Transform*)>(&O::Instantiate));
    builder.Method("Instantiate", static_cast<O* (*)(O*, Transform*, Bool)>(&O::Instantiate));
    // Only the form with one argument is described here. The forms of Destroy and DestroyObject
    // with an extra float are internal calls in the next group, under the same names.
    builder.Method("Destroy", static_cast<void (*)(O*)>(&O::Destroy));
    builder.Method("DestroyObject", static_cast<void (*)(O*)>(&O::DestroyObject));
    // DestroyNow is the form of DestroyImmediate with the shorter name on the C++ side; the
    // function actually called DestroyImmediate is bound as an internal call below, so scripts see
    // two overloads.
    builder.Method("DestroyImmediate", &O::DestroyNow);
    builder.Method("FindObjectOfType", static_cast<O* (*)(System::Type*)>(&O::FindFirstObjectOfType));

    // Entries from here on are internal calls, the .NET term for methods whose body lives in
    // native code. Cloning is private: scripts come in through the Instantiate overloads above.
    QUARN_INTERNAL_CALL_METHOD("Internal_CloneSingle", &O::Internal_CloneSingle, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_CloneSingleWithParent", &O::Internal_CloneSingleWithParent, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_InstantiateSingle", &O::INTERNAL_CALL_Internal_InstantiateSingle, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_InstantiateSingleWithParent", &O::INTERNAL_CALL_Internal_InstantiateSingleWithParent,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetOffsetOfInstanceIDInCPlusPlusObject", &O::GetOffsetOfInstanceIDInCPlusPlusObject, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("EnsureRunningOnMainThread", &O::EnsureRunningOnMainThread, kMethodAttrPrivate);
    // The cast picks the overload with the float; without it the name would match the shorter form
    // as well.
    QUARN_INTERNAL_CALL_METHOD("Destroy", static_cast<void (*)(O*, float)>(&O::Destroy), kPublic);
    QUARN_INTERNAL_CALL_METHOD("DestroyObject", static_cast<void (*)(O*, float)>(&O::DestroyObject), kPublic);
    QUARN_INTERNAL_CALL_METHOD("DestroyImmediate", &O::DestroyImmediate, kPublic);
    // The result is an array typed by element, whereas FindObjectOfType above gives a single
    // object.
    QUARN_INTERNAL_CALL_METHOD("FindObjectsOfType", static_cast<ManagedArrayOf<O*>* (*)(System::Type*)>(&O::FindObjectsOfType), kPublic);
    QUARN_INTERNAL_CALL_METHOD("FindSceneObjectsOfType", &O::FindSceneObjectsOfType, kPublic);
    QUARN_INTERNAL_CALL_METHOD("FindObjectsOfTypeIncludingAssets", &O::FindObjectsOfTypeIncludingAssets, kPublic);
    // The name and the hide flags are properties, so each has a getter and a setter under the get_
    // and set_ names that C# expects.
    QUARN_INTERNAL_CALL_METHOD("get_name", &O::get_name, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_name", &O::set_name, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("DontDestroyOnLoad", &O::DontDestroyOnLoad, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_hideFlags", &O::get_hideFlags, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_hideFlags", &O::set_hideFlags, kAccessor);
    // The function bound here also serves the virtual table, so printing an object and calling
    // ToString by name give the same text.
    QUARN_INTERNAL_CALL_METHOD("ToString", &O::ToString, kPublic);
    QUARN_INTERNAL_CALL_METHOD("DoesObjectWithInstanceIDExist", &O::DoesObjectWithInstanceIDExist, kMethodAttrPrivate);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HideFlags)
{
    // Just a name and attributes are given. No fields or named values are described, so the type
    // can be used in signatures and looked up, but its constants are not listed.
    builder.Name("QuarnEngine", "HideFlags").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SendMessageOptions)
{
    builder.Name("QuarnEngine", "SendMessageOptions").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Space)
{
    builder.Name("QuarnEngine", "Space").Attributes(kValueType);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GameObject)
{
    typedef QuarnEngine::GameObject G;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    // Sealed, so scripts extend a game object by adding components and not by deriving from it.
    builder.Name("QuarnEngine", "GameObject").Base<Object>().Attributes(kSealedClass);
    builder.Method("AddComponent", static_cast<Component* (G::*)(System::Type*)>(&G::AddComponent));
    // C++ constructors have no address, so the three managed ones are member functions called
    // Construct that run on an object already allocated. They take nothing, a name, or a name with
    // an array of component types.
    builder.Method(".ctor", static_cast<void (G::*)()>(&G::Construct), kAccessor);
    builder.Method(".ctor", static_cast<void (G::*)(ManagedString*)>(&G::Construct), kAccessor);
    builder.Method(".ctor", static_cast<void (G::*)(ManagedString*, ManagedArrayOf<System::Type*>*)>(&G::Construct), kAccessor);
    // The plural searches are ordinary methods, while GetComponentsInternal below is the private
    // native call of this group. The singular ones are internal calls themselves.
    builder.Method("GetComponents", static_cast<ManagedArrayOf<Component*>* (G::*)(System::Type*)>(&G::GetComponents), kPublic);
    builder.Method("GetComponentsInChildren", &G::GetComponentsInChildren, kPublic);
    builder.Method("GetComponentsInParent", &G::GetComponentsInParent, kPublic);
    // Two of the three SendMessage forms leave out an argument, either the options or the value.
    // The complete form with all three is the internal call near the end of this description.
    builder.Method("SendMessage", static_cast<void (G::*)(ManagedString*, ManagedObject*)>(&G::SendMessage), kPublic);
    builder.Method("SendMessage", static_cast<void (G::*)(ManagedString*, SendMessageOptions)>(&G::SendMessage), kPublic);
    // A game object answers this as an ordinary method, whereas Component describes the same name
    // as an internal call.
    builder.Method("get_gameObject", &G::get_gameObject, kAccessor);

    QUARN_INTERNAL_CALL_METHOD("Internal_CreateGameObject", &G::Internal_CreateGameObject, kMethodAttrPrivate);
    // The native side of adding a component is private and takes the type; AddComponent above is
    // the public entry.
    QUARN_INTERNAL_CALL_METHOD("Internal_AddComponentWithType", &G::Internal_AddComponentWithType, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetComponent", static_cast<Component* (G::*)(System::Type*)>(&G::GetComponent), kPublic);
    // A private variant of GetComponent with its own signature. It is found by name, so it must
    // keep this spelling even though scripts cannot see it.
    QUARN_INTERNAL_CALL_METHOD("GetComponentFastPath", &G::GetComponentFastPath, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetComponentInChildren", &G::GetComponentInChildren, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetComponentInParent", &G::GetComponentInParent, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetComponentsInternal", &G::GetComponentsInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_transform", &G::get_transform, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_layer", &G::get_layer, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_layer", &G::set_layer, kAccessor);
    // Setting goes through SetActive, while two getters report the state: one for the object
    // itself and one for its place in the hierarchy.
    QUARN_INTERNAL_CALL_METHOD("SetActive", &G::SetActive, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_activeSelf", &G::get_activeSelf, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_activeInHierarchy", &G::get_activeInHierarchy, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_tag", &G::get_tag, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_tag", &G::set_tag, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("FindGameObjectWithTag", &G::FindGameObjectWithTag, kPublic);
    QUARN_INTERNAL_CALL_METHOD("SendMessage", static_cast<void (G::*)(ManagedString*, ManagedObject*, SendMessageOptions)>(&G::SendMessage),
                               kPublic);
    QUARN_INTERNAL_CALL_METHOD("Find", &G::Find, kPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Component)
{
    typedef QuarnEngine::Component C;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Component").Base<Object>().Attributes(kPublicClass);
    // The same function fills the constructor slot and the ".ctor" method, so it makes no
    // difference which of them a caller uses. Derived classes described with ConstructBaseOnly
    // would reach it through the slot.
    builder.Constructor(&quarnapi::ComponentConstruct);
    builder.InstanceMethod(".ctor", &quarnapi::ComponentConstruct, kMethodAttrPublic | kMethodAttrSpecialName);
    // The aliases stand for the parameter lists that recur below, so that each cast says which
    // overload it picks. They must match the C++ signatures exactly, or the cast does not compile.
    typedef ManagedArrayOf<Component*>* (C::*Search)(System::Type*);
    typedef ManagedArrayOf<Component*>* (C::*SearchInactive)(System::Type*, Bool);
    typedef void (C::*Message)(ManagedString*, ManagedObject*);
    typedef void (C::*NameOnly)(ManagedString*);
    typedef void (C::*WithOptions)(ManagedString*, SendMessageOptions);
    typedef void (C::*Internal)(ManagedString*, ManagedObject*, SendMessageOptions);
    // Lookup by type is an ordinary method. Lookup by name, with a string, is the internal call of
    // the same managed name further down.
    builder.Method("GetComponent", static_cast<Component* (C::*)(System::Type*)>(&C::GetComponent), kPublic);
    // The Bool form is a separate overload and not a default argument, because default values do
    // not survive in a function pointer. Each length of argument list needs its own entry.
    builder.Method("GetComponentInChildren", static_cast<Component* (C::*)(System::Type*, Bool)>(&C::GetComponentInChildren));
    builder.Method("GetComponentInChildren", static_cast<Component* (C::*)(System::Type*)>(&C::GetComponentInChildren), kPublic);
    builder.Method("GetComponentInParent", &C::GetComponentInParent);
    // Search covers the form with the type alone, SearchInactive the one with the additional Bool.
    // GetComponentsInParent follows the same pairing.
    builder.Method("GetComponentsInChildren", static_cast<Search>(&C::GetComponentsInChildren), kPublic);
    builder.Method("GetComponentsInChildren", static_cast<SearchInactive>(&C::GetComponentsInChildren), kPublic);
    builder.Method("GetComponentsInParent", static_cast<Search>(&C::GetComponentsInParent), kPublic);
    builder.Method("GetComponentsInParent", static_cast<SearchInactive>(&C::GetComponentsInParent), kPublic);
    builder.Method("GetComponents", static_cast<Search>(&C::GetComponents), kPublic);
    // This overload returns nothing and takes a second managed object, unlike the array form above
    // it. GetComponentsForListInternal below is the private native call of this group.
    builder.Method("GetComponents", static_cast<void (C::*)(System::Type*, ManagedObject*)>(&C::GetComponents), kPublic);
    // Method returns the builder, which is why a getter and its setter can be chained on one line.
    builder.Method("get_tag", &C::get_tag, kAccessor).Method("set_tag", &C::set_tag, kAccessor);
    // SendMessage, SendMessageUpwards and BroadcastMessage each have the same three short forms:
    // name with value, name alone, and name with options. The full form of each is an internal
    // call at the end, so a new variant has to be added in all three families to keep them alike.
    builder.Method("SendMessage", static_cast<Message>(&C::SendMessage), kPublic);
    builder.Method("SendMessage", static_cast<NameOnly>(&C::SendMessage), kPublic);
    builder.Method("SendMessage", static_cast<WithOptions>(&C::SendMessage), kPublic);
    builder.Method("SendMessageUpwards", static_cast<Message>(&C::SendMessageUpwards), kPublic);
    builder.Method("SendMessageUpwards", static_cast<NameOnly>(&C::SendMessageUpwards), kPublic);
    builder.Method("SendMessageUpwards", static_cast<WithOptions>(&C::SendMessageUpwards), kPublic);
    builder.Method("BroadcastMessage", static_cast<Message>(&C::BroadcastMessage), kPublic);
    builder.Method("BroadcastMessage", static_cast<NameOnly>(&C::BroadcastMessage), kPublic);
    builder.Method("BroadcastMessage", static_cast<WithOptions>(&C::BroadcastMessage), kPublic);

    QUARN_INTERNAL_CALL_METHOD("get_transform", &C::get_transform, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_gameObject", &C::get_gameObject, kAccessor);
    // Private like its namesake on GameObject; the two are separate entries bound to separate C++
    // members.
    QUARN_INTERNAL_CALL_METHOD("GetComponentFastPath", &C::GetComponentFastPath, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetComponent", static_cast<Component* (C::*)(ManagedString*)>(&C::GetComponent), kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetComponentsForListInternal", &C::GetComponentsForListInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("CompareTag", &C::CompareTag, kPublic);
    // The complete forms, with name, value and options. They differ from the short ones above only
    // in their parameters, so the Internal cast decides which function is bound.
    QUARN_INTERNAL_CALL_METHOD("SendMessage", static_cast<Internal>(&C::SendMessage), kPublic);
    QUARN_INTERNAL_CALL_METHOD("SendMessageUpwards", static_cast<Internal>(&C::SendMessageUpwards), kPublic);
    QUARN_INTERNAL_CALL_METHOD("BroadcastMessage", static_cast<Internal>(&C::BroadcastMessage), kPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Behaviour)
{
    typedef QuarnEngine::Behaviour B;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Behaviour").Base<Component>().Attributes(kPublicClass);
    // Behaviour brings its own constructor in place of Component's, again given both as the slot
    // and as a named method.
    builder.Constructor(&quarnapi::BehaviourConstruct);
    builder.InstanceMethod(".ctor", &quarnapi::BehaviourConstruct, kMethodAttrPublic | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("get_enabled", &B::get_enabled, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_enabled", &B::set_enabled, kAccessor);
    // Only a getter is described, so scripts can read this state but change just enabled.
    QUARN_INTERNAL_CALL_METHOD("get_isActiveAndEnabled", &B::get_isActiveAndEnabled, kAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::MonoBehaviour)
{
    typedef QuarnEngine::MonoBehaviour M;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "MonoBehaviour").Base<Behaviour>().Attributes(kPublicClass);
    // These three are described under their C++ names and with the builder's default attributes.
    // The native calls they correspond to in the next group are private.
    builder.Method("CancelAllInvokes", &M::CancelAllInvokes);
    builder.Method("IsInvokingAny", &M::IsInvokingAny);
    builder.Method("Print", &M::Print);

    // CancelInvoke and IsInvoking are bound to a single function each, while the variants for all
    // pending calls have names of their own, so no cast is needed to choose an overload.
    QUARN_INTERNAL_CALL_METHOD("Invoke", &M::Invoke, kPublic);
    QUARN_INTERNAL_CALL_METHOD("InvokeRepeating", &M::InvokeRepeating, kPublic);
    QUARN_INTERNAL_CALL_METHOD("CancelInvoke", &M::CancelInvoke, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_CancelInvokeAll", &M::Internal_CancelInvokeAll, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("IsInvoking", &M::IsInvoking, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_IsInvokingAll", &M::Internal_IsInvokingAll, kMethodAttrPrivate);
    // A property with both accessors, as its two names show.
    QUARN_INTERNAL_CALL_METHOD("get_useGUILayout", &M::get_useGUILayout, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_useGUILayout", &M::set_useGUILayout, kAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ScriptableObject)
{
    typedef QuarnEngine::ScriptableObject S;
    const uint32_t kPublic = kMethodAttrPublic;
    builder.Name("QuarnEngine", "ScriptableObject").Base<Object>().Attributes(kPublicClass);
    // Only the constructor slot is filled here. Unlike Component and Behaviour, no ".ctor" method
    // is described, so looking the constructor up by name in this description finds nothing.
    builder.Constructor(&quarnapi::ScriptableObjectConstruct);
    // Creation by type is an ordinary method, creation by class name the internal call below. Both
    // are called CreateInstance and differ only in taking a Type or a string.
    builder.Method("CreateInstance", static_cast<S* (*)(System::Type*)>(&S::CreateInstance));

    QUARN_INTERNAL_CALL_METHOD("Internal_CreateScriptableObject", &S::Internal_CreateScriptableObject, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("CreateInstance", static_cast<S* (*)(ManagedString*)>(&S::CreateInstance), kPublic);
    QUARN_INTERNAL_CALL_METHOD("CreateInstanceFromType", &S::CreateInstanceFromType, kMethodAttrPrivate);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::StateMachineBehaviour)
{
    // Abstract: it exists to be derived from and is never created as itself. No members are added
    // to what ScriptableObject gives.
    builder.Name("QuarnEngine", "StateMachineBehaviour").Base<ScriptableObject>().Attributes(kAbstractClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Transform)
{
    typedef QuarnEngine::Transform T;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Transform").Base<Component>().Attributes(kPublicClass);
    // Makes a transform usable in a C# foreach. The table supplies the interface's slot, and
    // GetEnumerator is described by name as well for callers that use the method directly.
    builder.Implements<System::Collections::IEnumerable>(&quarnapi::kTransformEnumerableTable);
    // Position, local position, rotation, local rotation and local scale each have a public getter
    // and setter here, and a private INTERNAL_ pair below for the native access. A property added
    // to one group needs its partner in the other.
    builder.Method("get_position", &T::get_position, kAccessor).Method("set_position", &T::set_position, kAccessor);
    builder.Method("get_localPosition", &T::get_localPosition, kAccessor).Method("set_localPosition", &T::set_localPosition, kAccessor);
    builder.Method("get_rotation", &T::get_rotation, kAccessor).Method("set_rotation", &T::set_rotation, kAccessor);
    builder.Method("get_localRotation", &T::get_localRotation, kAccessor).Method("set_localRotation", &T::set_localRotation, kAccessor);
    builder.Method("get_localScale", &T::get_localScale, kAccessor).Method("set_localScale", &T::set_localScale, kAccessor);
    // Read only: the matrix has a getter here and one INTERNAL_ getter, and no setter in either
    // group.
    builder.Method("get_worldToLocalMatrix", &T::get_worldToLocalMatrix, kAccessor);
    // These names lack the get_ and set_ prefixes and are passed no special-name flag, so C# code
    // does not see them as properties.
    builder.Method("GetEulerAngles", &T::GetEulerAngles).Method("SetEulerAngles", &T::SetEulerAngles);
    builder.Method("GetLocalEulerAngles", &T::GetLocalEulerAngles).Method("SetLocalEulerAngles", &T::SetLocalEulerAngles);
    builder.Method("GetRightAxis", &T::GetRightAxis).Method("GetUpAxis", &T::GetUpAxis).Method("GetForwardAxis", &T::GetForwardAxis);
    // SetParentProperty and the SetParent overloads are separate entries, as are the private
    // parentInternal accessors below.
    builder.Method("GetParent", &T::GetParent).Method("SetParentProperty", &T::SetParentProperty);
    // The form with the parent alone is ordinary. The one with the additional Bool is an internal
    // call, and the cast there must name both parameters.
    builder.Method("SetParent", static_cast<void (T::*)(Transform*)>(&T::SetParent));
    builder.Method("MoveBy", &T::MoveBy);
    // Rotation takes either one vector with the space it refers to, or three floats without one.
    builder.Method("RotateBy", static_cast<void (T::*)(const Vector3&, Space)>(&T::RotateBy));
    builder.Method("RotateBy", static_cast<void (T::*)(float, float, float)>(&T::RotateBy));
    // The target may be a transform or a point; both forms also take a second vector. The native
    // call for looking at something is the single private INTERNAL_CALL_LookAt.
    builder.Method("LookAt", static_cast<void (T::*)(Transform*, const Vector3&)>(&T::LookAt));
    builder.Method("LookAt", static_cast<void (T::*)(const Vector3&, const Vector3&)>(&T::LookAt));
    // Directions and points, forward and inverse, each come as one vector or as three floats. That
    // makes eight entries over four names, with one private INTERNAL_CALL_ entry for each name.
    builder.Method("TransformDirection", static_cast<Vector3 (T::*)(const Vector3&)>(&T::TransformDirection));
    builder.Method("TransformDirection", static_cast<Vector3 (T::*)(float, float, float)>(&T::TransformDirection));
    builder.Method("InverseTransformDirection", static_cast<Vector3 (T::*)(const Vector3&)>(&T::InverseTransformDirection));
    builder.Method("InverseTransformDirection", static_cast<Vector3 (T::*)(float, float, float)>(&T::InverseTransformDirection));
    builder.Method("TransformPoint", static_cast<Vector3 (T::*)(const Vector3&)>(&T::TransformPoint));
    builder.Method("TransformPoint", static_cast<Vector3 (T::*)(float, float, float)>(&T::TransformPoint));
    builder.Method("InverseTransformPoint", static_cast<Vector3 (T::*)(const Vector3&)>(&T::InverseTransformPoint));
    builder.Method("InverseTransformPoint", static_cast<Vector3 (T::*)(float, float, float)>(&T::InverseTransformPoint));
    builder.Method("FindChild", &T::FindChild);
    builder.Method("GetEnumerator", &T::GetEnumerator);

    // The native halves of the property accessors above. They are private, so scripts cannot
    // bypass the public pair, but they still need their exact names to be found.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_position", &T::INTERNAL_get_position, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_position", &T::INTERNAL_set_position, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_localPosition", &T::INTERNAL_get_localPosition, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_localPosition", &T::INTERNAL_set_localPosition, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_rotation", &T::INTERNAL_get_rotation, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_rotation", &T::INTERNAL_set_rotation, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_localRotation", &T::INTERNAL_get_localRotation, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_localRotation", &T::INTERNAL_set_localRotation, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_localScale", &T::INTERNAL_get_localScale, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_localScale", &T::INTERNAL_set_localScale, kMethodAttrPrivate);
    // Private and special-name together: these are accessors of a property that is itself not
    // public.
    QUARN_INTERNAL_CALL_METHOD("get_parentInternal", &T::get_parentInternal, kMethodAttrPrivate | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("set_parentInternal", &T::set_parentInternal, kMethodAttrPrivate | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("SetParent", static_cast<void (T::*)(Transform*, Bool)>(&T::SetParent), kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_worldToLocalMatrix", &T::INTERNAL_get_worldToLocalMatrix, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_LookAt", &T::INTERNAL_CALL_LookAt, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_TransformDirection", &T::INTERNAL_CALL_TransformDirection, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_InverseTransformDirection", &T::INTERNAL_CALL_InverseTransformDirection,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_TransformPoint", &T::INTERNAL_CALL_TransformPoint, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_InverseTransformPoint", &T::INTERNAL_CALL_InverseTransformPoint, kMethodAttrPrivate);
    // Only getters are described for the root and the child count.
    QUARN_INTERNAL_CALL_METHOD("get_root", &T::get_root, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_childCount", &T::get_childCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("SetAsFirstSibling", &T::SetAsFirstSibling, kPublic);
    // Find is an internal call, while FindChild above is an ordinary method with a function of its
    // own.
    QUARN_INTERNAL_CALL_METHOD("Find", &T::Find, kPublic);
    QUARN_INTERNAL_CALL_METHOD("IsChildOf", &T::IsChildOf, kPublic);
    QUARN_INTERNAL_CALL_METHOD("GetChild", &T::GetChild, kPublic);
}
// QuarnEngine.RectTransform is described in ManagedRectTransform.cpp.
// QuarnEngine.Camera is described in ManagedCamera.cpp.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Animator)
{
    builder.Name("QuarnEngine", "Animator").Base<Behaviour>().Attributes(kSealedClass);
    // The description ends here as far as this place is concerned; the members are added to the
    // same builder by the function kept with the animator's code. Name, base and attributes stay
    // here with those of the other classes.
    quarnapi::DescribeAnimator(builder);
}
// Texture, Texture2D and RenderTexture are defined in ManagedTexture.cpp.

// --- Classes holding a native record ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AnimationCurve)
{
    // Sequential layout keeps the fields in the order in which they are described, which .NET
    // needs before it can marshal a class to native code by its fields. Reordering fields would
    // change the native form.
    builder.Name("QuarnEngine", "AnimationCurve").Attributes(kSealedClass | kTypeAttrSequentialLayout);
    builder.Field("m_Ptr", &AnimationCurve::m_Ptr);
    // The object owns no managed data besides the pointer, so construction and collection are
    // where the native record can be tied to it and let go. The finalizer is called by the
    // collector, at a time no script controls.
    builder.Constructor(&quarnapi::AnimationCurveConstruct).Finalizer(&quarnapi::AnimationCurveFinalize);
    // A named constructor bound to a member function, next to the slot above. The slot's function
    // takes no further arguments, so constructors with parameters have to be entries like this
    // one.
    builder.Method(".ctor", &AnimationCurve::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Gradient)
{
    builder.Name("QuarnEngine", "Gradient").Attributes(kSealedClass | kTypeAttrSequentialLayout);
    builder.Field("m_Ptr", &Gradient::m_Ptr);
    // Construction goes through the slot alone, as no ".ctor" method is described for this class.
    builder.Constructor(&quarnapi::GradientConstruct).Finalizer(&quarnapi::GradientFinalize);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::BitStream)
{
    builder.Name("QuarnEngine", "BitStream").Attributes(kSealedClass);
    builder.Field("m_Ptr", &BitStream::m_Ptr);
    // Construction runs only the root class's constructor, if there is one, and does not set
    // m_Ptr. No finalizer is described either, so collecting the object runs no code for the
    // pointer.
    DescribeBaseOnlyConstructor<BitStream, ManagedObject>(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectOffset)
{
    builder.Name("QuarnEngine", "RectOffset").Attributes(kSealedClass);
    // Fields and methods alike come from the function called here, so even the pointer or value
    // members of this class must be looked for there.
    quarnapi::DescribeRectOffset(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CullingGroup)
{
    builder.Name("QuarnEngine", "CullingGroup").Attributes(kSealedClass);
    // Same division as for RectOffset: identity here, members beside the implementation.
    quarnapi::DescribeCullingGroup(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WWW)
{
    builder.Name("QuarnEngine", "WWW").Attributes(kSealedClass);
    quarnapi::DescribeWWW(builder);
}

// --- Yield instructions and asynchronous operations ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::YieldInstruction)
{
    // The common base of asynchronous operations, coroutines and the wait classes below. It has no
    // fields or methods of its own; what a script yields is told apart by its class.
    builder.Name("QuarnEngine", "YieldInstruction").Attributes(kPublicClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AsyncOperation)
{
    // The layout flag is added to the usual set because this class is described as sequential,
    // which the other yield instructions here are not.
    builder.Name("QuarnEngine", "AsyncOperation").Base<YieldInstruction>().Attributes(kPublicClass | kTypeAttrSequentialLayout);
    builder.Field("m_Ptr", &AsyncOperation::m_Ptr);
    // The classes derived from this one below describe no finalizer themselves, so this is the
    // only one in the group that deals with the operation's pointer.
    builder.Finalizer(&quarnapi::AsyncOperationFinalize);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AssetBundleCreateRequest)
{
    // Adds nothing to its base but a class to be recognised by. The sequential flag is not
    // repeated, while ResourceRequest does repeat it.
    builder.Name("QuarnEngine", "AssetBundleCreateRequest").Base<AsyncOperation>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AssetBundleRequest)
{
    builder.Name("QuarnEngine", "AssetBundleRequest").Base<AsyncOperation>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ResourceRequest)
{
    // Sequential like its base; its marshalling refuses m_Type.
    builder.Name("QuarnEngine", "ResourceRequest").Base<AsyncOperation>().Attributes(kPublicClass | kTypeAttrSequentialLayout);
    builder.Field("m_Path", &ResourceRequest::m_Path).Field("m_Type", &ResourceRequest::m_Type);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Coroutine)
{
    builder.Name("QuarnEngine", "Coroutine").Base<YieldInstruction>().Attributes(kSealedClass);
    builder.Field("m_Ptr", &Coroutine::m_Ptr);
    // The constructor chains to YieldInstruction, for which no constructor is described above.
    // This is why the helper tests for a missing one before calling. The pointer is not set by
    // construction.
    DescribeBaseOnlyConstructor<Coroutine, YieldInstruction>(builder);
    // A coroutine needs a finalizer of its own, since its base YieldInstruction describes none.
    builder.Finalizer(&quarnapi::CoroutineFinalize);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WaitForEndOfFrame)
{
    // Carries no data: the class alone tells which wait is meant. WaitForFixedUpdate works the
    // same way.
    builder.Name("QuarnEngine", "WaitForEndOfFrame").Base<YieldInstruction>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WaitForFixedUpdate)
{
    builder.Name("QuarnEngine", "WaitForFixedUpdate").Base<YieldInstruction>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::WaitForSeconds)
{
    builder.Name("QuarnEngine", "WaitForSeconds").Base<YieldInstruction>().Attributes(kSealedClass);
    // The one wait class with data. The number of seconds is stored by the constructor below.
    builder.Field("m_Seconds", &WaitForSeconds::m_Seconds);
    // Construct writes into an object that is already allocated, so a caller has to allocate first
    // and then run this method.
    builder.Method(".ctor", &WaitForSeconds::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}

// --- Attributes ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AssemblyIsEditorAssembly)
{
    // Deriving from System.Attribute is what lets .NET attach the class to other items as an
    // attribute. The remaining classes of this group have the same base.
    builder.Name("QuarnEngine", "AssemblyIsEditorAssembly").Base<System::Attribute>().Attributes(kSealedClass);
    // Only this attribute is given an explicit constructor, both as the slot and by name. The ones
    // below are described by name, base and attributes alone.
    DescribeBaseOnlyConstructor<AssemblyIsEditorAssembly, System::Attribute>(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HideInInspector)
{
    // A pure marker without fields: its presence is all the information it carries, and it is
    // looked for by class. The attributes that follow are of the same kind.
    builder.Name("QuarnEngine", "HideInInspector").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ImageEffectOpaque)
{
    builder.Name("QuarnEngine", "ImageEffectOpaque").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ImageEffectTransformsToLDR)
{
    builder.Name("QuarnEngine", "ImageEffectTransformsToLDR").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RPC)
{
    builder.Name("QuarnEngine", "RPC").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SerializeField)
{
    builder.Name("QuarnEngine", "SerializeField").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SerializePrivateVariables)
{
    builder.Name("QuarnEngine", "SerializePrivateVariables").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SharedBetweenAnimatorsAttribute)
{
    builder.Name("QuarnEngine", "SharedBetweenAnimatorsAttribute").Base<System::Attribute>().Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InternalCallMarkerAttribute)
{
    builder.Name("QuarnEngine", "InternalCallMarkerAttribute").Base<System::Attribute>().Attributes(kSealedClass);
}

// --- Values ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Color)
{
    builder.Name("QuarnEngine", "Color").Attributes(kValueType);
    // The order red, green, blue, alpha is also the order of the floats in the marshalled form, so
    // native code reading four floats depends on it.
    builder.Field("r", &Color::r, kPublicField).Field("g", &Color::g, kPublicField);
    builder.Field("b", &Color::b, kPublicField).Field("a", &Color::a, kPublicField);
    // ToString, GetHashCode and Equals are described as methods by name; no virtual table is given
    // for this type, unlike for the engine's Object.
    builder.Method("Lerp", &Color::Lerp).Method("ToString", &Color::ToString);
    builder.Method("GetHashCode", &Color::GetHashCode).Method("Equals", &Color::Equals);
    // The named colours are static functions without arguments that build a new value on each
    // call, so a caller changing its copy cannot affect others. They are registered as public but
    // without the special-name flag.
    builder.Method("get_red", &Color::Red, kMethodAttrPublic).Method("get_blue", &Color::Blue, kMethodAttrPublic);
    builder.Method("get_white", &Color::White, kMethodAttrPublic).Method("get_black", &Color::Black, kMethodAttrPublic);
    builder.Method("get_yellow", &Color::Yellow, kMethodAttrPublic).Method("get_magenta", &Color::Magenta, kMethodAttrPublic);
    builder.Method("get_gray", &Color::Gray, kMethodAttrPublic).Method("get_clear", &Color::Clear, kMethodAttrPublic);
    // C++ operators are free functions here and not members, so a lambda wraps each one. The +
    // turns the lambda into a plain function pointer, from which the builder can read the
    // parameter and return types.
    builder.Method("op_Multiply", +[](Color c, float d) { return c * d; }, kMethodAttrPublic);
    // The C++ operator returns bool, while managed code expects the Bool type, so the result is
    // converted. The comparison is the tolerant one; Equals above is exact.
    builder.Method("op_Equality", +[](Color a, Color b) { return Bool::From(a == b); }, kMethodAttrPublic);
    builder.Method("op_Inequality", +[](Color a, Color b) { return Bool::From(a != b); }, kMethodAttrPublic);
    // The conversion to Vector4 is a member function, so the lambda gives it the static form with
    // one argument that an operator must have.
    builder.Method("op_Implicit", +[](Color c) { return c.ToVector4(); }, kMethodAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Color32)
{
    builder.Name("QuarnEngine", "Color32").Attributes(kValueType);
    // One byte each with red first, so on a little-endian machine red is the lowest byte when the
    // colour is read as one 32-bit word.
    builder.Field("r", &Color32::r, kPublicField).Field("g", &Color32::g, kPublicField);
    builder.Field("b", &Color32::b, kPublicField).Field("a", &Color32::a, kPublicField);
    builder.Method("Lerp", &Color32::Lerp).Method("ToString", &Color32::ToString);
    // Two methods share this name, one for each direction, and are told apart by their parameter.
    // Going to bytes clamps and truncates, so 0.5 becomes 127; coming back gives 127 / 255 and not
    // 0.5.
    builder.Method("op_Implicit", &Color32::FromColor, kMethodAttrPublic).Method("op_Implicit", &Color32::ToColor, kMethodAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Bounds)
{
    builder.Name("QuarnEngine", "Bounds").Attributes(kValueType);
    // The extents are half the size, and this pair is all that is stored. Centre first and extents
    // second is the order of the six floats that native code receives.
    builder.Field("m_Center", &Bounds::m_Center).Field("m_Extents", &Bounds::m_Extents);
    // Size, min and max are computed from the two fields on each call. Of these only the size has
    // a setter of its own; the corners are set together through SetMinMax, because changing either
    // one moves the centre too.
    builder.Method("get_size", &Bounds::GetSize, kMethodAttrPublic).Method("set_size", &Bounds::SetSize, kMethodAttrPublic);
    builder.Method("get_min", &Bounds::GetMin, kMethodAttrPublic).Method("get_max", &Bounds::GetMax, kMethodAttrPublic);
    builder.Method("SetMinMax", &Bounds::SetMinMax, kMethodAttrPublic).Method("Encapsulate", &Bounds::Encapsulate, kMethodAttrPublic);
    builder.Method("GetHashCode", &Bounds::GetHashCode).Method("Equals", &Bounds::Equals).Method("ToString", &Bounds::ToString);
    // The lambda takes the boxes by value, the way managed operators receive value types, and
    // passes them to an operator that takes references.
    builder.Method("op_Equality", +[](Bounds a, Bounds b) { return Bool::From(a == b); }, kMethodAttrPublic);
    builder.Method("op_Inequality", +[](Bounds a, Bounds b) { return Bool::From(a != b); }, kMethodAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Keyframe)
{
    // The short alias keeps the member-pointer casts below readable. The special-name flag is
    // meant for the constructors as well as for the accessors.
    typedef Keyframe K;
    const uint32_t kKeyAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Keyframe").Attributes(kValueType);
    // Described in the order time, value, in tangent, out tangent. The fields keep the default
    // attributes, and scripts go through the accessors.
    builder.Field("m_Time", &K::m_Time).Field("m_Value", &K::m_Value);
    builder.Field("m_InTangent", &K::m_InTangent).Field("m_OutTangent", &K::m_OutTangent);
    // The two constructors differ in whether tangents are given, so each is picked by its number
    // of floats.
    builder.Method(".ctor", static_cast<void (K::*)(float, float)>(&K::Construct), kKeyAccessor);
    builder.Method(".ctor", static_cast<void (K::*)(float, float, float, float)>(&K::Construct), kKeyAccessor);
    builder.Method("get_time", &K::get_time, kKeyAccessor).Method("set_time", &K::set_time, kKeyAccessor);
    builder.Method("get_value", &K::get_value, kKeyAccessor).Method("set_value", &K::set_value, kKeyAccessor);
    builder.Method("get_inTangent", &K::get_inTangent, kKeyAccessor).Method("set_inTangent", &K::set_inTangent, kKeyAccessor);
    builder.Method("get_outTangent", &K::get_outTangent, kKeyAccessor).Method("set_outTangent", &K::set_outTangent, kKeyAccessor);
    // The tangent mode has accessors but no field among those described above, so it must not be
    // looked for in the stored key.
    builder.Method("get_tangentMode", &K::get_tangentMode, kKeyAccessor).Method("set_tangentMode", &K::set_tangentMode, kKeyAccessor);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::BoneWeight)
{
    builder.Name("QuarnEngine", "BoneWeight").Attributes(kValueType);
    // All four weights come before the four bone indices. Weight n belongs to index n, so the two
    // groups have to be kept in the same order.
    builder.Field("m_Weight0", &BoneWeight::m_Weight0).Field("m_Weight1", &BoneWeight::m_Weight1);
    builder.Field("m_Weight2", &BoneWeight::m_Weight2).Field("m_Weight3", &BoneWeight::m_Weight3);
    builder.Field("m_BoneIndex0", &BoneWeight::m_BoneIndex0).Field("m_BoneIndex1", &BoneWeight::m_BoneIndex1);
    builder.Field("m_BoneIndex2", &BoneWeight::m_BoneIndex2).Field("m_BoneIndex3", &BoneWeight::m_BoneIndex3);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GradientColorKey)
{
    builder.Name("QuarnEngine", "GradientColorKey").Attributes(kValueType);
    // The fields are public and there are no accessors: scripts set the colour and its time
    // directly, and no check can run when they do.
    builder.Field("color", &GradientColorKey::color, kPublicField).Field("time", &GradientColorKey::time, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GradientAlphaKey)
{
    builder.Name("QuarnEngine", "GradientAlphaKey").Attributes(kValueType);
    // The counterpart for transparency, kept as a separate key so that alpha can change at other
    // times than the colour.
    builder.Field("alpha", &GradientAlphaKey::alpha, kPublicField).Field("time", &GradientAlphaKey::time, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CacheIndex)
{
    builder.Name("QuarnEngine", "CacheIndex").Attributes(kValueType);
    // A plain record with public fields and no methods, so any rule on its values lies with the
    // code that fills or reads it.
    builder.Field("name", &CacheIndex::name, kPublicField).Field("bytesUsed", &CacheIndex::bytesUsed, kPublicField);
    builder.Field("expires", &CacheIndex::expires, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::LOD)
{
    builder.Name("QuarnEngine", "LOD").Attributes(kValueType);
    builder.Field("screenRelativeTransitionHeight", &LOD::screenRelativeTransitionHeight, kPublicField);
    builder.Field("fadeTransitionWidth", &LOD::fadeTransitionWidth, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::NetworkPlayer)
{
    builder.Name("QuarnEngine", "NetworkPlayer").Attributes(kValueType);
    // The field is described here and the methods by the function that follows, on the same
    // builder. The other network records are split in the same way.
    builder.Field("index", &NetworkPlayer::index);
    quarnapi::DescribeNetworkPlayer(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::NetworkViewID)
{
    builder.Name("QuarnEngine", "NetworkViewID").Attributes(kValueType);
    // Described with the default attributes, so access from scripts goes through what
    // DescribeNetworkViewID adds.
    builder.Field("a", &NetworkViewID::a).Field("b", &NetworkViewID::b).Field("c", &NetworkViewID::c);
    quarnapi::DescribeNetworkViewID(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::NetworkMessageInfo)
{
    builder.Name("QuarnEngine", "NetworkMessageInfo").Attributes(kValueType);
    // Time stamp, sender and view are plain fields of the record. Their order here should follow
    // the C++ struct, which native code fills as a whole.
    builder.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp).Field("m_Sender", &NetworkMessageInfo::m_Sender);
    builder.Field("m_ViewID", &NetworkMessageInfo::m_ViewID);
    quarnapi::DescribeNetworkMessageInfo(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::LogType)
{
    // Uses the flags of a sealed class and not kValueType, so the serializable bit is absent here,
    // in contrast to HideFlags.
    builder.Name("QuarnEngine", "LogType").Attributes(kSealedClass);
}

// --- Classes whose static methods the engine calls ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AttributeHelperEngine)
{
    // Abstract and sealed together are how .NET marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Name("QuarnEngine", "AttributeHelperEngine").Attributes(kStaticClass);
    // Public C++ functions can be private methods here, as the attribute governs only what scripts
    // see. The engine finds these by their names, so a renamed string would break the call without
    // any error from the compiler.
    builder.Method("GetParentTypeDisallowingMultipleInclusion", &quarnapi::AttributeHelperGetParentTypeDisallowingMultipleInclusion,
                   kInternalStatic);
    builder.Method("GetRequiredComponents", &quarnapi::AttributeHelperGetRequiredComponents, kInternalStatic);
    builder.Method("CheckIsEditorScript", &quarnapi::AttributeHelperCheckIsEditorScript, kInternalStatic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioSettings)
{
    builder.Name("QuarnEngine", "AudioSettings").Attributes(kSealedClass);
    quarnapi::DescribeAudioSettings(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SendMouseEvents)
{
    builder.Name("QuarnEngine", "SendMouseEvents").Attributes(kSealedClass);
    quarnapi::DescribeSendMouseEvents(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SetupCoroutine)
{
    builder.Name("QuarnEngine", "SetupCoroutine").Attributes(kSealedClass);
    // The engine's entry points for coroutines. They are static, so whatever they work on has to
    // be passed as an argument.
    builder.Method("InvokeMoveNext", &quarnapi::SetupCoroutineInvokeMoveNext, kInternalStatic);
    builder.Method("InvokeMember", &quarnapi::SetupCoroutineInvokeMember, kInternalStatic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::StackTraceUtility)
{
    builder.Name("QuarnEngine", "StackTraceUtility").Attributes(kSealedClass);
    // The folder is kept in a static record, so one value is shared by all stack trace functions
    // of the class.
    builder.Statics<quarnapi::StackTraceUtilityStatics>();
    builder.StaticField("projectFolder", &quarnapi::StackTraceUtilityStatics::projectFolder);
    builder.StaticConstructor([] {
        // The class's static data is an untyped pointer and is cast to the record named in Statics
        // above. The two types must agree: changing one without the other would compile and then
        // write to the wrong place. The write belongs in the static constructor, since making a
        // managed string needs a running runtime.
        static_cast<quarnapi::StackTraceUtilityStatics*>(mr::ClassOf<StackTraceUtility>()->staticData)->projectFolder = mr::StringFromUtf8("");
    });
    builder.Method("SetProjectFolder", &quarnapi::StackTraceUtilitySetProjectFolder, kInternalStatic);
    // The only method of this class that scripts may call. The others are for the engine and for
    // the trace code itself.
    builder.Method("ExtractStackTrace", &quarnapi::StackTraceUtilityExtractStackTrace, kMethodAttrPublic);
    builder.Method("ExtractStringFromExceptionInternal", &quarnapi::StackTraceUtilityExtractStringFromExceptionInternal, kInternalStatic);
    builder.Method("PostprocessStacktrace", &quarnapi::StackTraceUtilityPostprocessStacktrace, kInternalStatic);
    builder.Method("StartsWithHiddenPrefix", &quarnapi::StackTraceUtilityStartsWithHiddenPrefix, kInternalStatic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UnhandledExceptionHandler)
{
    builder.Name("QuarnEngine", "UnhandledExceptionHandler").Attributes(kSealedClass);
    // All three are private to the engine. They are registered by name even where one may be used
    // from another, so each can be looked up separately.
    builder.Method("RegisterUECatcher", &quarnapi::RegisterUECatcher, kInternalStatic);
    builder.Method("OnUnhandledException", &quarnapi::OnUnhandledException, kInternalStatic);
    builder.Method("LogExceptionChain", &quarnapi::LogExceptionChain, kInternalStatic);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::QuarnException)
{
    // The serializable bit is added by hand because the sealed set lacks it.
    builder.Name("QuarnEngine", "QuarnException").Base<System::Exception>().Attributes(kSealedClass | kTypeAttrSerializable);
    // The slot serves creation without arguments. The two named constructors below take a message,
    // or a message and the exception that caused this one.
    builder.Constructor(&quarnapi::QuarnExceptionConstruct);
    builder.Method(".ctor", static_cast<void (QuarnException::*)(ManagedString*)>(&QuarnException::Construct),
                   kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method(".ctor", static_cast<void (QuarnException::*)(ManagedString*, System::Exception*)>(&QuarnException::Construct),
                   kMethodAttrPublic | kMethodAttrSpecialName);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TrackedHandle)
{
    typedef QuarnEngine::TrackedHandle H;
    // Abstract, so only derived handles exist as objects. The table gives them comparison and
    // hashing by handle, which collections rely on, but no text form.
    builder.Name("QuarnEngine", "TrackedHandle").Attributes(kAbstractClass).VTable(&kTrackedHandleTable);
    builder.Field("m_Ptr", &H::m_Ptr);
    // The operators are static and take both sides as arguments, so they can be called when one
    // side is null, where the instance method Equals could not be.
    builder.Method("op_Equality", &H::op_Equality, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("op_Inequality", &H::op_Inequality, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Equals", &H::Equals);
    builder.Method("GetHashCode", &H::GetHashCode);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ScriptText)
{
    builder.Name("QuarnEngine", "ScriptText").Attributes(kStaticClass);
    // A static class with one method, bound by its own name without a cast, as Format has a single
    // C++ form.
    builder.Method("Format", &QuarnEngine::ScriptText::Format);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Resources)
{
    // Only the class itself is described, so it can be found by name, but no methods are listed
    // here.
    builder.Name("QuarnEngine", "Resources").Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ISerializationCallbackReceiver)
{
    // An interface takes only the public bit: the abstract, sealed and serializable sets above are
    // for classes and values.
    builder.Name("QuarnEngine", "ISerializationCallbackReceiver").Interface().Attributes(kTypeAttrPublic);
    // The members are slots of a function table and not functions. A class that implements the
    // interface supplies such a table, as Transform does for IEnumerable. The order of the slots
    // therefore has to match between the two.
    builder.Virtual("OnBeforeSerialize", &ISerializationCallbackReceiverVTable::OnBeforeSerialize);
    builder.Virtual("OnAfterDeserialize", &ISerializationCallbackReceiverVTable::OnAfterDeserialize);
}

// --- QuarnEngine.iOS ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::ADBannerView)
{
    // The managed namespace is one string with a dot, and it is given in full; the nesting of the
    // C++ namespaces does not supply it. Members come from the function below, as for the other
    // three iOS classes.
    builder.Name("QuarnEngine.iOS", "ADBannerView").Attributes(kSealedClass);
    quarnapi::DescribeADBannerView(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::ADInterstitialAd)
{
    builder.Name("QuarnEngine.iOS", "ADInterstitialAd").Attributes(kSealedClass);
    quarnapi::DescribeADInterstitialAd(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::LocalNotification)
{
    // Local and remote notifications are unrelated classes here: neither names a base, so code
    // handling both cannot treat one as the other.
    builder.Name("QuarnEngine.iOS", "LocalNotification").Attributes(kSealedClass);
    quarnapi::DescribeLocalNotification(builder);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::RemoteNotification)
{
    builder.Name("QuarnEngine.iOS", "RemoteNotification").Attributes(kSealedClass);
    quarnapi::DescribeRemoteNotification(builder);
}

// --- QuarnEngine.Rendering ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rendering::CommandBuffer)
{
    builder.Name("QuarnEngine.Rendering", "CommandBuffer").Attributes(kSealedClass);
    // The pointer is the only member, and neither a constructor nor a finalizer is described, so
    // the life of the native buffer is not governed by this description.
    builder.Field("m_Ptr", &Rendering::CommandBuffer::m_Ptr);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rendering::GraphicsDeviceType)
{
    // Described with the sealed class flags and without listing its values, like LogType.
    builder.Name("QuarnEngine.Rendering", "GraphicsDeviceType").Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rendering::ReflectionProbeBlendInfo)
{
    builder.Name("QuarnEngine.Rendering", "ReflectionProbeBlendInfo").Attributes(kValueType);
    // Both fields are public, so a script can read the probe and its weight straight from each
    // array element.
    builder.Field("probe", &Rendering::ReflectionProbeBlendInfo::probe, kPublicField);
    builder.Field("weight", &Rendering::ReflectionProbeBlendInfo::weight, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rendering::SphericalHarmonicsL2)
{
    typedef Rendering::SphericalHarmonicsL2 SH;
    builder.Name("QuarnEngine.Rendering", "SphericalHarmonicsL2").Attributes(kValueType);
    // Spherical harmonics up to the second order have 1 + 3 + 5 = 9 coefficients. With three
    // groups of nine the record holds 27 fields, one whole group after another, so coefficient 4
    // of the second group is field 9 + 4 = 13 counted from zero.
    builder.Field("shr0", &SH::shr0).Field("shr1", &SH::shr1).Field("shr2", &SH::shr2).Field("shr3", &SH::shr3).Field("shr4", &SH::shr4);
    builder.Field("shr5", &SH::shr5).Field("shr6", &SH::shr6).Field("shr7", &SH::shr7).Field("shr8", &SH::shr8);
    builder.Field("shg0", &SH::shg0).Field("shg1", &SH::shg1).Field("shg2", &SH::shg2).Field("shg3", &SH::shg3).Field("shg4", &SH::shg4);
    builder.Field("shg5", &SH::shg5).Field("shg6", &SH::shg6).Field("shg7", &SH::shg7).Field("shg8", &SH::shg8);
    builder.Field("shb0", &SH::shb0).Field("shb1", &SH::shb1).Field("shb2", &SH::shb2).Field("shb3", &SH::shb3).Field("shb4", &SH::shb4);
    builder.Field("shb5", &SH::shb5).Field("shb6", &SH::shb6).Field("shb7", &SH::shb7).Field("shb8", &SH::shb8);
}

// --- QuarnEngine.SceneManagement ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SceneManagement::Scene)
{
    builder.Name("QuarnEngine.SceneManagement", "Scene").Attributes(kValueType);
    // A scene is a value holding only a handle, so copies refer to the same scene and nothing
    // about the scene itself is stored in them.
    builder.Field("m_Handle", &SceneManagement::Scene::m_Handle);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SceneManagement::LoadSceneMode)
{
    builder.Name("QuarnEngine.SceneManagement", "LoadSceneMode").Attributes(kSealedClass);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SceneManagement::SceneManager)
{
    using namespace SceneManagement;
    builder.Name("QuarnEngine.SceneManagement", "SceneManager").Attributes(kPublicClass);
    // The event fields live in a static record, one delegate for each event, in the same style as
    // the camera's events.
    builder.Statics<SceneManagerStatics>();
    builder.StaticField("sceneLoaded", &SceneManagerStatics::sceneLoaded);
    builder.StaticField("sceneUnloaded", &SceneManagerStatics::sceneUnloaded);
    builder.StaticField("activeSceneChanged", &SceneManagerStatics::activeSceneChanged);
    // Raisers for the engine. They are private, so scripts can subscribe to the events but cannot
    // set them off.
    builder.Method("Internal_SceneLoaded", &SceneManagerInternalSceneLoaded, kInternalStatic);
    builder.Method("Internal_SceneUnloaded", &SceneManagerInternalSceneUnloaded, kInternalStatic);
    builder.Method("Internal_ActiveSceneChanged", &SceneManagerInternalActiveSceneChanged, kInternalStatic);
    // C# turns += and -= on an event into calls to add_ and remove_ methods of these names. Each
    // of the three events needs both, or scripts could subscribe without being able to leave
    // again.
    builder.Method("add_sceneLoaded", &SceneManagerAddSceneLoaded, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("remove_sceneLoaded", &SceneManagerRemoveSceneLoaded, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("add_sceneUnloaded", &SceneManagerAddSceneUnloaded, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("remove_sceneUnloaded", &SceneManagerRemoveSceneUnloaded, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("add_activeSceneChanged", &SceneManagerAddActiveSceneChanged, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("remove_activeSceneChanged", &SceneManagerRemoveActiveSceneChanged, kMethodAttrPublic | kMethodAttrSpecialName);
}

// --- QuarnEngine.Serialization ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Serialization::FormerlySerializedAsAttribute)
{
    builder.Name("QuarnEngine.Serialization", "FormerlySerializedAsAttribute").Base<System::Attribute>().Attributes(kSealedClass);
    // Unlike the marker attributes above, this one carries data: the earlier name under which a
    // value was stored.
    builder.Field("m_oldName", &Serialization::FormerlySerializedAsAttribute::m_oldName);
}

// --- QuarnEngine.SocialPlatforms.GameCenter ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementData)
{
    typedef GameCenter::GcAchievementData D;
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementData").Attributes(kValueType);
    // The GameCenter records list their fields in groups on one line each, with default
    // attributes. No methods are described, so they serve only to carry data from the native side
    // to managed code.
    builder.Field("m_Identifier", &D::m_Identifier).Field("m_PercentCompleted", &D::m_PercentCompleted);
    builder.Field("m_Completed", &D::m_Completed).Field("m_Hidden", &D::m_Hidden).Field("m_LastReportedDate", &D::m_LastReportedDate);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData)
{
    typedef GameCenter::GcAchievementDescriptionData D;
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData").Attributes(kValueType);
    builder.Field("m_Identifier", &D::m_Identifier).Field("m_Title", &D::m_Title).Field("m_Image", &D::m_Image);
    builder.Field("m_AchievedDescription", &D::m_AchievedDescription).Field("m_UnachievedDescription", &D::m_UnachievedDescription);
    builder.Field("m_Hidden", &D::m_Hidden).Field("m_Points", &D::m_Points);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcScoreData)
{
    typedef GameCenter::GcScoreData D;
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GcScoreData").Attributes(kValueType);
    // The value is given as two parts, so both fields have to be read to get a score; the
    // formatted text is a separate field and is not derived here.
    builder.Field("m_Category", &D::m_Category).Field("m_ValueLow", &D::m_ValueLow).Field("m_ValueHigh", &D::m_ValueHigh);
    builder.Field("m_Date", &D::m_Date).Field("m_FormattedValue", &D::m_FormattedValue).Field("m_PlayerID", &D::m_PlayerID);
    builder.Field("m_Rank", &D::m_Rank);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcUserProfileData)
{
    typedef GameCenter::GcUserProfileData D;
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GcUserProfileData").Attributes(kValueType);
    // These fields are public and lack the m_ prefix, in contrast to the other three records of
    // this group.
    builder.Field("userName", &D::userName, kPublicField).Field("userID", &D::userID, kPublicField);
    builder.Field("isFriend", &D::isFriend, kPublicField).Field("image", &D::image, kPublicField);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GameCenterPlatform)
{
    // An unsealed class, described in full by its own function. Further classes of this namespace
    // are added separately by AddGameCenterClasses.
    builder.Name("QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform").Attributes(kPublicClass);
    quarnapi::DescribeGameCenterPlatform(builder);
}

namespace quarnapi
{
// Describing a type and adding it are two steps, so a new definition above also needs an entry
// here. All the types described above are in this list, together with some whose description
// stands beside their own code, such as Camera and RectTransform. The template argument names the
// C++ type; the managed name comes from its description.
void AddCoreClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Object>();
    assembly.Add<GameObject>();
    assembly.Add<Component>();
    assembly.Add<Behaviour>();
    assembly.Add<MonoBehaviour>();
    assembly.Add<ScriptableObject>();
    assembly.Add<StateMachineBehaviour>();
    assembly.Add<Transform>();
    assembly.Add<RectTransform>();
    assembly.Add<Camera>();
    assembly.Add<Animator>();
    assembly.Add<Texture>();
    assembly.Add<Texture2D>();
    assembly.Add<RenderTexture>();
    assembly.Add<AnimationCurve>();
    assembly.Add<Gradient>();
    assembly.Add<BitStream>();
    assembly.Add<RectOffset>();
    assembly.Add<CullingGroup>();
    assembly.Add<Display>();
    assembly.Add<WWW>();
    assembly.Add<YieldInstruction>();
    assembly.Add<AsyncOperation>();
    assembly.Add<AssetBundleCreateRequest>();
    assembly.Add<AssetBundleRequest>();
    assembly.Add<ResourceRequest>();
    assembly.Add<Coroutine>();
    assembly.Add<WaitForEndOfFrame>();
    assembly.Add<WaitForFixedUpdate>();
    assembly.Add<WaitForSeconds>();
    assembly.Add<AssemblyIsEditorAssembly>();
    assembly.Add<HideInInspector>();
    assembly.Add<ImageEffectOpaque>();
    assembly.Add<ImageEffectTransformsToLDR>();
    assembly.Add<RPC>();
    assembly.Add<SerializeField>();
    assembly.Add<SerializePrivateVariables>();
    assembly.Add<SharedBetweenAnimatorsAttribute>();
    assembly.Add<InternalCallMarkerAttribute>();
    assembly.Add<HideFlags>();
    assembly.Add<SendMessageOptions>();
    assembly.Add<Space>();
    // Added because Transform can be enumerated: the object that walks the children has to be a
    // managed class as well.
    assembly.Add<TransformChildEnumerator>();
    assembly.Add<Color>();
    assembly.Add<Color32>();
    assembly.Add<Bounds>();
    assembly.Add<LayerMask>();
    assembly.Add<Keyframe>();
    assembly.Add<BoneWeight>();
    assembly.Add<Resolution>();
    assembly.Add<GradientColorKey>();
    assembly.Add<GradientAlphaKey>();
    assembly.Add<CacheIndex>();
    assembly.Add<LOD>();
    assembly.Add<NetworkPlayer>();
    assembly.Add<NetworkViewID>();
    assembly.Add<NetworkMessageInfo>();
    assembly.Add<LogType>();
    assembly.Add<Application>();
    assembly.Add<AttributeHelperEngine>();
    assembly.Add<AudioSettings>();
    assembly.Add<SendMouseEvents>();
    assembly.Add<SetupCoroutine>();
    assembly.Add<StackTraceUtility>();
    assembly.Add<UnhandledExceptionHandler>();
    assembly.Add<QuarnException>();
    assembly.Add<TrackedHandle>();
    assembly.Add<ScriptText>();
    assembly.Add<Resources>();
    assembly.Add<ISerializationCallbackReceiver>();
    assembly.Add<iOS::ADBannerView>();
    assembly.Add<iOS::ADInterstitialAd>();
    assembly.Add<iOS::LocalNotification>();
    assembly.Add<iOS::RemoteNotification>();
    // Adds the further iOS classes in one call, so that their list can grow without an edit here.
    AddIOSClasses(assembly);
    assembly.Add<Rendering::CommandBuffer>();
    assembly.Add<Rendering::GraphicsDeviceType>();
    assembly.Add<Rendering::ReflectionProbeBlendInfo>();
    assembly.Add<Rendering::SphericalHarmonicsL2>();
    assembly.Add<SceneManagement::Scene>();
    assembly.Add<SceneManagement::LoadSceneMode>();
    assembly.Add<SceneManagement::SceneManager>();
    // The delegate types of the scene events. They are classes in their own right, and scripts
    // need them to create subscribers.
    assembly.Add<Events::SceneAction>();
    assembly.Add<Events::SceneLoadModeAction>();
    assembly.Add<Events::SceneChangeAction>();
    // The delegate type used by the camera's events; its description stands in CameraEvents.cpp.
    assembly.Add<CameraCallback>();
    assembly.Add<Serialization::FormerlySerializedAsAttribute>();
    assembly.Add<GameCenter::GcAchievementData>();
    assembly.Add<GameCenter::GcAchievementDescriptionData>();
    assembly.Add<GameCenter::GcScoreData>();
    assembly.Add<GameCenter::GcUserProfileData>();
    assembly.Add<GameCenter::GameCenterPlatform>();
    // As with iOS, the remaining classes of this namespace are listed by their own function. A
    // class must not be put both there and in the list above.
    AddGameCenterClasses(assembly);
}
}
