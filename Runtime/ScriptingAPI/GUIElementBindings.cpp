/*
 * Lets managed scripts reach native GUI layers and textures: a binding resolves its receiver, then
 * forwards a single engine call.
 */
#include "Runtime/ScriptingAPI/GUIElementBindings.h"

#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Textures/Texture.h"

ManagedObject* GUILayerHitTest(ManagedObject* self, const Vector3f* screenPosition)
{
    GUILayer& layer = RequireNativeObject<GUILayer>(self);
    // Only x and y are passed on, so the z a script supplies has no effect.
    return ObjectResult(layer.HitTest(Vector3f(screenPosition->x, screenPosition->y, 0.0f)));
}

void GUITextureGetColor(ManagedObject* self, ColorRGBAf* out)
{
    *out = RequireNativeObject<GUITexture>(self).GetColor();
}

void GUITextureSetColor(ManagedObject* self, const ColorRGBAf* color)
{
    RequireNativeObject<GUITexture>(self).SetColor(*color);
}

void GUITextureSetTexture(ManagedObject* self, ManagedObject* texture)
{
    GUITexture& element = RequireNativeObject<GUITexture>(self);
    // The lookup is the optional kind, so a null texture reaches SetTexture instead of raising.
    element.SetTexture(OptionalNativeObject<Texture>(texture));
}
