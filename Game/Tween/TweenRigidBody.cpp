#include "Game/Tween/TweenRigidBody.h"

namespace
{
const TweenRigidBodyHook* s_TweenRigidBodyHook = nullptr;
}

void SetTweenRigidBodyHook(const TweenRigidBodyHook* hook)
{
    s_TweenRigidBodyHook = hook;
}

const TweenRigidBodyHook* GetTweenRigidBodyHook()
{
    return s_TweenRigidBodyHook;
}

bool TweenHasRigidBody(QuarnEngine::GameObject* object)
{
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
