// What game objects ask of their Transform component: the parent and the
// children that make up the hierarchy (activation follows it), and the merge
// of a surplus Transform into the kept one when a game object loaded with
// more than one. The Transform class installs its implementation at start-up.
// Until one is installed every Transform counts as a root without children,
// so a merge has nothing to hand over.
#pragma once

#include <cstddef>

namespace Quarn
{
class Component;
}
using Quarn::Component;

class TransformHierarchyInterface
{
public:
    virtual ~TransformHierarchyInterface() {}

    // The parent Transform, null for a root.
    virtual Component* GetParent(Component& transform) = 0;
    virtual size_t GetChildCount(Component& transform) = 0;
    virtual Component* GetChild(Component& transform, size_t index) = 0;

    // Moves the loser's place in the hierarchy and its children to the
    // winner; with position data the winner also takes the loser's local
    // position, rotation and scale. The caller removes and deletes the loser.
    virtual void MergeTransform(Component& loser, Component& winner, bool withPositionData) = 0;
};

// Installs the implementation (null uninstalls); returns the previous one.
TransformHierarchyInterface* SetTransformHierarchyInterface(TransformHierarchyInterface* hierarchy);
TransformHierarchyInterface* GetTransformHierarchyInterface();
