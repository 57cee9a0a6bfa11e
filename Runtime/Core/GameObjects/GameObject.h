// GameObject: the node of a scene. It has a name, a layer, a tag, its own
// active flag and an ordered list of components, the Transform first.
//
// A game object is active in the hierarchy only while it and all its
// ancestors (through the Transform's parent chain) are active; the answer is
// cached and recomputed on demand. Activation walks the hierarchy children
// first, wakes the components of everything that became active in one pass
// ordered by kind, and tells the components of everything that became
// inactive. Every game object active in the hierarchy sits in one of two
// global lists (tagged, untagged) that tag look-ups walk.
//
// Adding and destroying components with their rules, and destroying whole
// hierarchies, build on this class elsewhere; the Transform's own hierarchy
// is reached through TransformHierarchyInterface.h. Main thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

// One entry of a game object's component list: the component's class as
// stored, and the component (null for one that failed to load).
struct ComponentPair
{
    int32_t classID;
    Component* component;
};

// Node of the global lists of active game objects. A list head is a node
// linked to itself; a node is in a list while next is not null.
struct GameObjectListNode
{
    GameObjectListNode* next;
    GameObjectListNode* prev;
    GameObject* owner;

    bool IsInList() const { return next != nullptr; }
};

class GameObject : public EditorExtension
{
    QUARN_DECLARE_OBJECT_CLASS(GameObject, EditorExtension, CLASS_GameObject)
    // Version 4: "m_Component" (the pairs as listed; left out of in-memory
    // copies), "m_Layer", "m_Name", "m_Tag", "m_IsActive". The pairs are
    // read as stored; CheckConsistency corrects them after loading.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : uint32_t
    {
        kLayerCount = 32,
    };
    enum : uint8_t
    {
        kActiveCacheInactive = 0,
        kActiveCacheActive = 1,
        kActiveCacheUnknown = 255,
    };

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    // Frees the component list without destroying the components. Touches
    // nothing but the object's own memory: it may run on the batch-delete
    // thread.
    ~GameObject() override;

    // The main-thread clean-up before the object goes: leaves the active
    // lists and moves the component-lists version on (a game object made
    // later at the same address is another one). Both are shared with every
    // other game object.
    void WillUnregister() override;

    // Updates the message interest, then relinks into the active lists.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs the component list after loading; every repair is logged.
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags and gives them to every component.
    void SetHideFlags(uint32_t flags) override;

    // Component list.
    size_t GetComponentCount() const { return m_Component.size(); }
    Component& GetComponentAtIndex(size_t index) const { return *m_Component[index].component; }
    int32_t GetComponentClassIDAtIndex(size_t index) const { return m_Component[index].classID; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component; }
    // For loaders and repairs: the list as stored. Handing it out counts as a
    // change of the list (GetComponentListsVersion moves on), so the caller
    // makes its changes before anything else looks at the game object.
    dynamic_array<ComponentPair>& GetComponentContainerInternal()
    {
        ComponentListChanged();
        return m_Component;
    }
    // The version of all game objects' component lists and of every
    // component's link to its game object (NextMessageRouteVersion): it
    // moves on with each change of any of them. Caches of which components
    // a message reaches are keyed on it.
    static uint64_t GetComponentListsVersion() { return s_ComponentListsVersion.load(); }
    // Moves it on; called after every such change.
    static void ComponentListsChanged();

    // Queries walk the list in order and return the first match, or null.
    // Stored class ID equal.
    Component* GetComponentExactClass(int32_t classID) const;
    // Class derived from the ID.
    Component* QueryComponentByClass(int32_t classID) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByClass(T::kClassID));
    }
    // Stored class Transform or RectTransform.
    Component* GetTransform() const;
    // Number of components derived from the ID.
    int CountComponentsOfClass(int32_t classID) const;
    // First component derived from any of the classes; null for none.
    Component* GetComponentOfAnyClass(const int32_t* classIDs, size_t count) const;
    // Index in the list; -1 when absent.
    int GetComponentIndex(const Component* component) const;

    // Appends the component, links it to this game object, gives it the hide
    // flags, updates the message interest and wakes it (awake mode 8 when
    // this game object is active in the hierarchy, else 0).
    void AddComponentInternal(Component* component);
    // Appends the pair and links the component; nothing else.
    void AddComponentRaw(Component* component);
    // Moves the component's entry to the front of the list, the others
    // keeping their order; nothing when it is not listed.
    void MoveComponentToFront(const Component* component);
    // Removes the entry, unlinks the component, sends "OnDidRemoveComponent"
    // to the remaining components and updates the message interest.
    void RemoveComponentAtIndex(size_t index);

    uint32_t GetLayer() const { return m_Layer; }
    // Layers are 0-31; anything else is refused with its message.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // The own active flag.
    bool IsSelfActive() const { return m_IsActive; }
    // Active in the hierarchy.
    bool IsActive() const;
    void SetActive(bool active);
    void DeactivateWithMode(int32_t mode);
    // Marks the game object as being destroyed, tells the components and
    // takes it out of the active lists.
    void WillDestroy();
    bool IsDestroying() const { return m_IsDestroying; }
    bool IsActivating() const { return m_IsActivating; }
    // Called by the Transform after its parent changed.
    void ReactivateAfterParentChange();

    // Sends to every component whose class handles the message, in list
    // order. A component added or removed by a receiver is seen by the rest
    // of the send: the list length is read again after every delivery.
    void SendMessageToComponents(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;

    uint32_t GetMessageInterest() const { return m_MessageInterest; }
    // Recomputes the union of the components' interests and tells every
    // component when it changed.
    void UpdateMessageInterest();

    // Copies layer, tag, own active flag and name (cloning).
    void CopyState(const GameObject& source);
    // Keeps one Transform first in the list, merging and deleting surplus
    // ones and adding one when there is none; returns how many it found (0
    // when one had to be added).
    int EnsureSingleTransform(bool preferLater, bool allowPersistent);

    // Runs the activation step on the game object and its children, then
    // wakes the components that became active with awake mode 8.
    static void ActivateAwakeRecursively(GameObject& gameObject, int32_t deactivateMode);

    static void RegisterClass();
    // Class start-up: creates the active lists. Class clean-up: clears and
    // frees them and frees the message handler.
    static void InitializeClass();
    static void CleanupClass();

    // The heads of the lists of game objects active in the hierarchy, tagged
    // and untagged; null outside InitializeClass .. CleanupClass.
    static GameObjectListNode* GetActiveTaggedList();
    static GameObjectListNode* GetActiveUntaggedList();

private:
    friend class GameObjectActivation;

    void Relink();
    void Unlink();
    void SetActiveCache(uint8_t value) const { m_ActiveCache = value; }
    Component* AddMissingTransform();
    void RemoveComponentEntryForDeletion(size_t index);
    void ComponentListChanged() { ComponentListsChanged(); }

    static std::atomic<uint64_t> s_ComponentListsVersion;

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_ActiveCache;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_MessageInterest;
    InternedString m_Name;
    GameObjectListNode m_ActiveListNode;
};

inline bool IsTransformClassID(int32_t classID)
{
    return classID == CLASS_Transform || classID == CLASS_RectTransform;
}
