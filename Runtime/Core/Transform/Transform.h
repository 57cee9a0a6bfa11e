// Transform (class 4): the component that gives every GameObject its place in
// space and in the parent/child tree.
//
// The local position, rotation and scale of a whole tree live in one shared
// TransformHierarchy record (TransformHierarchy.h); a transform holds only
// its record and node index, plus stored copies of its local values that
// loading, Reset and the binary writer use. World values are recomputed on
// every query by walking up the record. The record is built by the first
// AwakeFromLoad of any transform of the tree and replaced, never resized,
// when it must grow or when subtrees move between trees.
//
// Setters come in two forms: the silent one stores, marks the subtree changed
// and accumulates change bits for a later FlushChangeMasks; the one ending in
// Notify also sends "OnTransformChanged" at once (TransformChangeDispatch.cpp).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/TransformHierarchy.h"
#include "Runtime/Core/Transform/TransformSceneInterface.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct MessageIdentifier;
struct MessageData;

// A transform's record and node, for bulk users (cloning, layout).
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;
};

class Transform : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Transform, Component, CLASS_Transform)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // Options of SetParent.
    enum SetParentOption : uint32_t
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };

    typedef dynamic_array<Transform*> TransformList;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    // A node-0 transform frees its record. Other transforms leave the record
    // alone: their nodes were released beforehand (RemoveFromParent) or
    // belong to a tree being destroyed whole.
    ~Transform() override;

    // A root leaves its scene's root list.
    void WillUnregister() override;
    // Builds the tree's record when there is none, applies the stored fields
    // with awake mode 0, and makes a root join a scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs the stored fields and the child list after loading.
    void CheckConsistency() override;
    // Identity stored fields (the record is not touched).
    void Reset() override;
    uint32_t GetMessageInterest() const override;
    void MessageInterestChanged(uint32_t newInterest) override;

    // --- Local values ------------------------------------------------------
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;

    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionNotify(const Vector3f& position);
    void SetLocalRotationNotify(const Quaternionf& rotation);
    void SetLocalScaleNotify(const Vector3f& scale);
    // All three; notifies with 11 when the scale changed, else 3 when
    // position or rotation changed.
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // --- World values ------------------------------------------------------
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const;
    // Inverse world rotation times the world rotation-and-scale matrix.
    Matrix3x3f GetWorldScaleMatrix() const;
    // The diagonal of GetWorldScaleMatrix.
    Vector3f GetWorldScaleLossy() const;
    int32_t GetWorldTransformType() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrixInto(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;

    // World setters: the value is converted into the parent's space. The
    // silent forms mark the subtree changed and set no change bits.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionNotify(const Vector3f& position);
    void SetRotationNotify(const Quaternionf& rotation);
    void SetPositionAndRotationNotify(const Vector3f& position, const Quaternionf& rotation);
    // As SetPositionAndRotationNotify, for a caller that knows no component
    // of this transform's game object would hear "OnTransformChanged" now:
    // the descendants' notices go, this transform's own is left out.
    void SetPositionAndRotationNotifyDescendants(const Vector3f& position, const Quaternionf& rotation);
    // SetPositionAndRotationNotifyDescendants of a root without children,
    // given the node's slots of its record (localTRS, changed, changeMask)
    // rather than the transform: for a caller that writes many such roots
    // every frame and keeps where their slots are
    // (TransformHierarchy::GetLayoutChanges).
    static void SetRootLeafPositionAndRotation(TransformTRS& trs, uint8_t& changed, uint8_t& changeMask,
                                               const Vector3f& position, const Quaternionf& rotation);

    // --- Record ------------------------------------------------------------
    TransformAccess GetHierarchyAndIndex() const { return TransformAccess{m_Hierarchy, m_Index}; }
    TransformHierarchy* GetHierarchyInternal() const { return m_Hierarchy; }
    int32_t GetIndexInternal() const { return m_Index; }
    // For record operations that move nodes.
    void SetHierarchyInternal(TransformHierarchy* hierarchy, int32_t index)
    {
        TransformHierarchy::NoteLayoutChanged();
        m_Hierarchy = hierarchy;
        m_Index = index;
    }
    // The node of the last transform of this subtree in depth-first order.
    int32_t GetLastDescendantIndex() const;
    // Grows the transform's record when the nodes in use plus extra exceed
    // its capacity (the new capacity is twice what is needed).
    static void EnsureHierarchyCapacity(Transform& transform, uint32_t extra);
    // A fresh record for the whole tree of this transform.
    void RebuildHierarchyFromRoot();
    // Builds the record when the transform has none yet.
    TransformHierarchy& EnsureHierarchy();
    // Writes every node's TRS back into its transform's stored fields,
    // clears their records and frees the record.
    void DetachHierarchy();
    void CopyHierarchyTRSToFields();
    // The stored fields only (loading, merging before a record exists).
    void SetStoredTRSInternal(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // --- Tree --------------------------------------------------------------
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    const TransformList& GetChildrenInternal() const { return m_Children; }
    // For loaders and repairs: the pointers as stored.
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }

    // True when the parent is the new parent afterwards; false when refused.
    bool SetParent(Transform* newParent, uint32_t options = kWorldPositionStays);
    // Leaves the father's children; with release the subtree's nodes return
    // to the record's free chain. For the destroy path.
    void RemoveFromParent(bool releaseNodes);
    // A negative or too large index means last.
    void SetSiblingIndex(int32_t index, bool notify);
    int32_t GetSiblingIndex() const;
    Transform& GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    int32_t GetDepth() const;
    LoadedScene* GetScene() const;
    // Position of child in the children; the count when absent.
    size_t FindChildSlot(const Transform& child) const;
    // Relative path lookup: segments separated by '/', ".." for the parent,
    // a leading '/' for an absolute look-up among the active game objects.
    Transform* FindRelative(const char* path);
    std::string BuildPathFromAncestor(const Transform* ancestor) const;

    // Scene membership of roots.
    bool IsInSceneRootList() const { return m_SceneNode.IsInList(); }
    void AddToSceneRootList(LoadedScene& scene);
    void RemoveFromSceneRootList();
    // Joins the scene being integrated, else the current scene, when a root
    // that is not persistent and not yet in a list.
    void JoinSceneAsRoot(bool preferIntegrationScene);

    // --- Change dispatch (TransformChangeDispatch.cpp) ---------------------
    // "OnTransformChanged" to every interested game object of the subtree at
    // node, each with the mask plus what accumulated on its way down.
    // Without notifyNode the node's own game object is left out (its change
    // bits are still consumed).
    static void SendTransformChanged(TransformHierarchy& hierarchy, int32_t node, uint32_t mask,
                                     bool notifyNode = true);
    void NotifyTransformChanged(uint32_t mask);
    // Dispatches what the silent setters accumulated in the subtree.
    void FlushChangeMasks();
    // The dispatch, then the parent- or children-changed messages.
    void SendHierarchyChangeMessages(uint32_t mask);
    // To the game objects of this transform and every descendant, depth
    // first.
    void BroadcastMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    // Registers the class and installs the hierarchy access game objects use.
    static void RegisterClass();
    static void InstallHierarchyInterface();

protected:
    // Shared with RectTransform.
    template<class TransferFunction>
    void TransferTransformFields(TransferFunction& transfer);
    bool SetLocalPositionInternal(const Vector3f& position);

private:
    void SendChildrenChanged();
    void SetWorldPositionInternal(const Vector3f& position, bool& changed);
    void SetWorldRotationInternal(const Quaternionf& rotation, bool& changed);
    void SetPositionAndRotationNotifyInternal(const Vector3f& position, const Quaternionf& rotation, bool notifySelf);
    Transform* FindRelativeImpl(const char* path, bool activeOnly);
    // Whether father's children hold child (CheckConsistency's search).
    static bool FatherListsChild(const Transform& father, const Transform& child);

    friend Transform* FindTransformByPath(const char* path);

    TransformHierarchy* m_Hierarchy;
    int32_t m_Index;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformList m_Children;
    Transform* m_Father;
    TransformSceneNode m_SceneNode;
    LoadedScene* m_Scene;
};

// Searches the active game objects (tagged first, then untagged) for the
// path; a leading '/' only accepts roots for the first segment.
Transform* FindTransformByPath(const char* path);
// Whether the transform is a RectTransform (class 224 or derived).
bool IsRectTransform(const Transform& transform);
