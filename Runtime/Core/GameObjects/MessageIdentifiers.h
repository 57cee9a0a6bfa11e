// The engine's built-in messages: what components of one game object tell
// each other (a collider entered a trigger, a transform changed, a component
// was removed, the application paused, ...), and the data that travels with
// each send.
//
// Every message is one static MessageIdentifier record. The start-up table
// links the records into one global list in their listed order; the message
// handler (MessageHandler.h) walks that list when it is created, gives every
// message it dispatches an index and writes the index back into the records.
// A message left out of the handler keeps index -1 and can never be sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Scripting/ScriptingTypes.h"

class Object;

// Type codes of a message's parameter. A positive value below 100000 is the
// class ID of the engine object passed as the argument.
enum MessageParameterType : int32_t
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    // A managed object passed through to scripts (the character-controller hit).
    kMessageParameterManagedObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterVelocityChange = 100005,
    kMessageParameterAnimatorMoveBuiltin = 100006,
    kMessageParameterCollision2D = 100007,
    kMessageParameterAudioMixerFloat = 100008,
    kMessageParameterAudioMixerGroupSwitch = 100009,
    kMessageParameterPolygon2D = 100010,
};

struct MessageIdentifier
{
    enum Options : uint32_t
    {
        kNoOptions = 0,
        // May be delivered to a class's generic handler (scripts).
        kSendToScripts = 0x1,
        // Left out of the message handler: no index, never dispatched.
        kExcludedFromHandler = 0x2,
        // The generic handler delivers it only to enabled script components.
        kSendToScriptsOnlyWhenEnabled = 0x4,
    };

    constexpr MessageIdentifier(const char* name, int32_t parameter, uint32_t messageOptions,
                                const char* scriptParameter = nullptr)
        : messageName(name), scriptParameterClass(scriptParameter), messageID(-1), parameterType(parameter),
          options(messageOptions)
    {
    }

    bool HasIndex() const { return messageID >= 0; }

    const char* messageName;
    // Name of the managed type scripts receive for an integer argument, or null.
    const char* scriptParameterClass;
    // The message's index in the handler; -1 until the handler assigns one.
    int32_t messageID;
    int32_t parameterType;
    uint32_t options;
};

// What travels with a send, by pointer. The payload holds the object
// pointer, integer, boolean or float; the managed object is set only for
// kMessageParameterManagedObject.
struct MessageData
{
    MessageData() : type(kMessageParameterNone), m_Raw(0), scriptingObject(nullptr) {}

    void SetObject(Object* object, int32_t typeCode)
    {
        m_Raw = 0;
        m_Pointer = object;
        type = typeCode;
    }
    void SetPointer(void* pointer, int32_t typeCode)
    {
        m_Raw = 0;
        m_Pointer = pointer;
        type = typeCode;
    }
    void SetInt(int32_t value)
    {
        m_Raw = 0;
        m_Int = value;
        type = kMessageParameterInt;
    }
    void SetBool(bool value)
    {
        m_Raw = 0;
        m_Bool = value;
        type = kMessageParameterBool;
    }
    void SetFloat(float value)
    {
        m_Raw = 0;
        m_Float = value;
        type = kMessageParameterFloat;
    }

    Object* GetObject() const { return static_cast<Object*>(m_Pointer); }
    void* GetPointer() const { return m_Pointer; }
    int32_t GetInt() const { return m_Int; }
    bool GetBool() const { return m_Bool; }
    float GetFloat() const { return m_Float; }

    int32_t type;

private:
    union
    {
        uint64_t m_Raw;
        void* m_Pointer;
        int32_t m_Int;
        bool m_Bool;
        float m_Float;
    };

public:
    ScriptingObjectPtr scriptingObject;
};

// The built-in messages, in their listed order.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnDidRemoveComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidDeleteMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnDidModifyAudioMixer;
extern MessageIdentifier kOnChangeAudioMixerFloat;
extern MessageIdentifier kOnChangeAudioMixerMute;
extern MessageIdentifier kOnChangeAudioMixerSolo;
extern MessageIdentifier kOnChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kOnChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnMovieEvent;
extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;
extern MessageIdentifier kOnDidDeleteBillboard;
extern MessageIdentifier kOnDidModifyBillboardBounds;
extern MessageIdentifier kOnSetPolygon2D;

enum : size_t
{
    kBuiltinMessageCount = 72,
};

// The global message list: the built-in records in their listed order,
// followed by any record added with RegisterMessageIdentifier. Empty before
// the start-up table ran and after its clean-up.
size_t GetMessageIdentifierCount();
MessageIdentifier* GetMessageIdentifier(size_t position);

// Appends a record to the global list; for messages defined outside the
// built-in set. Takes effect for a message handler created afterwards. A
// record that is already in the list is not added twice.
void RegisterMessageIdentifier(MessageIdentifier& identifier);
// Takes a record added with RegisterMessageIdentifier out of the list again.
void UnregisterMessageIdentifier(MessageIdentifier& identifier);
