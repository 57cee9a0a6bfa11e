#include "Runtime/Core/GameObjects/CloneObject.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
struct ClonePair
{
    InstanceID source;
    InstanceID copy;
};
typedef std::vector<ClonePair> CloneRemapTable;

// Redirects references into the cloned set to the copies.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, TransferMetaFlags) override
    {
        auto it = std::lower_bound(m_Table.begin(), m_Table.end(), oldInstanceID,
                                   [](const ClonePair& pair, InstanceID id) { return pair.source < id; });
        if (it != m_Table.end() && it->source == oldInstanceID)
            return it->copy;
        return oldInstanceID;
    }

private:
    const CloneRemapTable& m_Table;
};

struct TransformPair
{
    Transform* source;
    Transform* copy;
};

// The caller holds the global object mutex.
Object* ProduceCopy(Object& source, CloneRemapTable& table)
{
    Object* copy = ClassRegistry::CreateObject(source.GetClassID(), kInstanceIDNone, kMemBaseObject,
                                               ObjectCreationMode::CreateCallerLocked);
    if (copy == nullptr)
        return nullptr;
    // A script copy needs its script before its data is read: the script
    // decides the layout.
    if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_MonoBehaviour))
        BindScriptComponent(copy, nullptr, GetScriptComponentClass(&source));
    table.push_back(ClonePair{source.GetInstanceID(), copy->GetInstanceID()});
    return copy;
}

void CopySubtree(GameObject& source, CloneRemapTable& table, std::vector<TransformPair>& transforms)
{
    GameObject* copy = static_cast<GameObject*>(ClassRegistry::CreateObject(
        CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateCallerLocked));
    if (copy == nullptr)
        return;
    table.push_back(ClonePair{source.GetInstanceID(), copy->GetInstanceID()});
    copy->CopyState(source);

    Transform* sourceTransform = nullptr;
    for (size_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentContainer()[i].component;
        if (component == nullptr)
            continue;
        Object* componentCopy = ProduceCopy(*component, table);
        if (componentCopy == nullptr)
            continue;
        copy->AddComponentRaw(static_cast<Component*>(componentCopy));
        if (Transform* transform = dynamic_cast<Transform*>(component))
        {
            sourceTransform = transform;
            transforms.push_back(TransformPair{transform, static_cast<Transform*>(componentCopy)});
        }
    }
    if (sourceTransform == nullptr)
        return;
    for (size_t i = 0; i < sourceTransform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = sourceTransform->GetChild(i).GetGameObjectPtr())
            CopySubtree(*child, table, transforms);
    }
}

Transform* MappedTransform(const std::vector<TransformPair>& transforms, const Transform* source)
{
    for (const TransformPair& pair : transforms)
    {
        if (pair.source == source)
            return pair.copy;
    }
    return nullptr;
}

