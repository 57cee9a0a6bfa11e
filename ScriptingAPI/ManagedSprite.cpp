/*
 * Sprites, their renderer and the sprite UV helpers are bound to the engine's native functions
 * here. Scalars and object references are returned directly by an internal call, while structs
 * such as Rect, Bounds, Vector4 and Color travel by address, with a public member that turns the
 * address form back into a plain value. The shorter Sprite::Create forms fill in defaults and pass
 * on to the longest one, which makes the native call. The type definitions near the end describe
 * the three classes to the managed runtime, and AddSpriteClasses adds them to an assembly.
 */
#include "ScriptingAPI/ManagedSprite.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// Sprite.Create's defaults.
const float kDefaultPixelsPerUnit = 100.0f;
// Held as an int32_t, the form in which the mesh type is passed throughout, although the native
// signature names it QuarnEngine.SpriteMeshType.
const int32_t kDefaultMeshType = 1;

// Structs are pointers here although the members take references, so the calling members write
// &rect, &pivot and &border.
typedef Sprite* CreateSpriteCall(Texture2D* texture, Rect* rect, Vector2* pivot, float pixelsPerUnit,
                                 uint32_t extrude, int32_t meshType, Vector4* border);
typedef void SpriteBoundsCall(Sprite* self, Bounds* value);
typedef void SpriteRectCall(Sprite* self, Rect* value);
typedef void SpriteVector4Call(Sprite* self, Vector4* value);
typedef float SpriteFloatCall(Sprite* self);
typedef Texture2D* SpriteTextureCall(Sprite* self);
typedef Bool SpriteBoolCall(Sprite* self);
typedef int32_t SpriteIntCall(Sprite* self);
typedef Sprite* GetSpriteCall(SpriteRenderer* self);
typedef void SetSpriteCall(SpriteRenderer* self, Sprite* sprite);
// Serves both the getter and the setter: each passes the address of a Color, and the function
// called decides whether it is read or written.
typedef void RendererColorCall(SpriteRenderer* self, Color* value);
typedef Bool GetFlipCall(SpriteRenderer* self);
typedef void SetFlipCall(SpriteRenderer* self, Bool value);
// DataUtility's methods are static, so the sprite is an ordinary first argument rather than the
// object the call is made on.
typedef void UtilityVector4Call(Sprite* sprite, Vector4* value);
typedef void UtilityVector2Call(Sprite* sprite, Vector2* value);
}  // namespace

// --- Sprite ---

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot)
{
    // Start of a chain: three arguments go to the four-argument form, then to the seven-argument
    // one, then to the internal call. A changed default therefore has to be changed in one place
    // only.
    return Create(texture, rect, pivot, kDefaultPixelsPerUnit);
}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
{
    // Create(texture, rect, pivot) arrives here with 100 pixels per unit and leaves with extrude
    // 0, mesh type 1 and a border of four zeros.
    return Create(texture, rect, pivot, pixelsPerUnit, 0, kDefaultMeshType, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                       int32_t meshType, Vector4 border)
{
    // rect, pivot and border are this method's own by-value copies. That lets them bind to the
    // non-const references below, and a write through those references cannot reach the caller's
    // values.
    return INTERNAL_CALL_Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border);
}

Bounds Sprite::get_bounds()
{
    // The internal getter has no return value and fills a Bounds by reference; the helper supplies
    // that Bounds and returns it. The other struct getters work in the same way.
    return quarnapi::GetThroughAddress(this, &Sprite::INTERNAL_get_bounds);
}

Rect Sprite::get_rect()
{
    return quarnapi::GetThroughAddress(this, &Sprite::INTERNAL_get_rect);
}

Rect Sprite::get_textureRect()
{
    return quarnapi::GetThroughAddress(this, &Sprite::INTERNAL_get_textureRect);
}

Vector4 Sprite::get_border()
{
    return quarnapi::GetThroughAddress(this, &Sprite::INTERNAL_get_border);
}

