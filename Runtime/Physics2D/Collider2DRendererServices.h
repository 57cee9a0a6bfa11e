// What the 2D colliders ask of the renderers when they fit themselves to a
// game object (once, when added from code): the renderer's local bounds and
// the sprite a sprite renderer draws. The player installs it over the
// renderer and sprite layers; with none installed a collider finds no
// renderer and keeps its defaults (the polygon takes its pentagon).
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class GameObject;
namespace Quarn
{
class Sprite;
}

class Collider2DRendererServices
{
public:
    virtual ~Collider2DRendererServices() {}
    // The bounds of the game object's renderer in its Transform's local
    // space; false when it has none.
    virtual bool GetRendererLocalBounds(GameObject& gameObject, Vector3f& outCentre, Vector3f& outExtent) = 0;
    // The sprite of the game object's SpriteRenderer when it resolves; else
    // null.
    virtual Quarn::Sprite* GetSpriteRendererSprite(GameObject& gameObject) = 0;
};

// Installs the services (null uninstalls); returns the previous ones.
Collider2DRendererServices* SetCollider2DRendererServices(Collider2DRendererServices* services);
Collider2DRendererServices* GetCollider2DRendererServices();
