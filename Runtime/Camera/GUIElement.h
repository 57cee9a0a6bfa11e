#pragma once

// GUIElement (class 133, abstract): a screen-space element of the legacy GUI
// on an ordinary game object (textures, text). Its Transform's world x and
// y are a viewport position (0 to 1 across the camera's pixel rect); its
// local z only orders the elements. While enabled on an active game object
// it is registered with the GUI element registry (GUILayer.h); each change
// reaches the registry's set when a camera's GUI layer next renders.
//
// It stores nothing of its own: it transfers as a Behaviour.
//
// Main thread only.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Serialize/SerializeMacros.h"

class GUIElement : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(GUIElement, Behaviour, CLASS_GUIElement)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode);
    ~GUIElement() override;

    // Queue an add or a remove of this element with the registry.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element into the camera rect given in pixels.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in pixels, y up, relative to the lower-left
    // corner of the camera rect.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    static void RegisterClass();
};

// Half-open point test: x <= px < x + width and y <= py < y + height.
inline bool GUIRectContainsPoint(const Rectf& rect, float px, float py)
{
    return px >= rect.x && px < rect.x + rect.width && py >= rect.y && py < rect.y + rect.height;
}
