// A native component that records the 2D physics messages its game object
// receives (collision, trigger and joint-break), with their parameters, and
// can run a callback inside each. Included by tests and benchmarks only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

namespace physics2dtest
{
// Must differ from the other class IDs registered in the same tables, such as 1300 and 1301 of the
// test colliders.
enum : int32_t
{
    kMessageRecorderClassID = 1310,
};

// One received message. Only one of object and collision is filled, depending on the message's
// parameter type; the other keeps its empty default. The object pointer does not own its target,
// so read it while that object still exists.
struct RecordedMessage
{
    std::string message;
    std::string receiver;
    // Trigger messages: the other collider; joint breaks: the joint.
    Object* object = nullptr;
    // Collision messages: the record as the receiver sees it.
    Collision2DView collision{};
};

// One list shared by all recorders and by all source files that include this header. Nothing here
// empties it, so a test that counts messages should clear it first.
inline std::vector<RecordedMessage>& RecordedMessages()
{
    static std::vector<RecordedMessage> messages;
    return messages;
}

// The shared fixture does not register this class. A suite calls RegisterClass from
// RegisterMoreClasses and AddHandlers from AddMoreHandlers, so that both run before the class
// ranges and the message table are resolved.
class MessageRecorder : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(MessageRecorder, Component, kMessageRecorderClassID)
public:
    MessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MessageRecorder>(false); }

    // Returns the callback by reference so that a test can assign it. It outlives the test that
    // set it; assigning nullptr switches it off again.
    static std::function<void(const RecordedMessage&)>& OnMessage()
    {
        static std::function<void(const RecordedMessage&)> callback;
        return callback;
    }

    static void Handle(Object* receiver, int messageIndex, MessageData& data)
    {
        RecordedMessage record;
        record.message = GetMessageHandler().GetMessageName(messageIndex);
        // The cast is valid because AddHandlers registers Handle for this class ID only.
        GameObject* gameObject = static_cast<MessageRecorder*>(receiver)->GetGameObjectPtr();
        record.receiver = gameObject != nullptr ? gameObject->GetName() : "";
        if (data.type == kMessageParameterCollision2D)
            record.collision = ViewCollision2D(*static_cast<const ContactPair2D*>(data.GetPointer()));
        else
            record.object = data.GetObject();
        // Stored before the callback runs, so the callback already finds its own message at the
        // end of the list.
        RecordedMessages().push_back(record);
        if (OnMessage())
            OnMessage()(RecordedMessages().back());
    }

    static void AddHandlers()
    {
        MessageHandler& handler = GetMessageHandler();
        handler.AddMessageHandler(kMessageRecorderClassID, kOnCollisionEnter2D, &Handle, kMessageParameterCollision2D);
        handler.AddMessageHandler(kMessageRecorderClassID, kOnCollisionStay2D, &Handle, kMessageParameterCollision2D);
        handler.AddMessageHandler(kMessageRecorderClassID, kOnCollisionExit2D, &Handle, kMessageParameterCollision2D);
        // Trigger and joint-break messages are registered with an object class as parameter type,
        // which sends them down the GetObject branch of Handle.
        handler.AddMessageHandler(kMessageRecorderClassID, kOnTriggerEnter2D, &Handle, CLASS_Collider2D);
        handler.AddMessageHandler(kMessageRecorderClassID, kOnTriggerStay2D, &Handle, CLASS_Collider2D);
        handler.AddMessageHandler(kMessageRecorderClassID, kOnTriggerExit2D, &Handle, CLASS_Collider2D);
        handler.AddMessageHandler(kMessageRecorderClassID, kOnJointBreak2D, &Handle, CLASS_Joint2D);
    }
};
}  // namespace physics2dtest
