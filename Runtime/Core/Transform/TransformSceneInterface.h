// What a Transform needs of the runtime scene manager: the scene new roots
// join, and each scene's list of root transforms. The scene manager installs
// its implementation; until one is installed there are no scenes, so roots
// simply belong to none.
//
// The root list is intrusive: every Transform carries its own node, and a
// scene owns only the list head (a node linked to itself).
#pragma once

class Transform;
class LoadedScene;

struct TransformSceneNode
{
    TransformSceneNode* prev;
    TransformSceneNode* next;
    // The transform the node belongs to; null for a list head.
    Transform* owner;

    bool IsInList() const { return next != nullptr; }
};

struct TransformRootList
{
    TransformRootList() : head{&head, &head, nullptr} {}
    TransformRootList(const TransformRootList&) = delete;
    TransformRootList& operator=(const TransformRootList&) = delete;

    bool IsEmpty() const { return head.next == &head; }

    TransformSceneNode head;
};

class TransformSceneInterface
{
public:
    virtual ~TransformSceneInterface() {}

    // The scene manager's current (active) scene; null when there is none.
    virtual LoadedScene* GetCurrentScene() = 0;
    // The scene being integrated by a load (top of the integration stack);
    // null when no load integrates.
    virtual LoadedScene* GetIntegrationScene() = 0;
    // The list of root transforms of the scene.
    virtual TransformRootList& GetRootList(LoadedScene& scene) = 0;
};

// Installs the implementation (null uninstalls); returns the previous one.
TransformSceneInterface* SetTransformSceneInterface(TransformSceneInterface* scenes);
TransformSceneInterface* GetTransformSceneInterface();
