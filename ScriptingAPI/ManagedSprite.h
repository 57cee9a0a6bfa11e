// QuarnEngine.Sprite, QuarnEngine.SpriteRenderer and
// QuarnEngine.Sprites.DataUtility as scripts see them. Sprite.Create makes a
// sprite from a texture at run time: 100 pixels per unit, no extrusion, the
// tight mesh type where the sprite is large enough, no border, unless the
// longer form says otherwise. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace QuarnEngine
{
struct Sprite : Object
{
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot);
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit);
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                          int32_t meshType, Vector4 border);
    Bounds get_bounds();
    Rect get_rect();
    Rect get_textureRect();
    Vector4 get_border();

    // Internal calls.
    static Sprite* INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                        uint32_t extrude, int32_t meshType, Vector4& border);
    void INTERNAL_get_bounds(Bounds& value);
    void INTERNAL_get_rect(Rect& value);
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Texture2D* get_associatedAlphaSplitTexture();
    void INTERNAL_get_textureRect(Rect& value);
    Bool get_packed();
    int32_t get_packingMode();
    int32_t get_packingRotation();
    void INTERNAL_get_border(Vector4& value);
};

struct SpriteRenderer : Renderer
{
    Sprite* get_sprite();
    void set_sprite(Sprite* value);
    Color get_color();
    void set_color(Color value);

    // Internal calls.
    Sprite* GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Sprite* sprite);
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
    Bool get_flipX();
    void set_flipX(Bool value);
};

namespace Sprites
{
struct DataUtility : ManagedObject
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);

    // Internal calls.
    static void INTERNAL_CALL_GetInnerUV(Sprite* sprite, Vector4& value);
    static void INTERNAL_CALL_GetOuterUV(Sprite* sprite, Vector4& value);
    static void INTERNAL_CALL_GetPadding(Sprite* sprite, Vector4& value);
    static void Internal_GetMinSize(Sprite* sprite, Vector2& value);
};
}  // namespace Sprites
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Sprite);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SpriteRenderer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Sprites::DataUtility);

namespace quarnapi
{
void AddSpriteClasses(mr::AssemblyBuilder& assembly);
}
