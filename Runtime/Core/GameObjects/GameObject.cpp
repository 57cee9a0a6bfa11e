/*
 * Keeps a game object's component list, activity, messages and stored form in step with each
 * other. Activation has two stages: GameObjectActivation::Step walks the transform tree, children
 * first, refreshes the cached activity and either deactivates components at once or queues them,
 * and ActivateAwakeRecursively then wakes the queue. Active objects are linked into one of two
 * circular lists, chosen by tag, which exist between InitializeClass and CleanupClass. Code that
 * edits the component list reports it through ComponentListChanged. A loaded list can hold empty,
 * duplicate or foreign entries until CheckConsistency has repaired it and put a single Transform
 * first.
 */
#include "Runtime/Core/GameObjects/GameObject.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// List heads, not game objects. While they are null, Relink leaves active objects unlinked.
GameObjectListNode* s_ActiveTaggedList = nullptr;
GameObjectListNode* s_ActiveUntaggedList = nullptr;

// The awake mode of a component added to a game object at run time.
constexpr AwakeFromLoadMode kAwakeFromLoadAddedComponent = 4;
// Hide flags of a component that a damaged game object claimed but another
// game object owns: hidden and never saved.
constexpr uint32_t kHideFlagsOfRejectedComponent = 61;
// Class ID of entries that are dropped silently when their object is gone.
constexpr int32_t kSilentlyDroppedClassID = 17;

// An empty list is a head linked to itself, so linking and unlinking need no special case for the
// ends. The null owner tells the head from the node of a game object.
GameObjectListNode* CreateListHead()
{
    GameObjectListNode* head = QUARN_NEW(GameObjectListNode, kMemBaseObject)();
    head->next = head;
    head->prev = head;
    head->owner = nullptr;
    return head;
}

// Takes the pointer by reference to leave it null, so a second call does nothing and
// InitializeClass can build a new head.
void DestroyListHead(GameObjectListNode*& head)
{
    if (head == nullptr)
        return;
    // Nodes still linked belong to live game objects: leave them unlinked
    // rather than pointing at freed memory.
    GameObjectListNode* node = head->next;
    while (node != head)
    {
        // Read before the links are cleared, or the walk would lose its way.
        GameObjectListNode* next = node->next;
        node->next = nullptr;
        node->prev = nullptr;
        node = next;
    }
    QUARN_DELETE(head, kMemBaseObject);
    head = nullptr;
}

// Without an installed hierarchy every Transform is a root without children,
// so there is nothing to hand over.
void MergeTransform(TransformHierarchyInterface* hierarchy, Component& loser, Component& winner, bool withPositionData)
{
    if (hierarchy != nullptr)
        hierarchy->MergeTransform(loser, winner, withPositionData);
}

// Null both for a root and when no hierarchy is installed; callers treat the two alike.
Component* GetParentTransform(Component& transform)
{
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    return hierarchy != nullptr ? hierarchy->GetParent(transform) : nullptr;
}
}  // namespace

