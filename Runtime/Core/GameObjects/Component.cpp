#include "Runtime/Core/GameObjects/Component.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Quarn
{
Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component() {}

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    LogFormat(kLogModeError, m_GameObject->GetInstanceID(),
              "CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageToComponents(message, data);
}

void Component::HandleMessage(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr || !message.HasIndex())
        return;
    const int32_t classID = GetCachedClassID();
    if (handler->HasMessage(classID, message.messageID))
        handler->DeliverMessage(classID, this, message.messageID, data);
}

void Component::RegisterClass()
{
    RegisterObjectClass<Component>(false);
}
}  // namespace Quarn
