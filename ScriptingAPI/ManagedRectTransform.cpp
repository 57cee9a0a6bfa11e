#include "ScriptingAPI/ManagedRectTransform.h"

#include <cstdio>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;

namespace quarnapi
{
const char* const kLocalCornersArrayError = "FillLocalCornerPoints needs an array of at least 4 corners";
const char* const kWorldCornersArrayError = "FillWorldCornerPoints needs an array of at least 4 corners";
}

namespace
{
typedef void RectCall(RectTransform* self, Rect* value);
typedef void VectorCall(RectTransform* self, Vector2* value);
typedef Bool ContainsCall(RectTransform* rect, Vector2* screenPoint, Camera* camera);
typedef void AdjustPointCall(Vector2* point, Transform* element, Canvas* canvas, Vector2* value);
typedef void AdjustRectCall(RectTransform* rect, Canvas* canvas, Rect* value);

RectTransform::Statics& RectStatics()
{
    return mr::StaticsOf<RectTransform, RectTransform::Statics>();
}

// The combined or reduced listeners, which must still be a handler: another
// class raises InvalidCastException naming both types, the field unchanged.
RectTransform::DrivenPropertiesHandler* CheckedListeners(System::Delegate* value)
{
    const ManagedClass* handlerClass = mr::ClassOf<RectTransform::DrivenPropertiesHandler>();
    if (value != nullptr && !mr::ClassDerivesFrom(value->klass, handlerClass))
    {
        char from[256];
        char to[256];
        mr::ClassGetFullName(value->klass, from, sizeof(from));
        mr::ClassGetFullName(handlerClass, to, sizeof(to));
        mr::RaiseNamedFormat("System", "InvalidCastException", "Unable to cast object of type '%s' to type '%s'.", from,
                             to);
    }
    return static_cast<RectTransform::DrivenPropertiesHandler*>(value);
}

bool IsLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// A child taken by the layout helpers: exactly a RectTransform and alive.
RectTransform* RectChild(RectTransform* rect, int32_t index)
{
    Transform* child = rect->GetChild(index);
    if (child == nullptr || child->klass != mr::ClassOf<RectTransform>() || !IsLive(child))
        return nullptr;
    return static_cast<RectTransform*>(child);
}

Vector2 Swapped(Vector2 v)
{
    return Vector2(v.y, v.x);
}

// The corners of rect, local, into elements 0-3.
void WriteLocalCorners(RectTransform* self, ManagedArrayOf<Vector3>* corners)
{
    const Rect r = self->get_rect();
    const float x = r.GetX();
    const float y = r.GetY();
    const float w = r.GetWidth();
    const float h = r.GetHeight();
    corners->Set(0, Vector3(x, y, 0.0f));
    corners->Set(1, Vector3(x, y + h, 0.0f));
    corners->Set(2, Vector3(x + w, y + h, 0.0f));
    corners->Set(3, Vector3(x + w, y, 0.0f));
}

bool CornersArrayUsable(ManagedArrayOf<Vector3>* corners, const char* error)
{
    if (corners != nullptr && corners->Length() >= 4)
        return true;
    ScriptDebug::ReportError(mr::StringFromUtf8(error));
    return false;
}
}  // namespace

// --- RectTransform: values ---

Rect RectTransform::get_rect()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_rect);
}

Vector2 RectTransform::get_anchorMin()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_anchorMin);
}

void RectTransform::set_anchorMin(Vector2 value)
{
    quarnapi::SetThroughCopy(this, &RectTransform::INTERNAL_set_anchorMin, value);
}

Vector2 RectTransform::get_anchorMax()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_anchorMax);
}

void RectTransform::set_anchorMax(Vector2 value)
{
    quarnapi::SetThroughCopy(this, &RectTransform::INTERNAL_set_anchorMax, value);
}

Vector2 RectTransform::get_anchoredPosition()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_anchoredPosition);
}

void RectTransform::set_anchoredPosition(Vector2 value)
{
    quarnapi::SetThroughCopy(this, &RectTransform::INTERNAL_set_anchoredPosition, value);
}

Vector2 RectTransform::get_sizeDelta()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_sizeDelta);
}

void RectTransform::set_sizeDelta(Vector2 value)
{
    quarnapi::SetThroughCopy(this, &RectTransform::INTERNAL_set_sizeDelta, value);
}

Vector2 RectTransform::get_pivot()
{
    return quarnapi::GetThroughAddress(this, &RectTransform::INTERNAL_get_pivot);
}

void RectTransform::set_pivot(Vector2 value)
{
    quarnapi::SetThroughCopy(this, &RectTransform::INTERNAL_set_pivot, value);
}

// --- RectTransform: layout helpers ---

