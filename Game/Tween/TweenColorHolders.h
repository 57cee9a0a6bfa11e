// The component of a game object whose colour colour tweens read and write:
// the first present of a GUI texture, a GUI text (its material's main
// colour), a sprite renderer, a renderer (one colour per material, under the
// tween's colour property) and a light. The GUI texture and light classes
// are found by name in the engine's API ("QuarnEngine.GUITexture",
// "QuarnEngine.Light") and their colours go through their internal calls by
// name; while the API has no such class, no object has that holder.
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

enum class TweenColorHolderKind
{
    None,
    GUITexture,
    GUIText,
    SpriteRenderer,
    Renderer,
    Light,
};

struct TweenColorHolder
{
    TweenColorHolderKind kind;
    QuarnEngine::Component* component;
};

// The holder of the object by the order above; kind None when it has none.
TweenColorHolder FindTweenColorHolder(QuarnEngine::GameObject* object);
// The colour of a GUI texture, GUI text, sprite renderer or light holder.
QuarnEngine::Color GetTweenHolderColor(const TweenColorHolder& holder);
void SetTweenHolderColor(const TweenColorHolder& holder, const QuarnEngine::Color& color);

// The classes taken for GUI textures and lights; null members (or a null
// table) mean the engine API's classes found by name.
struct TweenColorHolderClasses
{
    ManagedClass* guiTexture;
    ManagedClass* light;
};
void SetTweenColorHolderClasses(const TweenColorHolderClasses* classes);

// The colour the starters and follow helpers read and write: the first of a
// GUI texture's colour, a GUI text's material colour, a renderer's material
// main colour (a sprite renderer counts as a renderer here: its material, not
// its tint) and a light's colour. Get gives false (and leaves the colour)
// when the object has none of them; Set writes nothing then.
bool GetTweenObjectColor(QuarnEngine::GameObject* object, QuarnEngine::Color& color);
void SetTweenObjectColor(QuarnEngine::GameObject* object, const QuarnEngine::Color& color);
