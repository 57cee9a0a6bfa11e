#include "Runtime/Player/PlayerPhysics2DServices.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

namespace
{
class PlayerColliderRendererServices : public Collider2DRendererServices
{
public:
    bool GetRendererLocalBounds(GameObject& gameObject, Vector3f& outCentre, Vector3f& outExtent) override
    {
        AABB bounds;
        if (!CalculateRendererBoundsForGameObject(gameObject, bounds))
            return false;
        outCentre = bounds.m_Center;
        outExtent = bounds.m_Extent;
        return true;
    }

    Quarn::Sprite* GetSpriteRendererSprite(GameObject& gameObject) override
    {
        SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
        return renderer != nullptr ? renderer->GetResolvedSprite() : nullptr;
    }
};

PlayerColliderRendererServices s_ColliderRendererServices;
}  // namespace

void InstallPlayerPhysics2DServices()
{
    SetCollider2DRendererServices(&s_ColliderRendererServices);
    InstallCollisionListener2D();
}

void UninstallPlayerPhysics2DServices()
{
    if (GetCollider2DRendererServices() == &s_ColliderRendererServices)
        SetCollider2DRendererServices(nullptr);
    UninstallCollisionListener2D();
}
