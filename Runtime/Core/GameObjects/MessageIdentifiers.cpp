/*
 * Defines the built-in message records and keeps the global list through which they are reached. A
 * start-up callback copies the addresses of the records into a heap-allocated array, and its
 * clean-up partner frees that array again. Lookup, registration and removal all work on this one
 * shared pointer, which is null outside that period, so each of them checks it first. Built-in
 * records fill the first kBuiltinMessageCount positions and later registrations follow them. The
 * list holds plain pointers and owns none of the records.
 */
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

typedef MessageIdentifier MI;

// Constant-initialised: the records exist before any static initialiser runs.
MI kOnTriggerEnter("OnTriggerEnter", 56, MI::kSendToScripts);
// 56 is positive and below 100000, so it is read as the class ID of the engine object passed
// along, not as a payload code.
MI kOnTriggerExit("OnTriggerExit", 56, MI::kSendToScripts);
MI kOnTriggerStay("OnTriggerStay", 56, MI::kSendToScripts);
// Codes from 100000 up are not class IDs; they name the special payload that the receiver has to
// expect.
MI kOnCollisionEnter("OnCollisionEnter", kMessageParameterCollision, MI::kSendToScripts);
MI kOnCollisionExit("OnCollisionExit", kMessageParameterCollision, MI::kSendToScripts);
MI kOnCollisionStay("OnCollisionStay", kMessageParameterCollision, MI::kSendToScripts);
MI kOnCollisionEnter2D("OnCollisionEnter2D", kMessageParameterCollision2D, MI::kSendToScripts);
MI kOnCollisionExit2D("OnCollisionExit2D", kMessageParameterCollision2D, MI::kSendToScripts);
MI kOnCollisionStay2D("OnCollisionStay2D", kMessageParameterCollision2D, MI::kSendToScripts);
// The 2D trigger messages carry an object of another class than the 3D ones: class ID 53 instead
// of 56.
MI kOnTriggerEnter2D("OnTriggerEnter2D", 53, MI::kSendToScripts);
MI kOnTriggerExit2D("OnTriggerExit2D", 53, MI::kSendToScripts);
MI kOnTriggerStay2D("OnTriggerStay2D", 53, MI::kSendToScripts);
// The 2D joint message passes an object with class ID 230, while the 3D one below passes a float,
// so their receivers cannot share a signature.
MI kOnJointBreak2D("OnJointBreak2D", 230, MI::kSendToScripts);
MI kOnJointBreak("OnJointBreak", kMessageParameterFloat, MI::kSendToScripts);
// Without kSendToScripts the message is not offered to a class's generic handler, so scripts do
// not receive it.
MI kOnTransformChanged("OnTransformChanged", kMessageParameterInt, MI::kNoOptions);
MI kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageParameterNone, MI::kSendToScripts);
MI kOnTransformParentChanged("OnTransformParentChanged", kMessageParameterNone, MI::kSendToScripts);
MI kOnTransformChildrenChanged("OnTransformChildrenChanged", kMessageParameterNone, MI::kSendToScripts);
MI kOnParticleCollision("OnParticleCollision", 1, MI::kSendToScripts);
MI kOnParticleTrigger("OnParticleTrigger", kMessageParameterNone, MI::kSendToScripts);
MI kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kMessageParameterNone, MI::kNoOptions);
// Unlike the other mesh messages here, this one carries an object, with class ID 43.
MI kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 43, MI::kNoOptions);
MI kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageParameterNone, MI::kNoOptions);
MI kOnDidModifyMesh("OnDidModifyMesh", kMessageParameterNone, MI::kNoOptions);
MI kOnLayersChanged("OnLayersChanged", kMessageParameterNone, MI::kNoOptions);
// The record still takes its place in the global list, but the handler gives it no index, so
// messageID stays -1.
MI kOnDestroyedComponent("OnDestroyedComponent", kMessageParameterNone, MI::kExcludedFromHandler);
MI kOnDidAddComponent("OnDidAddComponent", 2, MI::kNoOptions);
MI kOnDidRemoveComponent("OnDidRemoveComponent", 2, MI::kNoOptions);
MI kOnBecameVisible("OnBecameVisible", kMessageParameterNone, MI::kSendToScripts);
MI kOnBecameInvisible("OnBecameInvisible", kMessageParameterNone, MI::kSendToScripts);
// The two flags combine to 0x1 | 0x4 = 0x5: scripts may receive the message, but only on enabled
// components.
MI kOnWillRenderObject("OnWillRenderObject", kMessageParameterNone, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
MI kOnPreCull("OnPreCull", kMessageParameterNone, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
MI kOnPostRender("OnPostRender", kMessageParameterNone, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
MI kOnPreRender("OnPreRender", kMessageParameterNone, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
// The argument travels in MessageData::scriptingObject, not in the payload union.
MI kOnControllerColliderHit("OnControllerColliderHit", kMessageParameterManagedObject, MI::kSendToScripts);
MI kOnAnimatorMove("OnAnimatorMove", kMessageParameterNone, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
MI kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageParameterAnimatorMoveBuiltin, MI::kNoOptions);
MI kOnAnimatorIK("OnAnimatorIK", kMessageParameterInt, MI::kSendToScripts | MI::kSendToScriptsOnlyWhenEnabled);
MI kForceRecreateCollider("ForceRecreateCollider", kMessageParameterNone, MI::kNoOptions);
// The payload is a plain integer; the fourth argument names the managed type in which scripts
// receive it.
MI kOnServerInitialized("OnServerInitialized", kMessageParameterInt, MI::kSendToScripts, "NetworkPlayer");
MI kOnPlayerConnected("OnPlayerConnected", kMessageParameterInt, MI::kSendToScripts, "NetworkPlayer");
MI kOnConnectedToServer("OnConnectedToServer", kMessageParameterNone, MI::kSendToScripts);
MI kOnPlayerDisconnected("OnPlayerDisconnected", kMessageParameterInt, MI::kSendToScripts, "NetworkPlayer");
MI kOnDisconnectedFromServer("OnDisconnectedFromServer", kMessageParameterInt, MI::kSendToScripts, "NetworkDisconnection");
MI kOnFailedToConnect("OnFailedToConnect", kMessageParameterInt, MI::kSendToScripts, "NetworkConnectionError");
MI kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageParameterInt, MI::kSendToScripts, "NetworkConnectionError");
MI kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageParameterInt, MI::kSendToScripts, "NetworkDisconnection");
MI kOnMasterServerEvent("OnMasterServerEvent", kMessageParameterInt, MI::kSendToScripts, "MasterServerEvent");
MI kOnLevelWasLoaded("OnLevelWasLoaded", kMessageParameterInt, MI::kSendToScripts);
MI kOnApplicationPause("OnApplicationPause", kMessageParameterBool, MI::kSendToScripts);
MI kOnApplicationFocus("OnApplicationFocus", kMessageParameterBool, MI::kSendToScripts);
MI kOnApplicationQuit("OnApplicationQuit", kMessageParameterNone, MI::kSendToScripts);
MI kOnTerrainChanged("OnTerrainChanged", kMessageParameterInt, MI::kSendToScripts, "TerrainChangedFlags");
MI kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kMessageParameterNone, MI::kNoOptions);
MI kOnDidModifyMotion("OnDidModifyMotion", kMessageParameterNone, MI::kNoOptions);
MI kOnDidDeleteMotion("OnDidDeleteMotion", kMessageParameterNone, MI::kNoOptions);
MI kOnDidVelocityChange("OnDidVelocityChange", kMessageParameterVelocityChange, MI::kSendToScriptsOnlyWhenEnabled);
MI kOnDidModifyAvatar("OnDidModifyAvatar", kMessageParameterNone, MI::kNoOptions);
MI kOnRectTransformRemoved("OnRectTransformRemoved", kMessageParameterNone, MI::kSendToScripts);
MI kOnDidModifyAudioMixer("OnDidModifyAudioMixer", kMessageParameterNone, MI::kNoOptions);
MI kOnChangeAudioMixerFloat("OnChangeAudioMixerFloat", kMessageParameterAudioMixerFloat, MI::kNoOptions);
// The four group-switch messages share one payload type, so only the message itself tells the
// receiver which switch is meant.
MI kOnChangeAudioMixerMute("OnChangeAudioMixerMute", kMessageParameterAudioMixerGroupSwitch, MI::kNoOptions);
MI kOnChangeAudioMixerSolo("OnChangeAudioMixerSolo", kMessageParameterAudioMixerGroupSwitch, MI::kNoOptions);
MI kOnChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects", kMessageParameterAudioMixerGroupSwitch, MI::kNoOptions);
MI kOnChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect", kMessageParameterAudioMixerGroupSwitch, MI::kNoOptions);
MI kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageParameterNone, MI::kSendToScripts);
MI kOnMovieEvent("OnMovieEvent", kMessageParameterInt, MI::kSendToScripts);
MI kOnCanvasGroupChanged("OnCanvasGroupChanged", kMessageParameterNone, MI::kSendToScripts);
MI kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageParameterNone, MI::kSendToScripts);
MI kOnDidDeleteBillboard("OnDidDeleteBillboard", 226, MI::kNoOptions);
MI kOnDidModifyBillboardBounds("OnDidModifyBillboardBounds", 226, MI::kNoOptions);
// A further built-in message needs a record here, an extern declaration in the header, an entry in
// kBuiltinMessages and a higher kBuiltinMessageCount.
MI kOnSetPolygon2D("OnSetPolygon2D", kMessageParameterPolygon2D, MI::kNoOptions);

