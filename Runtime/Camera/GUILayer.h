#pragma once

// GUILayer (class 92): put on a camera's game object, it draws the
// registered GUI elements after the camera's other rendering and answers
// hit tests against them. It is never entered in an update list; whether it
// draws is decided by its enabled flag when the camera renders
// (RenderCameraGUILayer).
//
// The GUI element registry is one per process, made by the class start-up
// and deleted by its clean-up. Element registrations (GUIElement's
// AddToManager / RemoveFromManager) wait in a pending list in arrival order;
// a GUI render applies them to the ordered set before drawing. The hit test
// reads the set as it stands, so a change is seen by hit tests only after
// the next GUI render.
//
// Main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(GUILayer, Behaviour, CLASS_GUILayer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode);
    ~GUILayer() override;

    // A GUI layer joins no manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the pending registrations, then draws every registered element
    // on a layer of the camera's culling mask, ascending by local z, with
    // sRGB output off (restored afterwards). With no registered element the
    // device is not touched. Nothing without a Camera on the game object.
    void RenderGUILayer();
    // The front-most element under the screen point (pixels; x and y used),
    // or null: outside the camera's pixel rect, elements on layer 2 and
    // elements not in the culling mask never hit; the larger world z wins,
    // then the lower instance ID.
    GUIElement* HitTest(const Vector3f& screenPosition);

    static void RegisterClass();
    // Make and delete the element registry.
    static void InitializeClass();
    static void CleanupClass();
};

// The GUI pass of a camera's render sequence: draws the camera's GUILayer
// when its game object has one (exact class) that is enabled.
void RenderCameraGUILayer(Camera& camera);

// The registry of GUI elements (instance IDs).
namespace GUIElementRegistry
{
// Whether the registry exists (between the GUILayer class start-up and
// clean-up). Registrations made while it does not are dropped.
bool Exists();
void QueueAdd(InstanceID element);
void QueueRemove(InstanceID element);
// Applies the queued adds and removes in arrival order, then empties the
// queue (its capacity stays).
void ApplyPendingChanges();
// The registered instance IDs in ascending order, as of the last apply.
void GetElements(dynamic_array<InstanceID>& outElements);
size_t GetPendingCount();
// The live element of an instance ID (loaded when needed); null for 0 or
// when nothing is found.
GUIElement* ResolveElement(InstanceID element);
}  // namespace GUIElementRegistry