Sprite* Sprite::INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                     uint32_t extrude, int32_t meshType, Vector4& border)
{
    // The key marks by-reference structs with an ampersand and leaves the texture, a class
    // reference, without one. Its parameter order has to stay in step with CreateSpriteCall and
    // with the arguments passed.
    return quarnapi::InternalCall<"QuarnEngine.Sprite::INTERNAL_CALL_Create(QuarnEngine.Texture2D,QuarnEngine.Rect&,"
                                  "QuarnEngine.Vector2&,System.Single,System.UInt32,QuarnEngine.SpriteMeshType,"
                                  "QuarnEngine.Vector4&)",
                                  CreateSpriteCall>()(texture, &rect, &pivot, pixelsPerUnit, extrude, meshType, &border);
}

void Sprite::INTERNAL_get_bounds(Bounds& value)
{
    // Taking the address turns the C++ reference into the pointer that SpriteBoundsCall expects;
    // no copy is made, so the native result lands in the caller's variable.
    quarnapi::InternalCall<"QuarnEngine.Sprite::INTERNAL_get_bounds(QuarnEngine.Bounds&)", SpriteBoundsCall>()(this, &value);
}

void Sprite::INTERNAL_get_rect(Rect& value)
{
    quarnapi::InternalCall<"QuarnEngine.Sprite::INTERNAL_get_rect(QuarnEngine.Rect&)", SpriteRectCall>()(this, &value);
}

float Sprite::get_pixelsPerUnit()
{
    // A float fits in a plain return value, so this accessor is itself the internal call and needs
    // no INTERNAL_ partner.
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_pixelsPerUnit()", SpriteFloatCall>()(this);
}

Texture2D* Sprite::get_texture()
{
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_texture()", SpriteTextureCall>()(this);
}

Texture2D* Sprite::get_associatedAlphaSplitTexture()
{
    // Has the same function type as get_texture; only the name in the key selects the other
    // texture.
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_associatedAlphaSplitTexture()", SpriteTextureCall>()(this);
}

void Sprite::INTERNAL_get_textureRect(Rect& value)
{
    quarnapi::InternalCall<"QuarnEngine.Sprite::INTERNAL_get_textureRect(QuarnEngine.Rect&)", SpriteRectCall>()(this,
                                                                                                                 &value);
}

Bool Sprite::get_packed()
{
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_packed()", SpriteBoolCall>()(this);
}

int32_t Sprite::get_packingMode()
{
    // The mode is handed on as a raw integer, as is the rotation in get_packingRotation; neither
    // is checked or translated here.
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_packingMode()", SpriteIntCall>()(this);
}

int32_t Sprite::get_packingRotation()
{
    return quarnapi::InternalCall<"QuarnEngine.Sprite::get_packingRotation()", SpriteIntCall>()(this);
}

void Sprite::INTERNAL_get_border(Vector4& value)
{
    quarnapi::InternalCall<"QuarnEngine.Sprite::INTERNAL_get_border(QuarnEngine.Vector4&)", SpriteVector4Call>()(this,
                                                                                                                 &value);
}

// --- SpriteRenderer ---

Sprite* SpriteRenderer::get_sprite()
{
    // The property and its internal call have different names, so the accessor forwards by hand.
    // Object references need no address helper.
    return GetSprite_INTERNAL();
}

void SpriteRenderer::set_sprite(Sprite* value)
{
    SetSprite_INTERNAL(value);
}

Color SpriteRenderer::get_color()
{
    return quarnapi::GetThroughAddress(this, &SpriteRenderer::INTERNAL_get_color);
}

void SpriteRenderer::set_color(Color value)
{
    // INTERNAL_set_color wants a non-const Color&, so the value is sent through a copy, the
    // counterpart of GetThroughAddress in the getter.
    quarnapi::SetThroughCopy(this, &SpriteRenderer::INTERNAL_set_color, value);
}