// The activation step, with access to the game object's flags.
class GameObjectActivation
{
public:
    // Refreshes one game object and everything below it. Children are visited even when this
    // object did not change, and each one decides for itself whether its own state did.
    static void Step(GameObject& g, int32_t deactivateMode, AwakeQueue& queue)
    {
        // Deactivate runs component code, which may try to switch the same game object again in
        // the middle of the walk. Such a nested request is refused with an error.
        if (g.m_IsActivating)
        {
            LogFormat(kLogModeError, g.GetInstanceID(), "GameObject is already being activated or deactivated.");
            return;
        }
        g.m_IsActivating = true;

        bool now;
        bool changed;
        if (g.m_ActiveCache == GameObject::kActiveCacheUnknown)
        {
            // There is no earlier answer to compare with, so this counts as a change and the
            // components are handled whichever way the answer falls.
            now = g.IsActive();
            changed = true;
        }
        else
        {
            const uint8_t old = g.m_ActiveCache;
            // IsActive returns a known cache as it stands, so the cache must be forgotten first or
            // the old answer would come back.
            g.m_ActiveCache = GameObject::kActiveCacheUnknown;
            now = g.IsActive();
            // old is active or inactive here. Cached active and now inactive gives true != false,
            // a change; cached inactive and still inactive gives false != false, none.
            changed = (old != GameObject::kActiveCacheInactive) != now;
        }

        // Children before the game object's own components.
        TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
        Component* transform = g.GetTransform();
        if (hierarchy != nullptr && transform != nullptr)
        {
            // By now this object's cache holds the new answer, which the children's IsActive reads
            // through their parent. The count is asked again on each turn, since component code
            // run below may alter the children.
            for (size_t i = 0; i < hierarchy->GetChildCount(*transform); ++i)
            {
                Component* child = hierarchy->GetChild(*transform, i);
                if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                    Step(*child->GetGameObjectPtr(), deactivateMode, queue);
            }
        }

        if (changed)
        {
            // Walked by index because Deactivate may change the list.
            for (size_t i = 0; i < g.m_Component.size(); ++i)
            {
                Component* component = g.m_Component[i].component;
                if (component == nullptr)
                    continue;
                if (now)
                {
                    component->SetGameObjectInternal(&g);
                    // Queued and not woken here: the components wake after the whole subtree has
                    // its new state, so none of them sees a half-switched hierarchy.
                    queue.Add(*component);
                }
                else
                {
                    component->Deactivate(deactivateMode);
                }
            }
            // The object stays in its active list while its components deactivate, and enters it
            // before its queued components wake.
            if (now)
                g.Relink();
            else
                g.Unlink();
        }

        // The root's flag is also down before ActivateAwakeRecursively wakes the queue, so a
        // waking component may change the activation again.
        g.m_IsActivating = false;
    }
};

// ---------------------------------------------------------------------------
// Life

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode),
      m_Component(label),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(false),
      m_ActiveCache(kActiveCacheUnknown),
      m_IsDestroying(false),
      m_IsActivating(false),
      m_MessageInterest(0),
      m_Name(),
      m_ActiveListNode{nullptr, nullptr, this}
{
}

GameObject::~GameObject() {}

void GameObject::WillUnregister()
{
    // A game object destroyed without being deactivated must not stay in
    // the lists that tag look-ups walk.
    Unlink();
    // Its list goes; a game object made later at the same address is
    // another one.
    ComponentListChanged();
    Super::WillUnregister();
}

// Rebuilds what is derived and not stored: the interest mask from the components, and the list
// membership from activity and tag.
void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    UpdateMessageInterest();
    Relink();
}

// The name, the active flag and the components stay as they are.
void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

// Components follow their game object's flags; one added later receives them in
// AddComponentInternal.
void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
    }
}

void GameObject::RegisterClass()
{
    RegisterObjectClass<GameObject>(false);
}

// Can be called again: heads that exist are kept, together with the objects linked to them.
void GameObject::InitializeClass()
{
    if (s_ActiveTaggedList == nullptr)
        s_ActiveTaggedList = CreateListHead();
    if (s_ActiveUntaggedList == nullptr)
        s_ActiveUntaggedList = CreateListHead();
}

void GameObject::CleanupClass()
{
    DestroyListHead(s_ActiveTaggedList);
    DestroyListHead(s_ActiveUntaggedList);
    MessageHandler::Destroy();
}

// Returns the head, whose next is the first node; a walk ends when it is back at the head. Null
// while the lists do not exist.
GameObjectListNode* GameObject::GetActiveTaggedList()
{
    return s_ActiveTaggedList;
}

GameObjectListNode* GameObject::GetActiveUntaggedList()
{
    return s_ActiveUntaggedList;
}

// ---------------------------------------------------------------------------
// Queries

