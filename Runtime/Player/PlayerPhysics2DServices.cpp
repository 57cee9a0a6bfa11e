/*
 * Gives 2D physics its answers about renderers and turns its collision records into objects for
 * scripts. Installing registers one stateless static object and a few functions in global slots;
 * the physics and script layers then call them from there. Uninstalling clears the renderer
 * services, the factory and the record function only where the slot still holds the value set
 * here, so a replacement installed later survives.
 */
#include "Runtime/Player/PlayerPhysics2DServices.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"
#include "Runtime/ScriptingAPI/Collision2DRecords.h"

namespace
{
class PlayerColliderRendererServices : public Collider2DRendererServices
{
public:
    bool GetRendererLocalBounds(GameObject& gameObject, Vector3f& outCentre, Vector3f& outExtent) override
    {
        AABB bounds;
        // On failure the outputs are left as they were, so callers must look at the result before
        // using them.
        if (!CalculateRendererBoundsForGameObject(gameObject, bounds))
            return false;
        outCentre = bounds.m_Center;
        outExtent = bounds.m_Extent;
        return true;
    }

    Quarn::Sprite* GetSpriteRendererSprite(GameObject& gameObject) override
    {
        SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
        // A game object without a sprite renderer is a normal case and gives null.
        return renderer != nullptr ? renderer->GetResolvedSprite() : nullptr;
    }
};

// The slot keeps only a pointer, so the object has to be static to outlive the installation.
PlayerColliderRendererServices s_ColliderRendererServices;

// A 2D collision message's parameter, for scripts: the 2D module's
// Collision2D of the record.
ManagedObject* ScriptCollision2DOfRecord(void* record)
{
    // Looked up for each message and not stored, so the module may come and go; while it is absent
    // the script receives null.
    IPhysics2D* physics = GetIPhysics2D();
    return physics != nullptr ? physics->CreateScriptCollision2D(record) : nullptr;
}
}  // namespace

void InstallPlayerPhysics2DServices()
{
    SetCollider2DRendererServices(&s_ColliderRendererServices);
    InstallCollisionListener2D();
    SetScriptCollision2DFactory(&CreateManagedCollision2D);
    SetScriptCollisionRecordFunction(kMessageParameterCollision2D, &ScriptCollision2DOfRecord);
}

void UninstallPlayerPhysics2DServices()
{
    if (GetCollider2DRendererServices() == &s_ColliderRendererServices)
        SetCollider2DRendererServices(nullptr);
    UninstallCollisionListener2D();
    if (GetScriptCollision2DFactory() == &CreateManagedCollision2D)
        SetScriptCollision2DFactory(nullptr);
    if (GetScriptCollisionRecordFunction(kMessageParameterCollision2D) == &ScriptCollision2DOfRecord)
        SetScriptCollisionRecordFunction(kMessageParameterCollision2D, nullptr);
}
