/*
 * Finds the component that carries an object's colour and reads or writes that colour.
 * FindTweenColorHolder probes in a fixed order and returns a kind with the component; the two
 * holder functions switch on that kind. The two object functions do the search and the access in
 * one call, and send sprite renderers to their material instead of their tint. The class table set
 * by SetTweenColorHolderClasses is the one piece of shared state that callers can change.
 */
#include "Game/Tween/TweenColorHolders.h"

#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedText.h"

using QuarnEngine::Color;
using QuarnEngine::Component;
using QuarnEngine::GameObject;

namespace
{
// One signature serves both directions: a getter fills the colour behind the pointer and a setter
// reads it.
typedef void TweenHolderColorCall(Component* self, Color* value);

// Only the pointer is kept, so the table must stay alive until another one, or null, is set.
const TweenColorHolderClasses* s_TweenHolderClasses = nullptr;

ManagedClass* EngineClassNamed(const char* name)
{
    return mr::ClassFromName("QuarnEngine", name);
}

ManagedClass* GuiTextureClass()
{
    // The table is tested on each call, ahead of the cached class, so a table set late still takes
    // effect.
    if (s_TweenHolderClasses != nullptr && s_TweenHolderClasses->guiTexture != nullptr)
        return s_TweenHolderClasses->guiTexture;
    // The lookup by name runs once, on the first call that gets here, and its result is kept, null
    // included.
    static ManagedClass* const s_Class = EngineClassNamed("GUITexture");
    return s_Class;
}

ManagedClass* LightClass()
{
    if (s_TweenHolderClasses != nullptr && s_TweenHolderClasses->light != nullptr)
        return s_TweenHolderClasses->light;
    static ManagedClass* const s_Class = EngineClassNamed("Light");
    return s_Class;
}

Component* ComponentOfClass(GameObject* object, ManagedClass* klass)
{
    // Without the class no object can have the component, so the search goes on to the next kind.
    if (klass == nullptr)
        return nullptr;
    Component* found = object->GetComponent(static_cast<System::Type*>(mr::ClassGetTypeObject(klass)));
    // A component that fails the liveness test counts as absent, so a later kind can still be
    // found.
    return tweensupport::IsAlive(found) ? found : nullptr;
}

template<class T>
T* ComponentOf(GameObject* object)
{
    T* found = object->GetComponent<T>();
    return tweensupport::IsAlive(found) ? found : nullptr;
}

// Kinds other than GUITexture get the light's call, so callers must pass just GUITexture or Light.
TweenHolderColorCall* HolderCall(TweenColorHolderKind kind, bool set)
{
    if (kind == TweenColorHolderKind::GUITexture)
        return mr::ResolveInternalCallTyped<TweenHolderColorCall>(
            set ? "QuarnEngine.GUITexture::INTERNAL_set_color(QuarnEngine.Color&)"
                : "QuarnEngine.GUITexture::INTERNAL_get_color(QuarnEngine.Color&)");
    return mr::ResolveInternalCallTyped<TweenHolderColorCall>(set ? "QuarnEngine.Light::INTERNAL_set_color(QuarnEngine.Color&)"
                                                                  : "QuarnEngine.Light::INTERNAL_get_color(QuarnEngine.Color&)");
}
}  // namespace

TweenColorHolder FindTweenColorHolder(GameObject* object)
{
    if (!tweensupport::IsAlive(object))
        mr::RaiseNullReference();
    if (Component* found = ComponentOfClass(object, GuiTextureClass()))
        return {TweenColorHolderKind::GUITexture, found};
    if (Component* found = ComponentOf<QuarnEngine::GUIText>(object))
        return {TweenColorHolderKind::GUIText, found};
    // Sprite renderers are cast to Renderer further down, so they are asked for first. In the
    // other order one could be reported as Renderer, which GetTweenHolderColor refuses.
    if (Component* found = ComponentOf<QuarnEngine::SpriteRenderer>(object))
        return {TweenColorHolderKind::SpriteRenderer, found};
    if (Component* found = ComponentOf<QuarnEngine::Renderer>(object))
        return {TweenColorHolderKind::Renderer, found};
    if (Component* found = ComponentOfClass(object, LightClass()))
        return {TweenColorHolderKind::Light, found};
    return {TweenColorHolderKind::None, nullptr};
}

Color GetTweenHolderColor(const TweenColorHolder& holder)
{
    switch (holder.kind)
    {
    case TweenColorHolderKind::GUIText:
        return mr::CheckNull(static_cast<QuarnEngine::GUIText*>(holder.component)->get_material())->get_color();
    case TweenColorHolderKind::SpriteRenderer:
        return static_cast<QuarnEngine::SpriteRenderer*>(holder.component)->get_color();
    case TweenColorHolderKind::GUITexture:
    case TweenColorHolderKind::Light:
    {
        Color value(0.0f, 0.0f, 0.0f, 0.0f);
        HolderCall(holder.kind, false)(holder.component, &value);
        return value;
    }
    // None and Renderer end here and raise InvalidCastException.
    default:
        mr::RaiseInvalidCast();
    }
}

void SetTweenHolderColor(const TweenColorHolder& holder, const Color& color)
{
    switch (holder.kind)
    {
    case TweenColorHolderKind::GUIText:
        mr::CheckNull(static_cast<QuarnEngine::GUIText*>(holder.component)->get_material())->set_color(color);
        return;
    case TweenColorHolderKind::SpriteRenderer:
        static_cast<QuarnEngine::SpriteRenderer*>(holder.component)->set_color(color);
        return;
    case TweenColorHolderKind::GUITexture:
    case TweenColorHolderKind::Light:
    {
        // The internal call takes a non-const pointer, so it gets a local copy and the caller's
        // const colour is left alone.
        Color copy = color;
        HolderCall(holder.kind, true)(holder.component, &copy);
        return;
    }
    default:
        mr::RaiseInvalidCast();
    }
}

void SetTweenColorHolderClasses(const TweenColorHolderClasses* classes)
{
    s_TweenHolderClasses = classes;
}

bool GetTweenObjectColor(GameObject* object, Color& color)
{
    const TweenColorHolder holder = FindTweenColorHolder(object);
    switch (holder.kind)
    {
    case TweenColorHolderKind::None:
        return false;
    case TweenColorHolderKind::SpriteRenderer:
    case TweenColorHolderKind::Renderer:
        // Both kinds go through Renderer here; passing a sprite renderer on to GetTweenHolderColor
        // would read its tint.
        color = mr::CheckNull(static_cast<QuarnEngine::Renderer*>(holder.component)->get_material())->get_color();
        return true;
    default:
        color = GetTweenHolderColor(holder);
        return true;
    }
}

void SetTweenObjectColor(GameObject* object, const Color& color)
{
    // The kinds are routed as in GetTweenObjectColor, so a colour read there is written back to
    // the same place.
    const TweenColorHolder holder = FindTweenColorHolder(object);
    switch (holder.kind)
    {
    case TweenColorHolderKind::None:
        return;
    case TweenColorHolderKind::SpriteRenderer:
    case TweenColorHolderKind::Renderer:
        mr::CheckNull(static_cast<QuarnEngine::Renderer*>(holder.component)->get_material())->set_color(color);
        return;
    default:
        SetTweenHolderColor(holder, color);
        return;
    }
}
