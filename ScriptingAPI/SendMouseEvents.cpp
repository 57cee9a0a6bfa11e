/*
 * Turns the mouse position and button 0 into press, click, release, drag, enter, hover and leave
 * messages on game objects. SendMouseEventsDoSend gathers the current hits by passing eligible
 * cameras to HitTestCamera, and SendEventsOfKind then compares them with the pressed and last hits
 * to choose the messages. Those two arrays live in the class statics and carry state from one
 * dispatch to the next. SendMouseEventsSetMouseMoved must be called before a dispatch to make it
 * skip the cameras, and the flag it sets lasts for that dispatch only.
 */
#include "ScriptingAPI/SendMouseEvents.h"

#include <cmath>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Mathf.h"

using namespace QuarnEngine;

namespace
{
typedef SendMouseEventsHitInfo HitInfo;
typedef ManagedArrayOf<HitInfo> HitArray;

// The hit kinds, each an index into the three hit arrays.
enum MouseHitKind
{
    kMouseHitGUIElement = 0,
    kMouseHitPhysics3D = 1,
    kMouseHitPhysics2D = 2,
    kMouseHitKindCount = 3,
};

// Clear flags of a camera that clears colour: skybox and solid colour.
const int32_t kClearSkybox = 1;
const int32_t kClearSolidColor = 2;

// Runs as the class's static constructor and reaches the statics through the class's raw data, not
// through MouseStatics. The camera buffer stays null until the first dispatch sizes it.
void InitSendMouseEventsStatics()
{
    SendMouseEventsStatics& statics =
        *static_cast<SendMouseEventsStatics*>(mr::ClassOf<SendMouseEvents>()->staticData);
    statics.mouseUsedByGui = Bool::From(false);
    statics.lastHits = static_cast<HitArray*>(mr::ArrayNew(mr::ClassOf<HitInfo>(), kMouseHitKindCount));
    statics.pressedHits = static_cast<HitArray*>(mr::ArrayNew(mr::ClassOf<HitInfo>(), kMouseHitKindCount));
    statics.currentHits = static_cast<HitArray*>(mr::ArrayNew(mr::ClassOf<HitInfo>(), kMouseHitKindCount));
    statics.cameraBuffer = nullptr;
    statics.pressMessage = mr::StringFromUtf8("OnMousePress");
    statics.clickMessage = mr::StringFromUtf8("OnMouseClick");
    statics.releaseMessage = mr::StringFromUtf8("OnMouseRelease");
    statics.dragMessage = mr::StringFromUtf8("OnMouseDrag");
    statics.enterMessage = mr::StringFromUtf8("OnMouseEnter");
    statics.hoverMessage = mr::StringFromUtf8("OnMouseHover");
    statics.leaveMessage = mr::StringFromUtf8("OnMouseLeave");
}

SendMouseEventsStatics& MouseStatics()
{
    return mr::StaticsOf<SendMouseEvents, SendMouseEventsStatics>();
}

// Empty hits pass null here, so null has to count as not alive, just like a destroyed object.
bool IsLiveMouseObject(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Both the target and the camera are alive.
bool IsValidHit(const HitInfo& hit)
{
    return IsLiveMouseObject(hit.target) && IsLiveMouseObject(hit.camera);
}

// The camera counts too: the same object seen through another camera is a new hit and gets leave
// and enter. Two empty hits are the same, so callers check validity separately.
bool AreSameHits(const HitInfo& a, const HitInfo& b)
{
    return Object::CompareEngineObjects(a.target, b.target).IsTrue() &&
           Object::CompareEngineObjects(a.camera, b.camera).IsTrue();
}

// A target destroyed by an earlier message of the same dispatch is sent
// nothing more.
void SendToHit(const HitInfo& hit, ManagedString* message)
{
    if (IsLiveMouseObject(hit.target))
        hit.target->SendMessage(message, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendEventsOfKind(SendMouseEventsStatics& statics, int32_t kind, const HitInfo& hit)
{
    HitArray& pressed = *statics.pressedHits;
    HitArray& last = *statics.lastHits;
    if (Input::GetMouseButtonDown(0).IsTrue())
    {
        if (IsValidHit(hit))
        {
            // Remembered until the button is up, so drag and release go to this object even after
            // the pointer has left it.
            pressed[kind] = hit;
            SendToHit(pressed[kind], statics.pressMessage);
        }
    }
    else if (!Input::GetMouseButton(0).IsTrue())
    {
        if (IsValidHit(pressed[kind]))
        {
            const HitInfo pressedHit = pressed[kind];
            // Click needs the pointer to be still on the pressed object and is sent before
            // release. Release is sent either way.
            if (AreSameHits(hit, pressedHit))
                SendToHit(pressedHit, statics.clickMessage);
            SendToHit(pressedHit, statics.releaseMessage);
            // Emptied so that release is sent once and not again on each later call with the
            // button up.
            pressed[kind] = HitInfo{nullptr, nullptr};
        }
    }
    else if (IsValidHit(pressed[kind]))
    {
        SendToHit(pressed[kind], statics.dragMessage);
    }

    // Runs whatever the button did above. Validity is checked again because a handler may just
    // have destroyed the target.
    if (AreSameHits(hit, last[kind]))
    {
        if (IsValidHit(hit))
            SendToHit(hit, statics.hoverMessage);
    }
    else
    {
        // Leave goes to the old object before enter reaches the new one, and the new one gets its
        // first hover in the same dispatch.
        if (IsValidHit(last[kind]))
            SendToHit(last[kind], statics.leaveMessage);
        if (IsValidHit(hit))
        {
            SendToHit(hit, statics.enterMessage);
            SendToHit(hit, statics.hoverMessage);
        }
    }
    last[kind] = hit;
}

// The camera's hits of this frame into the current hits.
void HitTestCamera(Camera& camera, const Vector3& mouse, HitArray& current)
{
    // A layer that finds nothing clears the hit of an earlier camera, while a camera without a
    // layer leaves it standing.
    if (GUILayer* layer = camera.GetComponent<GUILayer>(); IsLiveMouseObject(layer))
    {
        GUIElement* element = layer->HitTest(mouse);
        current[kMouseHitGUIElement] =
            IsLiveMouseObject(element) ? HitInfo{element->get_gameObject(), &camera} : HitInfo{nullptr, nullptr};
    }
    if (camera.get_eventMask() == 0)
        return;

    const Ray ray = camera.ScreenPointToRay(mouse);
    const float dz = ray.m_Direction.z;
    // Stretches the ray so that its depth covers the clip range. With planes at 0 and 1000 and dz
    // at -0.5 the length is 2000. A dz near zero gives infinity in place of a division.
    const float distance = Mathf::NearlyEqual(0.0f, dz).IsTrue()
                               ? Mathf::Infinity
                               : std::fabs((camera.get_farClipPlane() - camera.get_nearClipPlane()) / dz);
    const int32_t mask = camera.get_cullingMask() & camera.get_eventMask();
    const int32_t clearFlags = camera.get_clearFlags();
    // A camera that clears colour paints over earlier cameras, so its miss removes their hits.
    // Otherwise the earlier picture shows through and the hits stay.
    const bool clearsColor = clearFlags == kClearSkybox || clearFlags == kClearSolidColor;

    GameObject* hit3D = camera.RaycastTry(ray, distance, mask);
    if (IsLiveMouseObject(hit3D))
        current[kMouseHitPhysics3D] = HitInfo{hit3D, &camera};
    else if (clearsColor)
        current[kMouseHitPhysics3D] = HitInfo{nullptr, nullptr};

    GameObject* hit2D = camera.RaycastTry2D(ray, distance, mask);
    if (IsLiveMouseObject(hit2D))
        current[kMouseHitPhysics2D] = HitInfo{hit2D, &camera};
    else if (clearsColor)
        current[kMouseHitPhysics2D] = HitInfo{nullptr, nullptr};
}
}  // namespace

namespace quarnapi
{
void SendMouseEventsDoSend(int32_t skipRTCameras)
{
    SendMouseEventsStatics& statics = MouseStatics();
    const Vector3 mouse = Input::GetMousePosition();

    const int32_t cameraCount = Camera::get_allCamerasCount();
    // The buffer is reused until the number of cameras changes.
    if (statics.cameraBuffer == nullptr || statics.cameraBuffer->length != cameraCount)
        statics.cameraBuffer =
            static_cast<ManagedArrayOf<Camera*>*>(mr::ArrayNew(mr::ClassOf<Camera>(), cameraCount));
    Camera::GetAllCameras(statics.cameraBuffer);

    HitArray& current = *statics.currentHits;
    for (int32_t kind = 0; kind < kMouseHitKindCount; ++kind)
        current[kind] = HitInfo{nullptr, nullptr};

    // When the GUI has the mouse the hits stay empty: the last object gets leave, and a pressed
    // one gets release without click.
    if (!statics.mouseUsedByGui.IsTrue())
    {
        ManagedArrayOf<Camera*>& cameras = *statics.cameraBuffer;
        // Later cameras overwrite earlier hits, so the last one to hit in buffer order wins.
        for (int32_t i = 0; i < cameras.length; ++i)
        {
            Camera* camera = cameras.Get(i);
            if (!IsLiveMouseObject(camera))
                continue;
            if (skipRTCameras != 0 && IsLiveMouseObject(camera->get_targetTexture()))
                continue;
            const Rect rect = camera->get_pixelRect();
            // The far edges are excluded: with a left edge of 0 and a width of 100, x of 99 is
            // inside and 100 is not, so adjoining views do not share a pixel.
            if (!(mouse.x >= rect.m_XMin && mouse.x < rect.m_XMin + rect.m_Width && mouse.y >= rect.m_YMin &&
                  mouse.y < rect.m_YMin + rect.m_Height))
                continue;
            HitTestCamera(*camera, mouse, current);
        }
    }

    for (int32_t kind = 0; kind < kMouseHitKindCount; ++kind)
        SendEventsOfKind(statics, kind, current[kind]);
    statics.mouseUsedByGui = Bool::From(false);
}

void SendMouseEventsSetMouseMoved()
{
    MouseStatics().mouseUsedByGui = Bool::From(true);
}

void DescribeSendMouseEvents(mr::ClassBuilderOf<SendMouseEvents>& builder)
{
    typedef SendMouseEventsStatics S;
    builder.Statics<S>();
    // The names given to the runtime differ from the C++ members in places, such as m_MouseDownHit
    // for pressedHits.
    builder.StaticField("mouseUsedByGui", &S::mouseUsedByGui);
    builder.StaticField("m_LastHit", &S::lastHits);
    builder.StaticField("m_MouseDownHit", &S::pressedHits);
    builder.StaticField("m_CurrentHit", &S::currentHits);
    builder.StaticField("m_Cameras", &S::cameraBuffer);
    builder.StaticField("PressMessage", &S::pressMessage);
    builder.StaticField("ClickMessage", &S::clickMessage);
    builder.StaticField("ReleaseMessage", &S::releaseMessage);
    builder.StaticField("DragMessage", &S::dragMessage);
    builder.StaticField("EnterMessage", &S::enterMessage);
    builder.StaticField("HoverMessage", &S::hoverMessage);
    builder.StaticField("LeaveMessage", &S::leaveMessage);
    builder.StaticConstructor(&InitSendMouseEventsStatics);
    builder.Method("SetMouseMoved", &SendMouseEventsSetMouseMoved, kMethodAttrPrivate);
    builder.Method("DoSendMouseEvents", &SendMouseEventsDoSend, kMethodAttrPrivate);
}

void AddSendMouseEventsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SendMouseEventsHitInfo>();
}
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SendMouseEventsHitInfo)
{
    typedef SendMouseEventsHitInfo H;
    // The namespace is empty because a nested type takes its place from the enclosing class.
    builder.Name("", "HitInfo").Attributes(kTypeAttrSealed);
    builder.NestedIn<SendMouseEvents>();
    builder.Field("target", &H::target).Field("camera", &H::camera);
}