Component* GameObject::GetComponentExactClass(int32_t classID) const
{
    // Compares the class IDs kept in the entries, so a component of a derived class does not
    // match. The first match in list order wins.
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

// Accepts derived classes too. The first match wins even when a later entry has exactly the class
// asked for.
Component* GameObject::QueryComponentByClass(int32_t classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (ClassRegistry::IsDerivedFrom(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

// Found at once after EnsureSingleTransform has moved the Transform to index 0; before that the
// scan may have to go further.
Component* GameObject::GetTransform() const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (IsTransformClassID(pair.classID))
            return pair.component;
    }
    return nullptr;
}

int GameObject::CountComponentsOfClass(int32_t classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (ClassRegistry::IsDerivedFrom(pair.classID, classID))
            ++count;
    }
    return count;
}

// The order of the components decides, not the order of the IDs: with components B, A and
// unrelated classes {A, B} asked for, the result is B.
Component* GameObject::GetComponentOfAnyClass(const int32_t* classIDs, size_t count) const
{
    if (classIDs == nullptr || count == 0)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (ClassRegistry::IsDerivedFrom(pair.classID, classIDs[i]))
                return pair.component;
        }
    }
    return nullptr;
}

// Null is compared like a component, so it finds the first empty entry if there is one.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Components

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    // Sets the back link as well, so the component knows its game object before the flags, the
    // interest mask and its awake code are dealt with.
    AddComponentRaw(component);
    component->SetHideFlags(GetHideFlags());
    UpdateMessageInterest();
    // In an inactive game object the component gets the default mode; its activation follows when
    // Step queues it.
    component->AwakeFromLoad(IsActive() ? kAwakeFromLoadActivation : kAwakeFromLoadDefault);
}

// Just attaches: hide flags, interest mask and awake call are left to the caller.
void GameObject::AddComponentRaw(Component* component)
{
    if (component == nullptr)
        return;
    // The class ID is kept beside the pointer so that queries and the search for message receivers
    // need not read the component.
    m_Component.push_back(ComponentPair{component->GetCachedClassID(), component});
    ComponentListChanged();
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(size_t index)
{
    if (index >= m_Component.size())
    {
        LogFormat(kLogModeError, GetInstanceID(), "Component index %d is out of range; the game object has %d components.",
                  static_cast<int>(index), static_cast<int>(m_Component.size()));
        return;
    }
    Component* removed = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    ComponentListChanged();
    // Done before the message goes out, so receivers see the component without a game object. The
    // component itself is not destroyed here.
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);

    MessageData data;
    data.SetObject(removed, CLASS_Component);
    // The entry is already gone, so the message reaches the remaining components and not the
    // removed one.
    SendMessageToComponents(kOnDidRemoveComponent, data);
    UpdateMessageInterest();
}

// The quiet form of RemoveComponentAtIndex, without range check, message or interest update. The
// index must be valid, and the caller deletes the component afterwards; taking the entry out first
// keeps a dangling pointer out of the list.
void GameObject::RemoveComponentEntryForDeletion(size_t index)
{
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    ComponentListChanged();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
}

// One value for the whole class, not one for each game object.
std::atomic<uint64_t> GameObject::s_ComponentListsVersion{0};

// The loading thread changes lists of objects it reads while the main thread
// changes its own: the version only moves forward, whichever store comes
// last.
void GameObject::ComponentListsChanged()
{
    const uint64_t next = NextMessageRouteVersion();
    uint64_t seen = s_ComponentListsVersion.load();
    // A failed exchange loads the current value into seen. With next 5 and another thread's 7
    // already stored, seen becomes 7 and the loop ends without lowering the version.
    while (seen < next && !s_ComponentListsVersion.compare_exchange_weak(seen, next))
    {
    }
}

// ---------------------------------------------------------------------------
// Layer, tag, activation

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative argument arrives as a very large number and is
    // refused as well. The old layer stays and no message is sent.
    if (layer >= kLayerCount)
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageToComponents(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // Objects with and without a tag live in different lists, so the node may have to move. For an
    // inactive object this leaves it unlinked.
    Relink();
    MessageData data;
    // Components learn of a new tag through the same message as of a new layer.
    SendMessageToComponents(kOnLayersChanged, data);
}

