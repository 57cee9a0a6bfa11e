// Component: anything attached to one GameObject (transforms, renderers,
// colliders, behaviours, scripts). A component knows its game object; the
// game object keeps the ordered list of its components (GameObject.h).
//
// The four virtual operations added here are how a game object talks to its
// components: which messages they care about (the union of these bits lets
// senders skip whole game objects), that the union changed, that the game
// object is about to be destroyed, and that it left the active hierarchy.
#pragma once

#include <cstdint>

#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Serialize/SerializeMacros.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

// Bits of Component::GetMessageInterest. The components that set a bit own
// its meaning.
enum MessageInterest : uint32_t
{
    kInterestNone = 0,
    // A script handles "OnCollisionStay".
    kInterestCollisionStay = 0x1,
    // A script handles "OnCollisionEnter" or "OnCollisionExit".
    kInterestCollisionEnterExit = 0x2,
    // Some component handles "OnTransformChanged": the Transform then tracks
    // changes for this game object.
    kInterestTransformChanged = 0x8,
    kInterestWillRenderObject = 0x10,
    kInterestAnimatorMove = 0x40,
    kInterestAnimatorIK = 0x80,
    // Any of "OnCollisionEnter2D", "OnCollisionExit2D", "OnCollisionStay2D".
    kInterestCollision2D = 0x100,
    kInterestTriggerStay = 0x200,
};

// The deactivation mode passed to Component::Deactivate: 0 for a plain
// GameObject::SetActive(false); the destroy rules pass their own.
enum DeactivateOperation : int32_t
{
    kNormalDeactivate = 0,
    kWillDestroySingleComponentDeactivate = 1,
    kWillDestroyGameObjectDeactivate = 2,
};

namespace Quarn
{
class Component : public EditorExtension
{
    QUARN_DECLARE_OBJECT_CLASS(Component, EditorExtension, CLASS_Component)
    // Stores the link to the game object ("m_GameObject"); in-memory copies
    // leave it out, the copier links the copy itself.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Component(MemoryLabel label, ObjectCreationMode mode);
    ~Component() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // Re-enters the component into a game object that does not list it.
    void CheckConsistency() override;
    // The game object's name; the class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // The MessageInterest bits this component wants.
    virtual uint32_t GetMessageInterest() const { return kInterestNone; }
    // The game object's union of interest bits changed.
    virtual void MessageInterestChanged(uint32_t newInterest) {}
    // The game object starts being destroyed.
    virtual void WillDestroyGameObject() {}
    // The game object left the active hierarchy.
    virtual void Deactivate(int32_t mode) {}

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // Whether the game object is active in the hierarchy; false when detached.
    bool IsActive() const;

    // Sends to every component of the game object; nothing when detached.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    // Delivers to this component alone when its class handles the message.
    void HandleMessage(const MessageIdentifier& message, MessageData& data);

    // The game object's list is the truth; only GameObject sets the link.
    // A change moves GameObject::GetComponentListsVersion on.
    void SetGameObjectInternal(GameObject* gameObject);

    static void RegisterClass();

private:
    GameObject* m_GameObject;
};
}  // namespace Quarn

using Quarn::Component;

// The object a reference just read by a transfer routine stands for (null
// for none). The options are the transfer's: the persistent manager's
// loading reads find only what is live or made for the load, so that no
// read starts inside another; every other read dereferences normally.
Object* ResolveTransferredReference(InstanceID id, uint32_t transferOptions);