Object* CloneCore(Object& source, Transform* parent, CloneRemapTable& table, std::vector<TransformPair>& transforms)
{
    table.reserve(64);
    GameObject* sourceGameObject = nullptr;
    if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_GameObject))
        sourceGameObject = static_cast<GameObject*>(&source);
    else if (ClassRegistry::IsDerivedFrom(source.GetClassID(), CLASS_Component))
        sourceGameObject = static_cast<Component&>(source).GetGameObjectPtr();

    {
        GlobalObjectMutexLock lock;
        if (sourceGameObject != nullptr)
            CopySubtree(*sourceGameObject, table, transforms);
        else
            ProduceCopy(source, table);
    }
    std::sort(table.begin(), table.end(),
              [](const ClonePair& a, const ClonePair& b) { return a.source < b.source; });

    // Game objects and plain transforms are copied directly: their state and
    // the hierarchy, never through the stream.
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        const TransformPair& pair = transforms[i];
        if (pair.copy->GetClassID() == CLASS_Transform)
        {
            pair.copy->SetLocalPosition(pair.source->GetLocalPosition());
            pair.copy->SetLocalRotation(pair.source->GetLocalRotation());
            pair.copy->SetLocalScale(pair.source->GetLocalScale());
        }
        Transform* newParent = i == 0 ? parent : MappedTransform(transforms, pair.source->GetParent());
        if (newParent != nullptr)
            pair.copy->SetParent(newParent, Transform::kLocalPositionStays);
    }

    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapTransfer remap(&functor, kSerializeForCopy, true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (const ClonePair& pair : table)
    {
        Object* from = Object::IDToPointer(pair.source);
        Object* to = Object::IDToPointer(pair.copy);
        if (from == nullptr || to == nullptr)
            continue;
        const int32_t classID = from->GetClassID();
        if (classID == CLASS_GameObject || classID == CLASS_Transform)
            continue;
        WriteObjectToVector(*from, bytes, kSerializeForCopy);
        ReadObjectFromVector(*to, bytes, kSerializeForCopy);
        to->Transfer_ReferenceRemap(remap);
    }

    RemapFunctorTempRemapTable lookup(table);
    const InstanceID copyID = lookup.GenerateInstanceID(source.GetInstanceID(), 0);
    if (copyID == source.GetInstanceID())
        return nullptr;
    return Object::IDToPointer(copyID);
}

void AwakeCopies(const CloneRemapTable& table)
{
    AwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const ClonePair& pair : table)
    {
        if (Object* copy = Object::IDToPointer(pair.copy))
        {
            copy->SetHideFlags(0);
            queue.Add(*copy);
        }
    }
    queue.AwakeAll(kAwakeFromLoadClone);
}

void NameClone(Object& copy)
{
    const std::string name = std::string(copy.GetName()) + "(Clone)";
    copy.SetName(name.c_str());
}

Transform* RootCopyTransform(const std::vector<TransformPair>& transforms)
{
    return transforms.empty() ? nullptr : transforms.front().copy;
}

void NotifyParent(Transform* parent)
{
    if (parent == nullptr || parent->GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    parent->GetGameObjectPtr()->SendMessageToComponents(kOnTransformChildrenChanged, data);
}
}  // namespace

Object* CloneObject(Object& source)
{
    CloneRemapTable table;
    std::vector<TransformPair> transforms;
    Object* copy = CloneCore(source, nullptr, table, transforms);
    if (copy == nullptr)
        return nullptr;
    NameClone(*copy);
    AwakeCopies(table);
    return copy;
}

Object* CloneObject(Object& source, Transform* parent, bool keepWorldPose)
{
    CloneRemapTable table;
    std::vector<TransformPair> transforms;
    // With keep world pose the root is placed first and parented after, so
    // that the parent's pose is taken out of it.
    Object* copy = CloneCore(source, keepWorldPose ? nullptr : parent, table, transforms);
    if (copy == nullptr)
        return nullptr;
    NameClone(*copy);
    if (keepWorldPose && !transforms.empty())
    {
        Transform* root = RootCopyTransform(transforms);
        const Transform* from = transforms.front().source;
        root->SetLocalScale(from->GetWorldScaleLossy());
        root->SetPosition(from->GetPosition());
        root->SetRotation(from->GetRotation());
        if (parent != nullptr)
            root->SetParent(parent, Transform::kWorldPositionStays);
    }
    AwakeCopies(table);
    NotifyParent(parent);
    return copy;
}

Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneObject(source, nullptr, position, rotation);
}

Object* CloneObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table;
    std::vector<TransformPair> transforms;
    Object* copy = CloneCore(source, parent, table, transforms);
    if (copy == nullptr)
        return nullptr;
    NameClone(*copy);
    if (Transform* root = RootCopyTransform(transforms))
    {
        if (root->GetClassID() == CLASS_RectTransform)
            root->AwakeFromLoad(kAwakeFromLoadDefault);
        root->SetPositionNotify(position);
        root->SetRotationNotify(rotation);
    }
    AwakeCopies(table);
    NotifyParent(parent);
    return copy;
}