// Combines the own flag with the parent's answer, filling the caches of the ancestors it asks on
// the way up. The answer then stays until the cache is set to unknown again.
bool GameObject::IsActive() const
{
    if (m_ActiveCache != kActiveCacheUnknown)
        return m_ActiveCache == kActiveCacheActive;

    // An asset in a file is never active.
    bool result = m_IsActive && !IsPersistent();
    // Stored before the parent is asked, so a chain of parents that led back here would end at
    // this value instead of recursing without end.
    m_ActiveCache = result ? kActiveCacheActive : kActiveCacheInactive;

    Component* transform = GetTransform();
    if (transform == nullptr)
        return result;
    Component* parent = GetParentTransform(*transform);
    // A parent transform without a game object counts as no parent, and the own flag decides.
    if (parent == nullptr || parent->GetGameObjectPtr() == nullptr)
        return result;
    // An object that is off by itself cannot be switched on by its parent, so the ancestors are
    // not asked.
    if (!result)
    {
        m_ActiveCache = kActiveCacheInactive;
        return false;
    }
    result = parent->GetGameObjectPtr()->IsActive();
    m_ActiveCache = result ? kActiveCacheActive : kActiveCacheInactive;
    return result;
}

// The deactivate mode reaches just the components that go inactive; the queued ones wake with the
// activation mode.
void GameObject::ActivateAwakeRecursively(GameObject& gameObject, int32_t deactivateMode)
{
    AwakeQueue queue(kMemTempAlloc);
    GameObjectActivation::Step(gameObject, deactivateMode, queue);
    queue.AwakeAll(kAwakeFromLoadActivation);
}

void GameObject::SetActive(bool active)
{
    if (!active)
    {
        DeactivateWithMode(kNormalDeactivate);
        return;
    }
    // False also covers an object whose own flag is set below an inactive parent. It goes on from
    // here, and Step then finds no change for it.
    if (IsActive())
        return;
    if (m_IsDestroying)
    {
        LogFormat(kLogModeError, GetInstanceID(), "GameObjects can not be made active when they are being destroyed.");
        return;
    }
    // Set before the walk, because IsActive reads it when Step asks for the new state.
    m_IsActive = true;
    ActivateAwakeRecursively(*this, kNormalDeactivate);
}

void GameObject::DeactivateWithMode(int32_t mode)
{
    if (IsActive())
    {
        // The test before has left the cache at active, so once the flag is cleared Step sees a
        // change from active to inactive.
        m_IsActive = false;
        ActivateAwakeRecursively(*this, mode);
    }
    else
    {
        // Already inactive, for example below an inactive parent. Clearing the own flag keeps it
        // off when that parent is activated, and its components need no call.
        m_IsActive = false;
    }
}

void GameObject::WillDestroy()
{
    // From here on SetActive can no longer bring the object to life, and UpdateMessageInterest
    // leaves the mask at zero.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->WillDestroyGameObject();
    }
    // A game object on its way out leaves the active lists whatever its
    // cached state says: repaired data can leave one linked while its
    // hierarchy already counts it inactive, and deactivation then passes it
    // by; linked once freed, its node would be written through by its
    // neighbours' unlinking.
    Unlink();
}

void GameObject::ReactivateAfterParentChange()
{
    // With an unknown cache there is no earlier answer for the new parent to contradict; the next
    // IsActive works it out. Otherwise a move from an active to an inactive parent shows as a
    // change and deactivates the components.
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateAwakeRecursively(*this, kNormalDeactivate);
}

void GameObject::Unlink()
{
    // Callers need not know whether the object is linked; for an unlinked one this is the whole
    // method.
    if (!m_ActiveListNode.IsInList())
        return;
    // The neighbours can include the list head, which is an ordinary node, so removing the first
    // or last object takes no special case.
    m_ActiveListNode.prev->next = m_ActiveListNode.next;
    m_ActiveListNode.next->prev = m_ActiveListNode.prev;
    m_ActiveListNode.next = nullptr;
    m_ActiveListNode.prev = nullptr;
}

void GameObject::Relink()
{
    // Taking the node out first makes repeated calls harmless and moves the object when its tag
    // now asks for the other list.
    Unlink();
    if (!IsActive())
        return;
    GameObjectListNode* head = m_Tag != 0 ? s_ActiveTaggedList : s_ActiveUntaggedList;
    if (head == nullptr)
        return;
    // New nodes go right behind the head: head, A becomes head, this, A. head->next is overwritten
    // last, because the two uses before it still need it to reach A.
    m_ActiveListNode.next = head->next;
    m_ActiveListNode.prev = head;
    head->next->prev = &m_ActiveListNode;
    head->next = &m_ActiveListNode;
}

