/*
 * Carries script-level Transform operations down to the engine's native functions and lets scripts
 * walk a transform's children. Control passes through three layers: a public method does whatever
 * quaternion or vector arithmetic is needed, an internal method turns its reference arguments into
 * pointers, and InternalCall invokes the native function named by a signature string. These
 * methods keep no copy of the pose or the hierarchy, so two reads in a row are two native calls
 * and may differ if the transform changed between them. The child enumerator does hold state, an
 * index and its transform, and needs MoveNext before Current.
 */
#include "ScriptingAPI/ManagedTransform.h"

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/MathValues.h"

using namespace QuarnEngine;

namespace quarnapi
{
// The literals are joined into one text at compile time, so the space that ends each piece but the
// last must stay. The text is plain UTF-8 and becomes a managed string only when the warning is
// logged.
const char* const kRectTransformParentWarning =
    "The parent of a RectTransform is being set through the parent property. Use SetParent with keepWorldPose false "
    "instead: it keeps the local orientation and scale rather than the world pose, which avoids common UI scaling "
    "problems.";
}

namespace
{
// The native functions' shapes, as the engine declares them.
typedef void VectorCall(Transform* self, Vector3* value);
// One shape serves getters and setters alike: a getter's native function writes through value and
// a setter's reads from it.
typedef void QuaternionCall(Transform* self, Quaternion* value);
typedef void MatrixCall(Transform* self, Matrix4x4* value);
typedef Transform* TransformCall(Transform* self);
typedef void SetTransformCall(Transform* self, Transform* value);
typedef void SetParentCall(Transform* self, Transform* parent, Bool worldPositionStays);
typedef void LookAtCall(Transform* self, Vector3* worldPosition, Vector3* worldUp);
// The input and the result have separate addresses, so a conversion does not overwrite the vector
// it was given.
typedef void ConvertCall(Transform* self, Vector3* in, Vector3* out);
typedef int32_t CountCall(Transform* self);
typedef void SelfCall(Transform* self);
typedef Transform* FindCall(Transform* self, ManagedString* name);
typedef Bool IsChildOfCall(Transform* self, Transform* parent);
typedef Transform* ChildCall(Transform* self, int32_t index);
// Has no self parameter, unlike the shapes above; the transform concerned travels as context.
typedef void LogCall(LogType type, ManagedString* message, Object* context);

// --- Enumeration ---

Bool EnumeratorMoveNext(ManagedObject* self)
{
    return static_cast<TransformChildEnumerator*>(self)->MoveNext();
}

ManagedObject* EnumeratorCurrent(ManagedObject* self)
{
    return static_cast<TransformChildEnumerator*>(self)->get_Current();
}

void EnumeratorReset(ManagedObject* self)
{
    static_cast<TransformChildEnumerator*>(self)->Reset();
}

// Interface calls arrive with a plain ManagedObject, and the three functions above cast it down
// without a check, so this table may be attached only to TransformChildEnumerator. The entries are
// positional and must follow the order of the members in IEnumeratorVTable.
const System::Collections::IEnumeratorVTable kChildEnumeratorTable = {&EnumeratorMoveNext, &EnumeratorCurrent, &EnumeratorReset};

// The cast is unchecked here too, so the table that holds this function fits only Transform and
// classes derived from it.
System::Collections::IEnumerator* TransformGetEnumeratorEntry(ManagedObject* self)
{
    return static_cast<Transform*>(self)->GetEnumerator();
}
}  // namespace

namespace quarnapi
{
// A const at namespace scope has internal linkage by default; the extern declaration in the header
// is what makes this table visible to other sources.
const System::Collections::IEnumerableVTable kTransformEnumerableTable = {&TransformGetEnumeratorEntry};
}

// --- Values ---

Vector3 Transform::get_position()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_position);
}

// The internal setter takes a non-const reference, which a const argument cannot bind to, so the
// value goes through a copy. The other setters of this group do the same.
void Transform::set_position(const Vector3& value)
{
    quarnapi::SetThroughCopy(this, &Transform::INTERNAL_set_position, value);
}

Vector3 Transform::get_localPosition()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_localPosition);
}

void Transform::set_localPosition(const Vector3& value)
{
    quarnapi::SetThroughCopy(this, &Transform::INTERNAL_set_localPosition, value);
}