Sprite* SpriteRenderer::GetSprite_INTERNAL()
{
    return quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::GetSprite_INTERNAL()", GetSpriteCall>()(this);
}

void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    // The parameter is written without an ampersand in the key because a Sprite is already a
    // reference. A null sprite is passed on as it is.
    quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::SetSprite_INTERNAL(QuarnEngine.Sprite)", SetSpriteCall>()(this,
                                                                                                                 sprite);
}

void SpriteRenderer::INTERNAL_get_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::INTERNAL_get_color(QuarnEngine.Color&)", RendererColorCall>()(
        this, &value);
}

void SpriteRenderer::INTERNAL_set_color(Color& value)
{
    // Differs from INTERNAL_get_color only in the key; here the Color behind the address is the
    // input.
    quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::INTERNAL_set_color(QuarnEngine.Color&)", RendererColorCall>()(
        this, &value);
}

Bool SpriteRenderer::get_flipX()
{
    return quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::get_flipX()", GetFlipCall>()(this);
}

void SpriteRenderer::set_flipX(Bool value)
{
    // The flag stays a Bool, the managed System.Boolean, all the way through and is never turned
    // into a C++ bool.
    quarnapi::InternalCall<"QuarnEngine.SpriteRenderer::set_flipX(System.Boolean)", SetFlipCall>()(this, value);
}

// --- Sprites.DataUtility ---

namespace QuarnEngine::Sprites
{
Vector4 DataUtility::GetInnerUV(Sprite* sprite)
{
    // The helper takes the static function and its inputs and returns what the function wrote to
    // its last parameter. The result type thus follows that parameter: Vector4 here, Vector2 for
    // GetMinSize.
    return quarnapi::CallForResult(&DataUtility::INTERNAL_CALL_GetInnerUV, sprite);
}

Vector4 DataUtility::GetOuterUV(Sprite* sprite)
{
    return quarnapi::CallForResult(&DataUtility::INTERNAL_CALL_GetOuterUV, sprite);
}

Vector4 DataUtility::GetPadding(Sprite* sprite)
{
    return quarnapi::CallForResult(&DataUtility::INTERNAL_CALL_GetPadding, sprite);
}

Vector2 DataUtility::GetMinSize(Sprite* sprite)
{
    return quarnapi::CallForResult(&DataUtility::Internal_GetMinSize, sprite);
}

void DataUtility::INTERNAL_CALL_GetInnerUV(Sprite* sprite, Vector4& value)
{
    // The sprite is not tested for null on this side; it goes to the native function as given. The
    // same holds for the three calls that follow.
    quarnapi::InternalCall<"QuarnEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(QuarnEngine.Sprite,"
                           "QuarnEngine.Vector4&)",
                           UtilityVector4Call>()(sprite, &value);
}

void DataUtility::INTERNAL_CALL_GetOuterUV(Sprite* sprite, Vector4& value)
{
    quarnapi::InternalCall<"QuarnEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(QuarnEngine.Sprite,"
                           "QuarnEngine.Vector4&)",
                           UtilityVector4Call>()(sprite, &value);
}

void DataUtility::INTERNAL_CALL_GetPadding(Sprite* sprite, Vector4& value)
{
    quarnapi::InternalCall<"QuarnEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(QuarnEngine.Sprite,"
                           "QuarnEngine.Vector4&)",
                           UtilityVector4Call>()(sprite, &value);
}

void DataUtility::Internal_GetMinSize(Sprite* sprite, Vector2& value)
{
    // This name has no CALL part, unlike its three neighbours. It is part of the lookup key, so it
    // cannot be renamed to match them.
    quarnapi::InternalCall<"QuarnEngine.Sprites.DataUtility::Internal_GetMinSize(QuarnEngine.Sprite,"
                           "QuarnEngine.Vector2&)",
                           UtilityVector2Call>()(sprite, &value);
}
}  // namespace QuarnEngine::Sprites