// ---------------------------------------------------------------------------
// Messages

void GameObject::SendMessageToComponents(const MessageIdentifier& message, MessageData& data)
{
    // A message without an index has no row in the support table, so its receivers could not be
    // found.
    if (!message.HasIndex())
    {
        LogFormat(kLogModeError, GetInstanceID(), "The message %s is not dispatched by the message handler and cannot be sent.",
                  message.messageName != nullptr ? message.messageName : "");
        return;
    }
    const MessageHandler* handler = GetMessageHandlerPtr();
    // Without a handler the message is dropped without an error.
    if (handler == nullptr)
        return;
    const int messageIndex = message.messageID;
    // Receivers may add or remove components and change support bits: the
    // list and the message's row are read afresh after every delivery.
    // Between deliveries nothing runs, and the search for the next receiver
    // is a plain scan.
    size_t i = 0;
    for (;;)
    {
        const MessageSupportRow row = handler->GetSupportRow(messageIndex);
        const ComponentPair* pairs = m_Component.data();
        const size_t count = m_Component.size();
        // The bound is tested before the entry is read, so an empty list is not touched. Empty
        // entries, which a load can leave until the repair, are skipped.
        while (i < count && (!row.Has(pairs[i].classID) || pairs[i].component == nullptr))
            ++i;
        if (i >= count)
            return;
        // Copied, because a receiver that adds a component may make the list move its storage and
        // leave pairs dangling.
        const ComponentPair pair = pairs[i];
        handler->DeliverMessage(pair.classID, pair.component, messageIndex, data);
        // The position is an index, not a pointer, so it survives a change of storage. A component
        // appended by a receiver is still reached in this pass if its class supports the message.
        ++i;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler* handler = GetMessageHandlerPtr();
    if (handler == nullptr || !message.HasIndex())
        return false;
    for (const ComponentPair& pair : m_Component)
    {
        // The class-level support is tested first; WillHandle then decides for this particular
        // component.
        if (pair.component != nullptr && handler->HasMessage(pair.classID, message.messageID) &&
            handler->WillHandle(pair.component, pair.classID, message.messageID))
            return true;
    }
    return false;
}

void GameObject::UpdateMessageInterest()
{
    const uint32_t old = m_MessageInterest;
    m_MessageInterest = 0;
    // During destruction the mask stays at zero and the components are not told.
    if (m_IsDestroying)
        return;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            m_MessageInterest |= pair.component->GetMessageInterest();
    }
    // Components are told when the union changes, not when a member does: interests 0x1 and 0x5
    // give 0x5, and losing the first one leaves 0x5 and stays quiet.
    if (m_MessageInterest == old)
        return;
    // A local copy gives the components in this loop the same value even if one of the calls
    // changes the member.
    const uint32_t interest = m_MessageInterest;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->MessageInterestChanged(interest);
    }
}

// ---------------------------------------------------------------------------
// Persistence

namespace
{
// Hidden, a strong reference, and one more hint bit the stored trees carry.
constexpr TransferMetaFlags kComponentListMetaFlags = 0x10041;
// Layouts up to this version stored no own active flag for assets.
constexpr int kLastVersionWithoutActiveAssets = 3;

// One stored entry of the component list: the class as it was when written,
// and the component.
struct StoredComponentPair
{
    // The type name and the two field names are part of the stored layout, so they stay the same
    // whatever the members are called.
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, CommonString::gLiteral_first);
        transfer.Transfer(component, CommonString::gLiteral_second);
    }

    int32_t classID = 0;
    PPtr<Component> component;
};