Quaternion Transform::get_rotation()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_rotation);
}

void Transform::set_rotation(const Quaternion& value)
{
    quarnapi::SetThroughCopy(this, &Transform::INTERNAL_set_rotation, value);
}

Quaternion Transform::get_localRotation()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_localRotation);
}

void Transform::set_localRotation(const Quaternion& value)
{
    quarnapi::SetThroughCopy(this, &Transform::INTERNAL_set_localRotation, value);
}

Vector3 Transform::get_localScale()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_localScale);
}

void Transform::set_localScale(const Vector3& value)
{
    quarnapi::SetThroughCopy(this, &Transform::INTERNAL_set_localScale, value);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    return quarnapi::GetThroughAddress(this, &Transform::INTERNAL_get_worldToLocalMatrix);
}

// The angles are worked out from the rotation on each read rather than remembered, so the numbers
// last set need not come back: 370 and 10 degrees about one axis are the same orientation.
Vector3 Transform::GetEulerAngles()
{
    return get_rotation().GetEulerAngles();
}

void Transform::SetEulerAngles(const Vector3& value)
{
    set_rotation(Quaternion::Euler(value));
}

Vector3 Transform::GetLocalEulerAngles()
{
    return get_localRotation().GetEulerAngles();
}

void Transform::SetLocalEulerAngles(const Vector3& value)
{
    set_localRotation(Quaternion::Euler(value));
}

// Only the rotation enters into the three axis getters, so scale does not change the length of the
// result. Each getter reads the rotation afresh; code that needs all three axes can read it once
// and multiply.
Vector3 Transform::GetRightAxis()
{
    return get_rotation() * Vector3::Right();
}

Vector3 Transform::GetUpAxis()
{
    return get_rotation() * Vector3::Up();
}

Vector3 Transform::GetForwardAxis()
{
    return get_rotation() * Vector3::Forward();
}

// --- Moving and turning ---

void Transform::MoveBy(const Vector3& translation, Space relativeTo)
{
    // Both branches add to the world position; they differ in whether the translation is first
    // turned out of the transform's own axes. From (5, 0, 0), where TransformDirection turns (0,
    // 0, 2) into (2, 0, 0), a self move ends at (7, 0, 0) and a world move at (5, 0, 2). Any value
    // other than World counts as self.
    if (relativeTo == Space::World)
        set_position(get_position() + translation);
    else
        set_position(get_position() + TransformDirection(translation));
}

// Any value other than Self counts as world, the opposite default to MoveBy, which matters if
// Space ever gains a member.
void Transform::RotateBy(const Vector3& eulerAngles, Space relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulerAngles);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right turns about the transform's own axes. The parent's rotation
        // stands to the left of the local one, so it is not needed for this and the local rotation
        // is enough.
        set_localRotation(get_localRotation() * turn);
        return;
    }
    const Quaternion rotation = get_rotation();
    // The bracket re-expresses the world turn in the transform's own axes, so that it can be
    // applied on the right as in the self case. If the transform's own z axis lies along world x,
    // a world turn about x becomes a turn about its own z. For unit quaternions the whole product
    // equals turn * rotation, and swapping those two factors would give the self turn instead. All
    // three uses need the same rotation, hence the single read above.
    set_rotation(rotation * (Quaternion::Inverse(rotation) * turn * rotation));
}

void Transform::RotateBy(float xAngle, float yAngle, float zAngle)
{
    RotateBy(Vector3(xAngle, yAngle, zAngle), Space::Self);
}

void Transform::LookAt(Transform* target, const Vector3& worldUp)
{
    // The test uses the engine's own object comparison rather than a pointer check, and must come
    // before get_position is called on the target. The transform keeps its rotation when it
    // returns here.
    if (Object::CompareEngineObjects(target, nullptr).IsTrue())
        return;
    // The target's position is sampled once, so the transform does not go on following a target
    // that moves later. It is a temporary, which the internal call's non-const reference could not
    // bind to without a copy.
    quarnapi::CallWithCopies(&Transform::INTERNAL_CALL_LookAt, this, target->get_position(), worldUp);
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp)
{
    quarnapi::CallWithCopies(&Transform::INTERNAL_CALL_LookAt, this, worldPosition, worldUp);
}