// Registers Sprite's public methods and accessors together with the internal calls beneath them.
// The name builder comes from the surrounding macro, and QUARN_INTERNAL_CALL_METHOD relies on it
// as well. A new member needs a line here to become part of the described class.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Sprite)
{
    typedef QuarnEngine::Sprite S;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Sprite").Base<Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Each cast selects one of the three overloads by its exact parameter list, so a changed
    // signature has to be repeated here.
    builder.Method("Create", static_cast<S* (*)(Texture2D*, Rect, Vector2)>(&S::Create), kPublic);
    builder.Method("Create", static_cast<S* (*)(Texture2D*, Rect, Vector2, float)>(&S::Create), kPublic);
    builder.Method("Create", static_cast<S* (*)(Texture2D*, Rect, Vector2, float, uint32_t, int32_t, Vector4)>(&S::Create),
                   kPublic);
    builder.Method("get_bounds", &S::get_bounds, kAccessor).Method("get_rect", &S::get_rect, kAccessor);
    builder.Method("get_textureRect", &S::get_textureRect, kAccessor).Method("get_border", &S::get_border, kAccessor);
    // Address-passing forms are private, so scripts use Create and the plain accessors; internal
    // calls that return their value directly, such as get_pixelsPerUnit, are public accessors
    // themselves.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Create", &S::INTERNAL_CALL_Create, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_bounds", &S::INTERNAL_get_bounds, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_rect", &S::INTERNAL_get_rect, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_pixelsPerUnit", &S::get_pixelsPerUnit, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_texture", &S::get_texture, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_associatedAlphaSplitTexture", &S::get_associatedAlphaSplitTexture, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_textureRect", &S::INTERNAL_get_textureRect, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_packed", &S::get_packed, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_packingMode", &S::get_packingMode, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_packingRotation", &S::get_packingRotation, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_border", &S::INTERNAL_get_border, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::SpriteRenderer)
{
    typedef QuarnEngine::SpriteRenderer R;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    // Renderer is the managed base, matching the C++ declaration; the two have to name the same
    // parent.
    builder.Name("QuarnEngine", "SpriteRenderer").Base<Renderer>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_sprite", &R::get_sprite, kAccessor).Method("set_sprite", &R::set_sprite, kAccessor);
    builder.Method("get_color", &R::get_color, kAccessor).Method("set_color", &R::set_color, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("GetSprite_INTERNAL", &R::GetSprite_INTERNAL, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetSprite_INTERNAL", &R::SetSprite_INTERNAL, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_color", &R::INTERNAL_get_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &R::INTERNAL_set_color, kMethodAttrPrivate);
    // No wrapper exists for flipX, so its internal calls are the public property.
    QUARN_INTERNAL_CALL_METHOD("get_flipX", &R::get_flipX, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_flipX", &R::set_flipX, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Sprites::DataUtility)
{
    typedef QuarnEngine::Sprites::DataUtility U;
    const uint32_t kPublic = kMethodAttrPublic;
    // Sealed and abstract together are how .NET metadata expresses a static class: it can be
    // neither instantiated nor derived from.
    builder.Name("QuarnEngine.Sprites", "DataUtility").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrAbstract);
    builder.Method("GetInnerUV", &U::GetInnerUV, kPublic).Method("GetOuterUV", &U::GetOuterUV, kPublic);
    builder.Method("GetPadding", &U::GetPadding, kPublic).Method("GetMinSize", &U::GetMinSize, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetInnerUV", &U::INTERNAL_CALL_GetInnerUV, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetOuterUV", &U::INTERNAL_CALL_GetOuterUV, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetPadding", &U::INTERNAL_CALL_GetPadding, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetMinSize", &U::Internal_GetMinSize, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddSpriteClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Sprite>();
    assembly.Add<QuarnEngine::SpriteRenderer>();
    assembly.Add<QuarnEngine::Sprites::DataUtility>();
}
}