namespace
{
// The order of this array becomes the order of the global list, and with it the position
// GetMessageIdentifier expects: 0 gives kOnTriggerEnter, 71 gives kOnSetPolygon2D. The pointers
// are const but the records are not, because the handler writes messageID into them.
MessageIdentifier* const kBuiltinMessages[] = {
    &kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter, &kOnCollisionExit,
    &kOnCollisionStay, &kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D, &kOnTriggerEnter2D,
    &kOnTriggerExit2D, &kOnTriggerStay2D, &kOnJointBreak2D, &kOnJointBreak, &kOnTransformChanged,
    &kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged,
    &kOnParticleCollision, &kOnParticleTrigger, &kOnDidModifyMeshValidity, &kOnDidModifyMeshDelete,
    &kOnDidModifyMeshBounds, &kOnDidModifyMesh, &kOnLayersChanged, &kOnDestroyedComponent, &kOnDidAddComponent,
    &kOnDidRemoveComponent, &kOnBecameVisible, &kOnBecameInvisible, &kOnWillRenderObject, &kOnPreCull,
    &kOnPostRender, &kOnPreRender, &kOnControllerColliderHit, &kOnAnimatorMove, &kOnAnimatorMoveBuiltin,
    &kOnAnimatorIK, &kForceRecreateCollider, &kOnServerInitialized, &kOnPlayerConnected, &kOnConnectedToServer,
    &kOnPlayerDisconnected, &kOnDisconnectedFromServer, &kOnFailedToConnect, &kOnFailedToConnectToMasterServer,
    &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent, &kOnLevelWasLoaded, &kOnApplicationPause,
    &kOnApplicationFocus, &kOnApplicationQuit, &kOnTerrainChanged, &kOnDidModifyAnimatorController,
    &kOnDidModifyMotion, &kOnDidDeleteMotion, &kOnDidVelocityChange, &kOnDidModifyAvatar, &kOnRectTransformRemoved,
    &kOnDidModifyAudioMixer, &kOnChangeAudioMixerFloat, &kOnChangeAudioMixerMute, &kOnChangeAudioMixerSolo,
    &kOnChangeAudioMixerBypassGroupEffects, &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange, &kOnMovieEvent, &kOnCanvasGroupChanged, &kOnCanvasHierarchyChanged,
    &kOnDidDeleteBillboard, &kOnDidModifyBillboardBounds, &kOnSetPolygon2D,
};
// The array length follows from its initialisers, so an entry added without raising the constant
// stops the build. UnregisterMessageIdentifier depends on that constant to know where added
// records begin.
static_assert(sizeof(kBuiltinMessages) / sizeof(kBuiltinMessages[0]) == kBuiltinMessageCount,
              "every built-in message is listed once");

// Null before start-up and after clean-up; the null test is how the functions below recognise that
// there is no list.
dynamic_array<MessageIdentifier*>* s_MessageList = nullptr;

// Start-up callback. The unnamed parameter only fits the callback signature.
void InitializeMessageList(void*)
{
    // A repeated call keeps the existing list, including records registered since, and does not
    // leak it.
    if (s_MessageList != nullptr)
        return;
    s_MessageList = QUARN_NEW(dynamic_array<MessageIdentifier*>, kMemPermanent)(kMemPermanent);
    // Room for the built-in records is taken once, so the loop does not have to grow the array.
    s_MessageList->reserve(kBuiltinMessageCount);
    for (MessageIdentifier* identifier : kBuiltinMessages)
        s_MessageList->push_back(identifier);
}

void CleanupMessageList(void*)
{
    if (s_MessageList == nullptr)
        return;
    // Frees the array only; the records are static objects and keep the messageID they were given.
    QUARN_DELETE(s_MessageList, kMemPermanent);
    // Resetting the pointer makes later lookups report an empty list and lets a new start-up build
    // a fresh one.
    s_MessageList = nullptr;
}

// Initialising this constant is what registers the two callbacks, during static initialisation;
// the list itself is built only when the start-up callback runs.
const int s_MessageListRegistered = RegisterRuntimeInitCleanupStatic(0, InitializeMessageList, CleanupMessageList, 0, nullptr);
}  // namespace