// The internal call returns nothing and writes its answer through a last reference parameter;
// CallForResult turns that into a return value. The three conversions below work the same way.
Vector3 Transform::TransformDirection(const Vector3& direction)
{
    return quarnapi::CallForResult(&Transform::INTERNAL_CALL_TransformDirection, this, direction);
}

Vector3 Transform::TransformDirection(float x, float y, float z)
{
    return TransformDirection(Vector3{x, y, z});
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction)
{
    return quarnapi::CallForResult(&Transform::INTERNAL_CALL_InverseTransformDirection, this, direction);
}

Vector3 Transform::InverseTransformDirection(float x, float y, float z)
{
    return InverseTransformDirection(Vector3{x, y, z});
}

Vector3 Transform::TransformPoint(const Vector3& position)
{
    return quarnapi::CallForResult(&Transform::INTERNAL_CALL_TransformPoint, this, position);
}

Vector3 Transform::TransformPoint(float x, float y, float z)
{
    return TransformPoint(Vector3{x, y, z});
}

Vector3 Transform::InverseTransformPoint(const Vector3& position)
{
    return quarnapi::CallForResult(&Transform::INTERNAL_CALL_InverseTransformPoint, this, position);
}

Vector3 Transform::InverseTransformPoint(float x, float y, float z)
{
    return InverseTransformPoint(Vector3{x, y, z});
}

// --- Hierarchy ---

Transform* Transform::GetParent()
{
    return get_parentInternal();
}

void Transform::SetParentProperty(Transform* parent)
{
    // The class is compared for identity, so a class derived from RectTransform would not trigger
    // the warning. The managed string is built on each warned call, and the warning does not stop
    // the reparenting that follows.
    if (klass == mr::ClassOf<RectTransform>())
        quarnapi::InternalCall<"QuarnEngine.DebugLogHandler::Internal_Log(QuarnEngine.LogType,System.String,QuarnEngine.Object)",
                               LogCall>()(LogType::Warning, mr::StringFromUtf8(quarnapi::kRectTransformParentWarning), this);
    set_parentInternal(parent);
}

// Passes true for worldPositionStays, so the short form keeps the world pose; a caller who wants
// the local pose kept must use the two-argument form.
void Transform::SetParent(Transform* parent)
{
    SetParent(parent, Bool::From(true));
}

Transform* Transform::FindChild(ManagedString* name)
{
    return Find(name);
}

// Each call creates a new enumerator, so nested loops over the same transform do not disturb each
// other's index.
System::Collections::IEnumerator* Transform::GetEnumerator()
{
    TransformChildEnumerator* enumerator = mr::New<TransformChildEnumerator>();
    enumerator->outer = this;
    // MoveNext advances before it tests, so starting at 0 would skip the first child.
    enumerator->currentIndex = -1;
    // TransformChildEnumerator does not derive from IEnumerator in C++, so a static_cast would not
    // do. The pointer stays the same object, and the interface's methods are found through the
    // table registered with the type at the end.
    return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
}

// --- The enumerator of the children ---

Bool TransformChildEnumerator::MoveNext()
{
    // With two children the index goes from -1 to 0 and 1, both true, then to 2, which is false. A
    // further call still advances it, to 3, so a child added after the end was reached can be
    // passed over until Reset.
    return Bool::From(++currentIndex < mr::CheckNull(outer)->get_childCount());
}

ManagedObject* TransformChildEnumerator::get_Current()
{
    // The index goes to GetChild without a range check, so it is -1 if Current is read before the
    // first MoveNext.
    return mr::CheckNull(outer)->GetChild(currentIndex);
}

// Keeps outer, so the next MoveNext starts again at the same transform's first child.
void TransformChildEnumerator::Reset()
{
    currentIndex = -1;
}

// --- Internal calls ---

