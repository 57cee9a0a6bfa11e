/*
 * Forwards the script-facing members of a GUI layer, a GUI texture and a light to native code
 * through internal calls. The public colour accessors deal in plain values and wrap the INTERNAL_
 * methods, which hand the native side an address. The type definitions give the runtime both forms
 * with their visibility, and AddGUILayerClasses puts the three types into an assembly.
 */
#include "ScriptingAPI/ManagedGUILayer.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// Native signatures: the structs cross as pointers, managed objects as plain object pointers.
// Nothing ties a typedef to the signature string used with it, so the two have to change together.
typedef GUIElement* GUILayerHitTestCall(GUILayer* self, Vector3* screenPosition);
typedef void GUITextureColorCall(GUITexture* self, Color* value);
typedef void GUITextureSetTextureCall(GUITexture* self, Texture* value);
typedef void LightColorCall(Light* self, Color* value);
}  // namespace

// --- GUILayer ---

GUIElement* GUILayer::HitTest(const Vector3& screenPosition)
{
    // The internal call takes a non-const reference, so it gets a copy and the caller's vector
    // stays untouched whatever the native code writes.
    Vector3 copy = screenPosition;
    return INTERNAL_CALL_HitTest(this, copy);
}

GUIElement* GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    return quarnapi::InternalCall<"QuarnEngine.GUILayer::INTERNAL_CALL_HitTest(QuarnEngine.GUILayer,QuarnEngine.Vector3&)",
                                  GUILayerHitTestCall>()(self, &screenPosition);
}

// --- GUITexture ---

Color GUITexture::get_color()
{
    return quarnapi::GetThroughAddress(this, &GUITexture::INTERNAL_get_color);
}

void GUITexture::set_color(Color value)
{
    quarnapi::SetThroughCopy(this, &GUITexture::INTERNAL_set_color, value);
}

void GUITexture::INTERNAL_get_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.GUITexture::INTERNAL_get_color(QuarnEngine.Color&)", GUITextureColorCall>()(
        this, &value);
}

void GUITexture::INTERNAL_set_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.GUITexture::INTERNAL_set_color(QuarnEngine.Color&)", GUITextureColorCall>()(
        this, &value);
}

void GUITexture::set_texture(Texture* value)
{
    // A texture is a managed object, so its pointer goes over as it is and no value wrapper is
    // needed as for the colour.
    quarnapi::InternalCall<"QuarnEngine.GUITexture::set_texture(QuarnEngine.Texture)", GUITextureSetTextureCall>()(
        this, value);
}

// --- Light ---

Color Light::get_color()
{
    return quarnapi::GetThroughAddress(this, &Light::INTERNAL_get_color);
}

void Light::set_color(Color value)
{
    quarnapi::SetThroughCopy(this, &Light::INTERNAL_set_color, value);
}

void Light::INTERNAL_get_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.Light::INTERNAL_get_color(QuarnEngine.Color&)", LightColorCall>()(this, &value);
}

void Light::INTERNAL_set_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.Light::INTERNAL_set_color(QuarnEngine.Color&)", LightColorCall>()(this, &value);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayer)
{
    typedef QuarnEngine::GUILayer L;
    builder.Name("QuarnEngine", "GUILayer").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("HitTest", &L::HitTest, kMethodAttrPublic);
    // Private, because scripts are meant to come in through HitTest.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_HitTest", &L::INTERNAL_CALL_HitTest, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUITexture)
{
    typedef QuarnEngine::GUITexture T;
    // Accessors carry the special-name flag, which marks them as halves of a property instead of
    // ordinary methods.
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "GUITexture").Base<GUIElement>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_color", &T::get_color, kAccessor).Method("set_color", &T::set_color, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_color", &T::INTERNAL_get_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &T::INTERNAL_set_color, kMethodAttrPrivate);
    // The setter itself is the internal call, hence the accessor flags here, where the colour's
    // INTERNAL_ methods are private.
    QUARN_INTERNAL_CALL_METHOD("set_texture", &T::set_texture, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Light)
{
    typedef QuarnEngine::Light L;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Light").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_color", &L::get_color, kAccessor).Method("set_color", &L::set_color, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_color", &L::INTERNAL_get_color, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &L::INTERNAL_set_color, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddGUILayerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::GUILayer>();
    assembly.Add<QuarnEngine::GUITexture>();
    assembly.Add<QuarnEngine::Light>();
}
}
