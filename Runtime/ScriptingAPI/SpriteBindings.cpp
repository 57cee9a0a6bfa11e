/*
 * Carries script calls over to native sprites and sprite renderers and brings the results back in
 * script form. Apart from creation, a call first turns its managed object into a native reference,
 * which raises if there is none, then asks the native object or a Quarn helper. Structs travel
 * through pointers that the caller must supply, objects go back through ObjectResult and flags
 * through BoolResult. Helpers that can fail hand back a text, which is raised here as a managed
 * exception. No state is kept between calls.
 */
#include "Runtime/ScriptingAPI/SpriteBindings.h"

#include <cmath>
#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Raises instead of returning when the managed object is null or its native one is destroyed, so
// callers use the reference without a check.
Sprite& SpriteOf(ManagedObject* self)
{
    return RequireNativeObject<Sprite>(self);
}

SpriteRenderer& SpriteRendererOf(ManagedObject* self)
{
    return RequireNativeObject<SpriteRenderer>(self);
}

ScriptVector4 ToScript(const Vector4f& value)
{
    return ScriptVector4{value.x, value.y, value.z, value.w};
}

// False for NaN and for either infinity; an empty list counts as finite.
bool AllFinite(std::initializer_list<float> values)
{
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}
}  // namespace

// --- Sprite ---

ManagedObject* SpriteInternalCreate(ManagedObject* texture, ScriptRect* rect, ScriptVector2* pivot,
                                    float pixelsPerUnit, uint32_t extrude, int32_t meshType, ScriptVector4* border)
{
    // Settled before the numbers are looked at: without a texture the result is null even if the
    // rectangle holds NaN, and nothing is raised.
    Texture2D* source = OptionalNativeObject<Texture2D>(texture);
    if (source == nullptr)
        return nullptr;
    // NaN passes every float comparison below: refuse what no sprite can
    // be made of before the size check.
    if (!AllFinite({rect->x, rect->y, rect->width, rect->height, pivot->x, pivot->y}) ||
        !(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit))
    {
        RaiseArgumentException("Could not create sprite: the rectangle and pivot must be finite and pixels per unit "
                               "above 0 (%f, %f, %f, %f), pivot (%f, %f), %f pixels per unit.",
                               rect->x, rect->y, rect->width, rect->height, pivot->x, pivot->y, pixelsPerUnit);
    }
    const Rectf area{rect->x, rect->y, rect->width, rect->height};
    const Vector4f edges(border->x, border->y, border->z, border->w);
    std::string error;
    // Only the lowest bit of the mesh type counts, so 2 is taken as 0 and 3 as 1, and the cast
    // never sees another value.
    Sprite* sprite = Quarn::CreateSpriteFromScript(source, area, Vector2f(pivot->x, pivot->y), pixelsPerUnit, extrude,
                                                   static_cast<Quarn::SpriteMeshType>(meshType & 1), edges, &error);
    // The text is looked at before the pointer: a failure with a reason raises, one without gives
    // null. It is passed as an argument to "%s", so a percent sign in it is not read as a format.
    if (!error.empty())
        RaiseArgumentException("%s", error.c_str());
    if (sprite == nullptr)
        return nullptr;
    if (!sprite->IsValid())
    {
        // A sprite its own checks refuse draws nothing: none is handed out.
        DeleteObject(sprite);
        return nullptr;
    }
    return ObjectResult(sprite);
}

void SpriteGetBounds(ManagedObject* self, ScriptBounds* value)
{
    // The two false arguments ask for the bounds without a flip; a renderer's flip plays no part,
    // since only the sprite is known here.
    const AABB bounds = SpriteOf(self).GetBounds(Vector2f(0.0f, 0.0f), false, false);
    *value = ScriptBounds{{bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z},
                          {bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z}};
}

void SpriteGetRect(ManagedObject* self, ScriptRect* value)
{
    const Rectf& rect = SpriteOf(self).GetRect();
    *value = ScriptRect{rect.x, rect.y, rect.width, rect.height};
}

float SpriteGetPixelsPerUnit(ManagedObject* self)
{
    return SpriteOf(self).GetPixelsToUnits();
}

ManagedObject* SpriteGetTexture(ManagedObject* self)
{
    // The render data refers to its texture through a PPtr, so it is resolved anew on each call.
    return ObjectResult(SpriteOf(self).GetRenderData().texture.Dereference());
}