void Transform::INTERNAL_get_position(Vector3& value)
{
    // The string names the native function by its managed signature and the type argument gives
    // the C++ shape it is called with. The two must change together, since the shape decides how
    // arguments are passed. The same holds for every internal call below.
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_position(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

void Transform::INTERNAL_set_position(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_set_position(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

void Transform::INTERNAL_get_localPosition(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_localPosition(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

void Transform::INTERNAL_set_localPosition(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_set_localPosition(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

void Transform::INTERNAL_get_rotation(Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_rotation(QuarnEngine.Quaternion&)", QuaternionCall>()(this, &value);
}

void Transform::INTERNAL_set_rotation(Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_set_rotation(QuarnEngine.Quaternion&)", QuaternionCall>()(this, &value);
}

void Transform::INTERNAL_get_localRotation(Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_localRotation(QuarnEngine.Quaternion&)", QuaternionCall>()(this,
                                                                                                                          &value);
}

void Transform::INTERNAL_set_localRotation(Quaternion& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_set_localRotation(QuarnEngine.Quaternion&)", QuaternionCall>()(this,
                                                                                                                          &value);
}

void Transform::INTERNAL_get_localScale(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_localScale(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

void Transform::INTERNAL_set_localScale(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_set_localScale(QuarnEngine.Vector3&)", VectorCall>()(this, &value);
}

Transform* Transform::get_parentInternal()
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::get_parentInternal()", TransformCall>()(this);
}

// Takes no flag for the world pose, unlike SetParent, which is why the parent property cannot
// offer that choice.
void Transform::set_parentInternal(Transform* value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::set_parentInternal(QuarnEngine.Transform)", SetTransformCall>()(this, value);
}

void Transform::SetParent(Transform* parent, Bool worldPositionStays)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::SetParent(QuarnEngine.Transform,System.Boolean)", SetParentCall>()(
        this, parent, worldPositionStays);
}

void Transform::INTERNAL_get_worldToLocalMatrix(Matrix4x4& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_get_worldToLocalMatrix(QuarnEngine.Matrix4x4&)", MatrixCall>()(this,
                                                                                                                           &value);
}

// The INTERNAL_CALL_ methods take the transform as an explicit self argument instead of this. The
// native function sees the same layout either way, with the transform first.
void Transform::INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_CALL_LookAt(QuarnEngine.Transform,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           LookAtCall>()(self, &worldPosition, &worldUp);
}

void Transform::INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_CALL_TransformDirection(QuarnEngine.Transform,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           ConvertCall>()(self, &direction, &value);
}

void Transform::INTERNAL_CALL_InverseTransformDirection(Transform* self, Vector3& direction, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_CALL_InverseTransformDirection(QuarnEngine.Transform,"
                           "QuarnEngine.Vector3&,QuarnEngine.Vector3&)",
                           ConvertCall>()(self, &direction, &value);
}

void Transform::INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_CALL_TransformPoint(QuarnEngine.Transform,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           ConvertCall>()(self, &position, &value);
}

void Transform::INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Transform::INTERNAL_CALL_InverseTransformPoint(QuarnEngine.Transform,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           ConvertCall>()(self, &position, &value);
}

Transform* Transform::get_root()
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::get_root()", TransformCall>()(this);
}

// The enumerator calls this on each step, so a loop over the children costs a count call as well
// as a GetChild call per child.
int32_t Transform::get_childCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::get_childCount()", CountCall>()(this);
}

void Transform::SetAsFirstSibling()
{
    quarnapi::InternalCall<"QuarnEngine.Transform::SetAsFirstSibling()", SelfCall>()(this);
}

Transform* Transform::Find(ManagedString* name)
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::Find(System.String)", FindCall>()(this, name);
}

Bool Transform::IsChildOf(Transform* parent)
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::IsChildOf(QuarnEngine.Transform)", IsChildOfCall>()(this, parent);
}

Transform* Transform::GetChild(int32_t index)
{
    return quarnapi::InternalCall<"QuarnEngine.Transform::GetChild(System.Int32)", ChildCall>()(this, index);
}

// Describes the enumerator to the managed runtime. Implements ties IEnumerator to the function
// table above, which is what makes the cast in GetEnumerator usable; without it, interface calls
// on the object would have no table to go through.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TransformChildEnumerator)
{
    builder.Name("QuarnEngine", "TransformChildEnumerator").Attributes(kTypeAttrSealed);
    builder.Field("outer", &TransformChildEnumerator::outer);
    builder.Field("currentIndex", &TransformChildEnumerator::currentIndex);
    builder.Implements<System::Collections::IEnumerator>(&kChildEnumeratorTable);
}