size_t GetMessageIdentifierCount()
{
    return s_MessageList != nullptr ? s_MessageList->size() : 0;
}

MessageIdentifier* GetMessageIdentifier(size_t position)
{
    // The null test has to come first, since the size is read through the pointer. A position
    // equal to the size is already out of range.
    if (s_MessageList == nullptr || position >= s_MessageList->size())
        return nullptr;
    return (*s_MessageList)[position];
}

// Stores the address of the record, so the record must stay alive until it is unregistered or the
// list is cleaned up.
void RegisterMessageIdentifier(MessageIdentifier& identifier)
{
    if (s_MessageList == nullptr)
    {
        // A null name is replaced by an empty string, because %s must not receive a null pointer.
        LogFormat(kLogModeError, 0, "The message %s cannot be registered before the message list exists.",
                  identifier.messageName != nullptr ? identifier.messageName : "");
        return;
    }
    for (MessageIdentifier* existing : *s_MessageList)
    {
        // Records are compared by address, so two different records with the same name are both
        // accepted.
        if (existing == &identifier)
            return;
    }
    s_MessageList->push_back(&identifier);
}

// Searches only behind the built-in records. Passing a built-in record, or one that was not
// registered, changes nothing.
void UnregisterMessageIdentifier(MessageIdentifier& identifier)
{
    if (s_MessageList == nullptr)
        return;
    // The built-in records stay: the list's order is the engine's.
    for (size_t i = kBuiltinMessageCount; i < s_MessageList->size(); ++i)
    {
        if ((*s_MessageList)[i] == &identifier)
        {
            // Later records move down by one position: with added records at 72, 73 and 74,
            // removing 73 puts the last one at 73.
            s_MessageList->erase(s_MessageList->begin() + i);
            // Registration admits a record once, so the search can stop here; it also avoids going
            // on with an index the erase has shifted.
            return;
        }
    }
}