// Null becomes kInstanceIDNone, so an empty entry and an empty reference compare as equal.
InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}
}  // namespace

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);

    // The list goes through stored pairs: in memory the entries hold
    // pointers, in streams references.
    if (!transfer.IsSerializingForCopy())
    {
        // A transfer that serializes for a copy skips this block, so the list in memory stays
        // untouched.
        dynamic_array<StoredComponentPair> stored(kMemTempAlloc);
        if constexpr (!TransferFunction::IsBuildingTypeTree())
        {
            // Filled for reading as well as for writing, because a pass over references needs the
            // present ones to work on. A type tree describes just the layout and goes without.
            stored.resize_initialized(m_Component.size());
            for (size_t i = 0; i < m_Component.size(); ++i)
            {
                stored[i].classID = m_Component[i].classID;
                stored[i].component = PPtr<Component>::FromInstanceID(IDOf(m_Component[i].component));
            }
        }
        transfer.Transfer(stored, "m_Component", kComponentListMetaFlags);

        // The pairs are put back into the list when data is read, or when a remapping pass
        // supplies new references. In the other cases the list in memory stays as it is.
        bool stores = false;
        if constexpr (TransferFunction::IsReading())
            stores = true;
        else if constexpr (TransferFunction::IsRemapPPtrTransfer())
            stores = transfer.IsReadingPPtr();
        if (stores)
        {
            // Taken before the resize: entries from this index on are new and have no pointer
            // worth keeping.
            const size_t previousCount = m_Component.size();
            m_Component.resize_initialized(stored.size(), ComponentPair{0, nullptr});
            for (size_t i = 0; i < stored.size(); ++i)
            {
                const InstanceID id = stored[i].component.GetInstanceID();
                // Entries that did not change keep their pointer; anything
                // else is looked up (a reference to something that is not a
                // component stays an empty entry for the repair to drop).
                if (i >= previousCount || id != IDOf(m_Component[i].component))
                    m_Component[i].component =
                        dynamic_cast<Component*>(ResolveTransferredReference(id, transfer.GetFlags()));
                // Taken as stored for now; CheckConsistency later replaces it with the class of
                // the object itself.
                m_Component[i].classID = stored[i].classID;
            }
            ComponentListChanged();
        }
    }

    // The order of these transfers is the field order of the stored layout, so moving one can
    // break data already written.
    transfer.Transfer(m_Layer, "m_Layer");

    // The name is interned under this game object's own label.
    SmallString name(m_Name.c_str() != nullptr ? m_Name.c_str() : "", kMemTempAlloc);
    transfer.Transfer(name, CommonString::gLiteral_m_Name);
    // A failed read keeps the old name, and an equal one is not interned a second time.
    if (transfer.IsReading() && !transfer.HasFailed() && !(m_Name == name.c_str()))
        m_Name.Assign(name.c_str(), GetMemoryLabel());

    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");

    if constexpr (TransferFunction::IsReading())
    {
        // Data read from a file is not trusted to hold a real bool.
        uint8_t activeByte;
        // Copied as a byte because reading a bool that holds something other than 0 or 1 is
        // undefined. A stored 2, for example, becomes a proper true.
        std::memcpy(&activeByte, &m_IsActive, 1);
        m_IsActive = activeByte != 0;
        if (m_Layer >= kLayerCount)
        {
            LogFormat(kLogModeError, GetInstanceID(),
                      "A game object can only be in one layer. The layer needs to be in the range [0...31]");
            m_Layer = 0;
        }
        // This sets the own flag alone: IsActive still answers false for a persistent object, but
        // CopyState hands the flag on to a copy.
        if (transfer.IsVersionSmallerOrEqual(kLastVersionWithoutActiveAssets) && IsPersistent())
            m_IsActive = true;
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GameObject)

// ---------------------------------------------------------------------------
// Cloning and consistency

void GameObject::CopyState(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    // The source's activity is not taken over, because the copy can have another parent or may not
    // be persistent. It is worked out when first asked for.
    m_ActiveCache = kActiveCacheUnknown;
}

