#include "Runtime/Core/GameObjects/Component.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Hidden, a strong reference, and one more hint bit the stored trees carry.
constexpr TransferMetaFlags kGameObjectLinkMetaFlags = 0x10041;
}  // namespace

Object* ResolveTransferredReference(InstanceID id, TransferOptions options)
{
    if (id == kInstanceIDNone)
        return nullptr;
    // The loading thread's reads only find what is live or already made for
    // this load (the reference transfer made it); dereferencing could start
    // a read from inside a read.
    if ((options & kSerializedFileLoadMode) != 0)
        return FindLiveOrLoadingObject(id, false);
    return DereferenceInstanceID(id);
}

namespace Quarn
{
Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component() {}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    // A copy is linked to its copied game object by the copier.
    if (transfer.IsSerializingForCopy())
        return;
    PPtr<GameObject> gameObject = PPtr<GameObject>::FromInstanceID(
        m_GameObject != nullptr ? m_GameObject->GetInstanceID() : kInstanceIDNone);
    const InstanceID before = gameObject.GetInstanceID();
    transfer.Transfer(gameObject, "m_GameObject", kGameObjectLinkMetaFlags);

    bool stores = false;
    if constexpr (TransferFunction::IsReading())
        stores = true;
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        stores = transfer.IsReadingPPtr();
    if (stores && gameObject.GetInstanceID() != before)
        SetGameObjectInternal(
            dynamic_cast<GameObject*>(ResolveTransferredReference(gameObject.GetInstanceID(), transfer.GetFlags())));
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Component)

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    LogFormat(kLogModeError, m_GameObject->GetInstanceID(),
              "CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    GameObject* gameObject = m_GameObject;
    const bool secondTransform = IsTransformClassID(GetClassID()) && gameObject->GetTransform() != nullptr;
    gameObject->AddComponentInternal(this);
    // A Transform coming back to a game object whose own check gave it a new
    // one: this one, loaded with its place, values and children, is kept and
    // the new one is merged into it and deleted, so that no child is left
    // under a Transform that goes when the game object goes.
    if (secondTransform)
    {
        gameObject->MoveComponentToFront(this);
        if (gameObject->EnsureSingleTransform(false, false) > 1 && !gameObject->IsPersistent())
            LogFormat(kLogModeError, gameObject->GetInstanceID(),
                      "GameObject has multiple Transform components! Merged into single one.");
    }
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

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    if (m_GameObject == gameObject)
        return;
    m_GameObject = gameObject;
    GameObject::ComponentListsChanged();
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
