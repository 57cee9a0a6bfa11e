/*
 * Gives the tween code one route to an object's 3D physics body through a replaceable table of
 * three functions. The public calls go to whichever table is current, and the table in place from
 * the start looks the body up anew on each call, so nothing about an object is kept between calls.
 * The current table pointer is the one piece of shared state.
 */
#include "Game/Tween/TweenRigidBody.h"

#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace qe = QuarnEngine;

namespace
{
// The game object's live 3D rigid body, or null.
qe::Rigidbody* BodyOf(qe::GameObject* object)
{
    // The engine's operator decides here, so a destroyed object counts as null and its components
    // are not asked for.
    if (qe::Object::op_Equality(object, nullptr).IsTrue())
        return nullptr;
    qe::Rigidbody* body = object->GetComponent<qe::Rigidbody>();
    return qe::Object::op_Inequality(body, nullptr).IsTrue() ? body : nullptr;
}

bool HasPhysicsBody(qe::GameObject* object)
{
    return BodyOf(object) != nullptr;
}

void MovePhysicsBody(qe::GameObject* object, const qe::Vector3& position)
{
    if (qe::Rigidbody* body = BodyOf(object))
        body->MovePosition(position);
}

void TurnPhysicsBody(qe::GameObject* object, const qe::Quaternion& rotation)
{
    if (qe::Rigidbody* body = BodyOf(object))
        body->MoveRotation(rotation);
}

// The 3D physics bodies through the scripts' Rigidbody.MovePosition and
// MoveRotation.
const TweenRigidBodyHook kPhysicsBodies = {&HasPhysicsBody, &MovePhysicsBody, &TurnPhysicsBody};

const TweenRigidBodyHook* s_TweenRigidBodyHook = &kPhysicsBodies;
}  // namespace

void SetTweenRigidBodyHook(const TweenRigidBodyHook* hook)
{
    // Only the pointer is kept, so an installed table must outlive its use.
    s_TweenRigidBodyHook = hook != nullptr ? hook : &kPhysicsBodies;
}

const TweenRigidBodyHook* GetTweenRigidBodyHook()
{
    return s_TweenRigidBodyHook;
}

bool TweenHasRigidBody(QuarnEngine::GameObject* object)
{
    // A table may leave an entry null: this query then answers false, and the two moves do
    // nothing.
    return s_TweenRigidBodyHook != nullptr && s_TweenRigidBodyHook->hasRigidBody != nullptr &&
           s_TweenRigidBodyHook->hasRigidBody(object);
}

void TweenMoveRigidBody(QuarnEngine::GameObject* object, const QuarnEngine::Vector3& position)
{
    if (s_TweenRigidBodyHook != nullptr && s_TweenRigidBodyHook->movePosition != nullptr)
        s_TweenRigidBodyHook->movePosition(object, position);
}

void TweenTurnRigidBody(QuarnEngine::GameObject* object, const QuarnEngine::Quaternion& rotation)
{
    if (s_TweenRigidBodyHook != nullptr && s_TweenRigidBodyHook->moveRotation != nullptr)
        s_TweenRigidBodyHook->moveRotation(object, rotation);
}