// The order of the repairs matters. Empty entries go before components are used, and class IDs are
// corrected before EnsureSingleTransform, which recognises a Transform by the ID in the entry.
void GameObject::CheckConsistency()
{
    const InstanceID self = GetInstanceID();

    // Two entries for one component: keep the first.
    for (size_t a = 0; a < m_Component.size(); ++a)
    {
        const Component* first = m_Component[a].component;
        // Empty entries share kInstanceIDNone, so several of them count as duplicates here and
        // shrink to one, which a later loop deals with.
        const InstanceID firstID = first != nullptr ? first->GetInstanceID() : kInstanceIDNone;
        for (size_t i = a + 1; i < m_Component.size();)
        {
            const Component* other = m_Component[i].component;
            const InstanceID otherID = other != nullptr ? other->GetInstanceID() : kInstanceIDNone;
            if (otherID == firstID)
            {
                LogFormat(kLogModeError, self,
                          "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                          GetClassName(), GetName(), ClassRegistry::ClassIDToName(m_Component[a].classID));
                // The index stays where it is, because the erase moves the next entry into this
                // place.
                m_Component.erase(m_Component.begin() + i);
                ComponentListChanged();
            }
            else
            {
                ++i;
            }
        }
    }

    // Entries whose component could not be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair pair = m_Component[i];
        const InstanceID id = pair.component != nullptr ? pair.component->GetInstanceID() : kInstanceIDNone;
        if (DoesObjectWithInstanceIDExist(id))
        {
            ++i;
            continue;
        }
        if (pair.classID == kSilentlyDroppedClassID)
            DestroyObjectByInstanceID(id);
        else
            LogFormat(kLogModeError, self, "Component %s could not be loaded when loading game object. Cleaning up!",
                      ClassRegistry::ClassIDToName(pair.classID));
        m_Component.erase(m_Component.begin() + i);
        ComponentListChanged();
    }

    // The stored class IDs come from the file; the objects know better.
    for (ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.classID = pair.component->GetCachedClassID();
    }
    // A corrected class ID changes which messages and queries find the entry, so it is reported
    // even though no entry moved.
    ComponentListChanged();

    // Back links.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
        {
            LogFormat(kLogModeError, self, "Failed to load component (%s)! Removing it!",
                      ClassRegistry::ClassIDToName(m_Component[i].classID));
            m_Component.erase(m_Component.begin() + i);
            ComponentListChanged();
            continue;
        }
        // Three cases: a component that names this object is fine, one that names no object is
        // adopted, and one that belongs to another game object stays with it while the entry here
        // goes.
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            ++i;
        }
        else if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            LogFormat(kLogModeError, self, "Component (%s) has a broken GameObject reference. Fixing!",
                      component->GetClassName());
            ++i;
        }
        else
        {
            LogFormat(kLogModeError, self, "Failed to load component (%s)! Removing it!", component->GetClassName());
            component->SetHideFlags(kHideFlagsOfRejectedComponent);
            m_Component.erase(m_Component.begin() + i);
            ComponentListChanged();
        }
    }

    // With both arguments false, a RectTransform found first is kept over a plain Transform after
    // it, and an asset is examined but not merged.
    const int transformCount = EnsureSingleTransform(false, false);
    // The count is the number found, not the number left, so it is above one even after a
    // successful merge.
    if (transformCount > 1)
    {
        if (IsPersistent())
            LogFormat(kLogModeError, self,
                      "Prefab has multiple Transform components! Removing them automatically would not be safe.");
        else
            LogFormat(kLogModeError, self, "GameObject has multiple Transform components! Merged into single one.");
    }
}