void RectTransform::set_minCornerOffset(Vector2 value)
{
    const Vector2 p = get_anchoredPosition();
    const Vector2 s = get_sizeDelta();
    const Vector2 v = get_pivot();
    const Vector2 change = value - (p - Vector2::MultiplyComponents(s, v));
    set_sizeDelta(s - change);
    const Vector2 p2 = get_anchoredPosition();
    const Vector2 v2 = get_pivot();
    set_anchoredPosition(p2 + Vector2::MultiplyComponents(change, Vector2::One() - v2));
}

void RectTransform::set_maxCornerOffset(Vector2 value)
{
    const Vector2 p = get_anchoredPosition();
    const Vector2 s = get_sizeDelta();
    const Vector2 v = get_pivot();
    const Vector2 change = value - (p + Vector2::MultiplyComponents(s, Vector2::One() - v));
    set_sizeDelta(s + change);
    const Vector2 p2 = get_anchoredPosition();
    const Vector2 v2 = get_pivot();
    set_anchoredPosition(p2 + Vector2::MultiplyComponents(change, v2));
}

void RectTransform::FillLocalCornerPoints(ManagedArrayOf<Vector3>* corners)
{
    if (CornersArrayUsable(corners, quarnapi::kLocalCornersArrayError))
        WriteLocalCorners(this, corners);
}

void RectTransform::FillWorldCornerPoints(ManagedArrayOf<Vector3>* corners)
{
    if (!CornersArrayUsable(corners, quarnapi::kWorldCornersArrayError))
        return;
    WriteLocalCorners(this, corners);
    for (int32_t i = 0; i < 4; ++i)
        corners->Set(i, TransformPoint(corners->Get(i)));
}