ManagedObject* SpriteGetAssociatedAlphaSplitTexture(ManagedObject* self)
{
    return ObjectResult(SpriteOf(self).GetRenderData().alphaTexture.Dereference());
}

void SpriteGetTextureRect(ManagedObject* self, ScriptRect* value)
{
    Rectf rect{0, 0, 0, 0};
    const char* error = nullptr;
    // The text is set by the helper when it returns false, so it is read only in that case.
    if (!Quarn::GetSpriteTextureRectForScript(SpriteOf(self), rect, &error))
        RaiseQuarnException("%s", error);
    *value = ScriptRect{rect.x, rect.y, rect.width, rect.height};
}

Bool SpriteGetPacked(ManagedObject* self)
{
    return BoolResult(SpriteOf(self).IsPacked());
}

int32_t SpriteGetPackingMode(ManagedObject* self)
{
    // Read as unsigned, as the helper wants it, and cast on return because the script side takes a
    // signed integer.
    uint32_t mode = 0;
    const char* error = nullptr;
    if (!Quarn::GetSpritePackingModeForScript(SpriteOf(self), mode, &error))
        RaiseQuarnException("%s", error);
    return static_cast<int32_t>(mode);
}

int32_t SpriteGetPackingRotation(ManagedObject* self)
{
    uint32_t rotation = 0;
    const char* error = nullptr;
    if (!Quarn::GetSpritePackingRotationForScript(SpriteOf(self), rotation, &error))
        RaiseQuarnException("%s", error);
    return static_cast<int32_t>(rotation);
}

void SpriteGetBorder(ManagedObject* self, ScriptVector4* value)
{
    *value = ToScript(SpriteOf(self).GetBorder());
}

// --- SpriteRenderer ---

ManagedObject* SpriteRendererGetSprite(ManagedObject* self)
{
    // The renderer stores an instance ID and not a pointer, so the sprite is looked up again at
    // every call.
    return ObjectResult(PPtr<Sprite>::FromInstanceID(SpriteRendererOf(self).GetSpriteID()).Dereference());
}

void SpriteRendererSetSprite(ManagedObject* self, ManagedObject* sprite)
{
    SpriteRenderer& renderer = SpriteRendererOf(self);
    // A null sprite is a valid argument here and clears the renderer's sprite by storing
    // kInstanceIDNone. The receiver is resolved first, so a missing renderer raises whatever the
    // sprite is.
    const Sprite* chosen = OptionalNativeObject<Sprite>(sprite);
    renderer.SetSprite(chosen != nullptr ? chosen->GetInstanceID() : kInstanceIDNone);
}

void SpriteRendererGetColor(ManagedObject* self, ScriptColor* value)
{
    const ColorRGBAf& color = SpriteRendererOf(self).GetColor();
    *value = ScriptColor{color.r, color.g, color.b, color.a};
}

void SpriteRendererSetColor(ManagedObject* self, ScriptColor* value)
{
    // The four floats are passed on as they are: a red of 1.5 is not clamped to 1 here.
    SpriteRendererOf(self).SetColor(ColorRGBAf(value->r, value->g, value->b, value->a));
}

Bool SpriteRendererGetFlipX(ManagedObject* self)
{
    return BoolResult(SpriteRendererOf(self).GetFlipX());
}

void SpriteRendererSetFlipX(ManagedObject* self, Bool value)
{
    SpriteRendererOf(self).SetFlipX(BoolArgument(value));
}

// --- Sprites.DataUtility ---

void DataUtilityGetInnerUV(ManagedObject* sprite, ScriptVector4* value)
{
    *value = ToScript(SpriteOf(sprite).GetInnerUV());
}

// The sprite is a plain argument in this group, not a receiver, yet it goes through SpriteOf all
// the same: null raises rather than giving zeros.
void DataUtilityGetOuterUV(ManagedObject* sprite, ScriptVector4* value)
{
    *value = ToScript(SpriteOf(sprite).GetOuterUV());
}

void DataUtilityGetPadding(ManagedObject* sprite, ScriptVector4* value)
{
    *value = ToScript(SpriteOf(sprite).GetPadding());
}

void DataUtilityGetMinSize(ManagedObject* sprite, ScriptVector2* value)
{
    const Vector2f size = SpriteOf(sprite).GetMinSize();
    *value = ScriptVector2{size.x, size.y};
}
