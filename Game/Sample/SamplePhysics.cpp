// The sample's falling crate, shown when the player is started with
// "-sample-physics": the scene's "SampleCrate" (a cube with a Rigidbody and
// a BoxCollider) and its static "CrateGround" wait to the right of the
// on-screen camera's view; the sample script moves both into the view's
// lower band, where the crate falls onto the ground and comes to rest, and
// gives the crate a SampleCrateScript that reports its landing.
#include <cmath>
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics.h"

namespace qe = QuarnEngine;

const char* const kSamplePhysicsOption = "sample-physics";

namespace
{
// How far right of their places in the view the crate and its ground wait.
const float kCrateOffstage = 42.0f;
// Where the downward ray starts, above the crate.
const float kRayHeight = 5.0f;
}  // namespace

void SampleCrateScript::OnCollisionEnter(qe::Collision* collision)
{
    if (landed.IsTrue() || collision == nullptr)
        return;
    landed = Bool::From(true);
    qe::Vector3 normal(0.0f, 0.0f, 0.0f);
    if (ManagedArrayOf<qe::ContactPoint>* contacts = collision->get_contacts(); contacts != nullptr && contacts->length > 0)
        normal = contacts->Get(0).get_normal();
    std::printf("SampleScript: the crate hit the ground, the first contact's normal (%.2f, %.2f, %.2f)\n",
                static_cast<double>(normal.x), static_cast<double>(normal.y), static_cast<double>(normal.z));

    const qe::Vector3 at = get_transform()->get_position();
    qe::RaycastHit hit;
    const qe::Vector3 origin(at.x, at.y + kRayHeight, at.z);
    if (qe::Physics::Raycast(origin, qe::Vector3(0.0f, -1.0f, 0.0f), hit, INFINITY, -1).IsTrue() &&
        hit.get_collider() != nullptr)
        std::printf("SampleScript: Physics.Raycast down from above the crate hits %s at distance %.2f\n",
                    mr::StringToUtf8(hit.get_collider()->get_gameObject()->get_name()).c_str(),
                    static_cast<double>(hit.get_distance()));
    else
        std::printf("SampleScript: Physics.Raycast down from above the crate hits nothing\n");

    if (qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera")))
    {
        const qe::Plane plane(qe::Vector3(0.0f, 0.0f, -1.0f), qe::Vector3(0.0f, 0.0f, 0.0f));
        const qe::Ray ray(cameraObject->get_transform()->get_position(), qe::Vector3(0.0f, 0.0f, 1.0f));
        float enter = 0.0f;
        const bool meets = plane.Raycast(ray, enter).IsTrue();
        std::printf("SampleScript: the camera's forward ray %s the plane z = 0 at %.2f\n", meets ? "meets" : "misses",
                    static_cast<double>(enter));
    }
    std::fflush(stdout);
}

void SampleScript::ShowCrate()
{
    if (!HasCommandLineArgument(kSamplePhysicsOption) ||
        mr::LookupInternalCall("QuarnEngine.Physics::INTERNAL_CALL_Internal_Raycast") == nullptr)
        return;
    qe::GameObject* crate = qe::GameObject::Find(mr::StringFromUtf8("SampleCrate"));
    qe::GameObject* ground = qe::GameObject::Find(mr::StringFromUtf8("CrateGround"));
    if (crate == nullptr || ground == nullptr)
    {
        std::printf("SamplePhysics: the scene lacks its crate or the crate's ground\n");
        std::fflush(stdout);
        return;
    }
    for (qe::GameObject* object : {ground, crate})
    {
        qe::Transform* transform = object->get_transform();
        qe::Vector3 position = transform->get_position();
        position.x -= kCrateOffstage;
        transform->set_position(position);
    }
    crate->AddComponent<SampleCrateScript>();
}

QUARN_DEFINE_MANAGED_TYPE(SampleCrateScript)
{
    typedef SampleCrateScript S;
    builder.Name("", "SampleCrateScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("landed", &S::landed);
    builder.Method("OnCollisionEnter", &S::OnCollisionEnter);
}

void AddSamplePhysicsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleCrateScript>();
}
