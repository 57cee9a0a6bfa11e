// QuarnEngine.GUILayer, QuarnEngine.GUITexture and QuarnEngine.Light as
// scripts see them: thin wrappers of their internal calls with the value
// forms around the INTERNAL_ ones. GUILayer.HitTest gives the front-most GUI
// element of the layer's camera under a screen point (pixels; z not used).
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedText.h"

namespace QuarnEngine
{
struct GUILayer : Behaviour
{
    GUIElement* HitTest(const Vector3& screenPosition);

    // Internal call.
    static GUIElement* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};

struct GUITexture : GUIElement
{
    Color get_color();
    void set_color(Color value);

    // Internal calls.
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
    void set_texture(Texture* value);
};

struct Light : Behaviour
{
    Color get_color();
    void set_color(Color value);

    // Internal calls.
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUILayer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUITexture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Light);

namespace quarnapi
{
void AddGUILayerClasses(mr::AssemblyBuilder& assembly);
}
