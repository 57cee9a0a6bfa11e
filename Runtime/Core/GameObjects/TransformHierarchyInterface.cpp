/*
 * Holds the one pointer to the installed transform hierarchy, null until set; the setter swaps it
 * and hands back the previous one without deleting it.
 */
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"

namespace
{
TransformHierarchyInterface* s_TransformHierarchy = nullptr;
}

TransformHierarchyInterface* SetTransformHierarchyInterface(TransformHierarchyInterface* hierarchy)
{
    TransformHierarchyInterface* previous = s_TransformHierarchy;
    s_TransformHierarchy = hierarchy;
    return previous;
}

TransformHierarchyInterface* GetTransformHierarchyInterface()
{
    return s_TransformHierarchy;
}