void RectTransform::PlaceAgainstParentEdge(RectEdge edge, float inset, float size)
{
    const int32_t axis = edge == RectEdge::Top || edge == RectEdge::Bottom ? 1 : 0;
    const bool fromMax = edge == RectEdge::Right || edge == RectEdge::Top;
    const float anchor = fromMax ? 1.0f : 0.0f;
    Vector2 anchorMin = get_anchorMin();
    anchorMin.SetComponent(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.SetComponent(axis, anchor);
    set_anchorMax(anchorMax);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.SetComponent(axis, size);
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().GetComponent(axis);
    position.SetComponent(axis, fromMax ? -inset - (1.0f - pivot) * size : inset + size * pivot);
    set_anchoredPosition(position);
}

void RectTransform::SetSizeKeepingAnchors(RectAxis axis, float size)
{
    const int32_t index = static_cast<int32_t>(axis);
    const Vector2 parentSize = GetParentRectSize();
    Vector2 sizeDelta = get_sizeDelta();
    const float anchorSpan = get_anchorMax().GetComponent(index) - get_anchorMin().GetComponent(index);
    sizeDelta.SetComponent(index, size - parentSize.GetComponent(index) * anchorSpan);
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentRectSize()
{
    Transform* parent = GetParent();
    if (parent == nullptr || parent->klass != mr::ClassOf<RectTransform>() || !IsLive(parent))
        return Vector2::Zero();
    return static_cast<RectTransform*>(parent)->get_rect().GetSize();
}

// --- RectTransform: the driven-properties listeners ---

void RectTransform::add_drivenPropertyListeners(DrivenPropertiesHandler* handler)
{
    DrivenPropertiesHandler*& field = RectStatics().drivenPropertyListeners;
    field = CheckedListeners(mr::DelegateCombine(field, handler));
}

void RectTransform::remove_drivenPropertyListeners(DrivenPropertiesHandler* handler)
{
    DrivenPropertiesHandler*& field = RectStatics().drivenPropertyListeners;
    field = CheckedListeners(mr::DelegateRemove(field, handler));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    if (DrivenPropertiesHandler* listeners = RectStatics().drivenPropertyListeners)
        listeners->Invoke(driven);
}

// --- RectTransform: internal calls ---

void RectTransform::INTERNAL_get_rect(Rect& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_rect(QuarnEngine.Rect&)", RectCall>()(this, &value);
}

void RectTransform::INTERNAL_get_anchorMin(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_anchorMin(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_set_anchorMin(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_set_anchorMin(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_get_anchorMax(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_anchorMax(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_set_anchorMax(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_set_anchorMax(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_get_anchoredPosition(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_anchoredPosition(QuarnEngine.Vector2&)",
                           VectorCall>()(this, &value);
}

void RectTransform::INTERNAL_set_anchoredPosition(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_set_anchoredPosition(QuarnEngine.Vector2&)",
                           VectorCall>()(this, &value);
}

void RectTransform::INTERNAL_get_sizeDelta(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_sizeDelta(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_set_sizeDelta(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_set_sizeDelta(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                                 &value);
}

void RectTransform::INTERNAL_get_pivot(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_get_pivot(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                             &value);
}

void RectTransform::INTERNAL_set_pivot(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransform::INTERNAL_set_pivot(QuarnEngine.Vector2&)", VectorCall>()(this,
                                                                                                             &value);
}

// --- RectTransformUtility ---

Bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera)
{
    return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, camera);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* element, Canvas* canvas)
{
    Vector2 result;
    quarnapi::ClearValue(result);
    INTERNAL_CALL_PixelAdjustPoint(point, element, canvas, result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    return quarnapi::CallForResult(&RectTransformUtility::INTERNAL_CALL_PixelAdjustRect, rect, canvas);
}

Ray RectTransformUtility::RayFromScreenPoint(Camera* camera, Vector2 screenPoint)
{
    if (IsLive(camera))
        return camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    return Ray(Vector3(screenPoint.x, screenPoint.y, -100.0f), Vector3::Forward());
}

Bool RectTransformUtility::ScreenPointToWorldPointOnRectanglePlane(RectTransform* rect, Vector2 screenPoint,
                                                                   Camera* camera, Vector3& worldPoint)
{
    worldPoint = Vector3::Zero();
    const Ray ray = RayFromScreenPoint(camera, screenPoint);
    if (rect == nullptr)
        mr::RaiseNullReference();
    // The rectangle's plane: its normal faces back along its own z, through
    // its world position.
    const Vector3 normal = Vector3::Normalize(rect->get_rotation() * Vector3::Back());
    const float distance = -Vector3::Dot(normal, rect->get_position());
    const float d = Vector3::Dot(ray.GetDirection(), normal);
    if (Mathf::NearlyEqual(d, 0.0f).IsTrue())
        return Bool::From(false);
    const float t = (-Vector3::Dot(ray.GetOrigin(), normal) - distance) / d;
    if (!(t > 0.0f))
        return Bool::From(false);
    worldPoint = ray.GetPoint(t);
    return Bool::From(true);
}

Bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector2& localPoint)
{
    localPoint = Vector2::Zero();
    Vector3 world;
    if (!ScreenPointToWorldPointOnRectanglePlane(rect, screenPoint, camera, world).IsTrue())
        return Bool::From(false);
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return Bool::From(true);
}

void RectTransformUtility::MirrorLayoutOnAxis(RectTransform* rect, RectAxis axis, Bool keepPositioning, Bool recursive)
{
    if (!IsLive(rect))
        return;
    const int32_t index = static_cast<int32_t>(axis);
    if (recursive.IsTrue())
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            if (RectTransform* child = RectChild(rect, i))
                MirrorLayoutOnAxis(child, axis, Bool::From(false), Bool::From(true));
        }
    }
    Vector2 pivot = rect->get_pivot();
    pivot.SetComponent(index, 1.0f - pivot.GetComponent(index));
    rect->set_pivot(pivot);
    if (keepPositioning.IsTrue())
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.SetComponent(index, -position.GetComponent(index));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float oldMin = anchorMin.GetComponent(index);
    anchorMin.SetComponent(index, 1.0f - anchorMax.GetComponent(index));
    rect->set_anchorMin(anchorMin);
    anchorMax.SetComponent(index, 1.0f - oldMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(RectTransform* rect, Bool keepPositioning, Bool recursive)
{
    if (!IsLive(rect))
        return;
    if (recursive.IsTrue())
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            if (RectTransform* child = RectChild(rect, i))
                SwapLayoutAxes(child, Bool::From(false), Bool::From(true));
        }
    }
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning.IsTrue())
        return;
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}

Vector2 RectTransformUtility::SwapComponents(Vector2 v)
{
    return Swapped(v);
}

Bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint,
                                                                      Camera* camera)
{
    return quarnapi::InternalCall<"QuarnEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                                  "QuarnEngine.RectTransform,QuarnEngine.Vector2&,QuarnEngine.Camera)",
                                  ContainsCall>()(rect, &screenPoint, camera);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* element, Canvas* canvas,
                                                          Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(QuarnEngine.Vector2&,"
                           "QuarnEngine.Transform,QuarnEngine.Canvas,QuarnEngine.Vector2&)",
                           AdjustPointCall>()(&point, element, canvas, &value);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(RectTransform* rect, Canvas* canvas, Rect& value)
{
    quarnapi::InternalCall<"QuarnEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(QuarnEngine.RectTransform,"
                           "QuarnEngine.Canvas,QuarnEngine.Rect&)",
                           AdjustRectCall>()(rect, canvas, &value);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectAxis)
{
    builder.Name("QuarnEngine", "RectAxis").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectEdge)
{
    builder.Name("QuarnEngine", "RectEdge").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectTransform::DrivenPropertiesHandler)
{
    mr::DescribeDelegate(builder, "", "DrivenPropertiesHandler");
    builder.NestedIn<QuarnEngine::RectTransform>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectTransform)
{
    typedef QuarnEngine::RectTransform R;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine", "RectTransform").Base<Transform>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Statics<R::Statics>();
    builder.StaticField("drivenPropertyListeners", &R::Statics::drivenPropertyListeners);
    builder.Method("get_rect", &R::get_rect, kAccessor);
    builder.Method("get_anchorMin", &R::get_anchorMin, kAccessor).Method("set_anchorMin", &R::set_anchorMin, kAccessor);
    builder.Method("get_anchorMax", &R::get_anchorMax, kAccessor).Method("set_anchorMax", &R::set_anchorMax, kAccessor);
    builder.Method("get_anchoredPosition", &R::get_anchoredPosition, kAccessor)
        .Method("set_anchoredPosition", &R::set_anchoredPosition, kAccessor);
    builder.Method("get_sizeDelta", &R::get_sizeDelta, kAccessor).Method("set_sizeDelta", &R::set_sizeDelta, kAccessor);
    builder.Method("get_pivot", &R::get_pivot, kAccessor).Method("set_pivot", &R::set_pivot, kAccessor);
    builder.Method("set_minCornerOffset", &R::set_minCornerOffset, kAccessor);
    builder.Method("set_maxCornerOffset", &R::set_maxCornerOffset, kAccessor);
    builder.Method("FillLocalCornerPoints", &R::FillLocalCornerPoints, kPublic);
    builder.Method("FillWorldCornerPoints", &R::FillWorldCornerPoints, kPublic);
    builder.Method("PlaceAgainstParentEdge", &R::PlaceAgainstParentEdge, kPublic);
    builder.Method("SetSizeKeepingAnchors", &R::SetSizeKeepingAnchors, kPublic);
    builder.Method("GetParentRectSize", &R::GetParentRectSize, kPublic);
    builder.Method("add_drivenPropertyListeners", &R::add_drivenPropertyListeners, kAccessor);
    builder.Method("remove_drivenPropertyListeners", &R::remove_drivenPropertyListeners, kAccessor);
    builder.Method("SendReapplyDrivenProperties", &R::SendReapplyDrivenProperties, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_rect", &R::INTERNAL_get_rect, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_anchorMin", &R::INTERNAL_get_anchorMin, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_anchorMin", &R::INTERNAL_set_anchorMin, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_anchorMax", &R::INTERNAL_get_anchorMax, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_anchorMax", &R::INTERNAL_set_anchorMax, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_anchoredPosition", &R::INTERNAL_get_anchoredPosition, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_anchoredPosition", &R::INTERNAL_set_anchoredPosition, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_sizeDelta", &R::INTERNAL_get_sizeDelta, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_sizeDelta", &R::INTERNAL_set_sizeDelta, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_pivot", &R::INTERNAL_get_pivot, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_pivot", &R::INTERNAL_set_pivot, kInternal);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectTransformUtility)
{
    typedef QuarnEngine::RectTransformUtility U;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine", "RectTransformUtility")
        .Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("RectangleContainsScreenPoint", &U::RectangleContainsScreenPoint, kPublic);
    builder.Method("PixelAdjustPoint", &U::PixelAdjustPoint, kPublic);
    builder.Method("PixelAdjustRect", &U::PixelAdjustRect, kPublic);
    builder.Method("RayFromScreenPoint", &U::RayFromScreenPoint, kPublic);
    builder.Method("ScreenPointToWorldPointOnRectanglePlane", &U::ScreenPointToWorldPointOnRectanglePlane, kPublic);
    builder.Method("ScreenPointToLocalPointInRectangle", &U::ScreenPointToLocalPointInRectangle, kPublic);
    builder.Method("MirrorLayoutOnAxis", &U::MirrorLayoutOnAxis, kPublic);
    builder.Method("SwapLayoutAxes", &U::SwapLayoutAxes, kPublic);
    builder.Method("SwapComponents", &U::SwapComponents, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RectangleContainsScreenPoint", &U::INTERNAL_CALL_RectangleContainsScreenPoint,
                               kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_PixelAdjustPoint", &U::INTERNAL_CALL_PixelAdjustPoint, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_PixelAdjustRect", &U::INTERNAL_CALL_PixelAdjustRect, kInternal);
}

namespace quarnapi
{
void AddRectTransformClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::RectAxis>();
    assembly.Add<QuarnEngine::RectEdge>();
    assembly.Add<QuarnEngine::RectTransform::DrivenPropertiesHandler>();
    assembly.Add<QuarnEngine::RectTransformUtility>();
}
}