// Walks the list once, keeps one Transform, merges the others into it and moves it to index 0.
// Returns how many were found, which is 0 when one had to be added.
int GameObject::EnsureSingleTransform(bool preferLater, bool allowPersistent)
{
    TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    int count = 0;
    int keptIndex = -1;
    // Set by the first merge of two different classes. Later candidates are then absorbed without
    // position data whatever their class.
    bool mergedWithPosition = false;

    size_t i = 0;
    while (i < m_Component.size())
    {
        const int32_t classID = m_Component[i].classID;
        Component* candidate = m_Component[i].component;
        if (!IsTransformClassID(classID) || candidate == nullptr)
        {
            ++i;
            continue;
        }
        ++count;
        if (keptIndex < 0)
        {
            keptIndex = static_cast<int>(i);
            ++i;
            continue;
        }
        // For an asset the method ends at the second Transform with a count of 2, before it merges
        // or moves anything.
        if (!allowPersistent && IsPersistent())
            return count;

        Component* kept = m_Component[keptIndex].component;
        const int32_t keptClassID = m_Component[keptIndex].classID;
        if (classID == keptClassID || mergedWithPosition)
        {
            // The merge comes first, while both components are alive and in the list; then the
            // entry goes, then the object. The index stays, since the next entry has moved into
            // this place.
            MergeTransform(hierarchy, *candidate, *kept, false);
            RemoveComponentEntryForDeletion(i);
            DeleteObject(candidate);
            continue;
        }

        // The classes differ here. A RectTransform kept so far wins unless the caller prefers the
        // later one; in the other cases the candidate takes over.
        if (keptClassID == CLASS_RectTransform && !preferLater)
        {
            MergeTransform(hierarchy, *candidate, *kept, true);
            RemoveComponentEntryForDeletion(i);
            DeleteObject(candidate);
        }
        else
        {
            MergeTransform(hierarchy, *kept, *candidate, true);
            // With the kept one at 0 and the candidate at 2, the erase shifts the candidate to 1,
            // which is i - 1. Index 2 is then already the entry after it, so i is not advanced.
            RemoveComponentEntryForDeletion(static_cast<size_t>(keptIndex));
            DeleteObject(kept);
            // The new one moved down into the freed slot and is kept.
            keptIndex = static_cast<int>(i) - 1;
        }
        mergedWithPosition = true;
    }

    if (count == 0)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Transform component could not be found on game object. Adding one!");
        if (AddMissingTransform() == nullptr)
            return 0;
        // Looked up again rather than assumed to be last, because receivers of the add message may
        // have changed the list.
        keptIndex = GetComponentIndex(GetTransform());
    }

    if (keptIndex > 0)
    {
        // Copied out because the shift overwrites its slot first. The entries before it move back
        // by one and keep their order: A, B, T becomes T, A, B.
        const ComponentPair kept = m_Component[keptIndex];
        for (int k = keptIndex; k > 0; --k)
            m_Component[k] = m_Component[k - 1];
        m_Component[0] = kept;
        ComponentListChanged();
    }
    return count;
}

void GameObject::MoveComponentToFront(const Component* component)
{
    const int index = GetComponentIndex(component);
    // Covers both a component that is not in the list (-1) and one already in front (0).
    if (index <= 0)
        return;
    const ComponentPair moved = m_Component[index];
    // Runs from the back so that an entry is copied before its slot is overwritten: with index 2,
    // A, B, C becomes C, A, B.
    for (int k = index; k > 0; --k)
        m_Component[k] = m_Component[k - 1];
    m_Component[0] = moved;
    ComponentListChanged();
}

Component* GameObject::AddMissingTransform()
{
    Object* created = nullptr;
    // The object is created just when the class tree places Transform under Component, which is
    // what makes the static cast further down valid.
    if (ClassRegistry::IsDerivedFrom(CLASS_Transform, CLASS_Component))
        created = ClassRegistry::CreateObject(CLASS_Transform, kInstanceIDNone, kMemBaseObject,
                                              ObjectCreationMode::CreateDefault);
    if (created == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Can't add component because the component '%s' can't be produced.",
                  ClassRegistry::ClassIDToName(CLASS_Transform));
        return nullptr;
    }
    Component* transform = static_cast<Component*>(created);
    // Remembered now, because after the add message the pointer may lead to a destroyed object,
    // while the ID can still be looked up.
    const InstanceID id = transform->GetInstanceID();
    transform->Reset();
    AddComponentInternal(transform);
    // Runs a second time now that the component has its game object and has been through the awake
    // call in AddComponentInternal.
    transform->Reset();
    transform->ResetFromContext();
    MessageData data;
    data.SetObject(transform, CLASS_Component);
    SendMessageToComponents(kOnDidAddComponent, data);
    // A receiver of the add message may have destroyed it.
    if (Object::IDToPointer(id) == nullptr)
        return nullptr;
    // The second awake call: AddComponentInternal made the first one with the activation or
    // default mode, and this one follows the add message with the mode for components added at run
    // time.
    transform->AwakeFromLoad(kAwakeFromLoadAddedComponent);
    return transform;
}
