// The managed members of QuarnEngine.Transform (CoreClasses.h) beyond its
// internal calls, and the enumerator of its children.
//
//   value properties (position, localPosition, rotation, localRotation,
//   localScale, worldToLocalMatrix)   one INTERNAL_ call each through a local
//                                     value
//   GetEulerAngles, SetEulerAngles and the local forms
//                                     degrees through Quaternion's Euler
//                                     conversions, in the order z, x, y
//   GetRightAxis, GetUpAxis, GetForwardAxis
//                                     the world rotation applied to the unit axes
//   MoveBy (translation, space)       self: position += TransformDirection
//                                     (translation); world: position +=
//                                     translation
//   RotateBy (eulers, space)          r = Euler (eulers); self: localRotation =
//                                     localRotation * r; world: rotation =
//                                     rotation * ((Inverse (rotation) * r) *
//                                     rotation); RotateBy (x, y, z) turns in self
//                                     space
//   LookAt (target, up)               nothing for a target equal to null
//   SetParentProperty (parent)        on a RectTransform first warns, with the
//                                     transform as context, that SetParent with
//                                     the world pose not kept is the one to use;
//                                     then reparents keeping the world pose
//   GetEnumerator                     a TransformChildEnumerator over the
//                                     children: MoveNext reads the child count
//                                     afresh on every step, Current is
//                                     GetChild (currentIndex)
#pragma once

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct TransformChildEnumerator : ManagedObject
{
    Transform* outer;
    // -1 before the first child.
    int32_t currentIndex;

    Bool MoveNext();
    // A null transform raises NullReferenceException.
    ManagedObject* get_Current();
    void Reset();
};
}

namespace quarnapi
{
// Transform's implementation of System.Collections.IEnumerable.
extern const System::Collections::IEnumerableVTable kTransformEnumerableTable;
// The text of the warning a RectTransform's parent property logs.
extern const char* const kRectTransformParentWarning;
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TransformChildEnumerator);
