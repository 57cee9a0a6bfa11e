// The tween engine's reach to a game object's 3D rigid body: whether the
// object has one, and the moves that take it to a position or rotation in
// the next physics step. The table in place from the start reaches the
// scripts' Rigidbody (its MovePosition and MoveRotation); tests install
// tables of their own.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

struct TweenRigidBodyHook
{
    bool (*hasRigidBody)(QuarnEngine::GameObject* object);
    void (*movePosition)(QuarnEngine::GameObject* object, const QuarnEngine::Vector3& position);
    void (*moveRotation)(QuarnEngine::GameObject* object, const QuarnEngine::Quaternion& rotation);
};

// Null restores the table over the scripts' Rigidbody.
void SetTweenRigidBodyHook(const TweenRigidBodyHook* hook);
const TweenRigidBodyHook* GetTweenRigidBodyHook();
bool TweenHasRigidBody(QuarnEngine::GameObject* object);
void TweenMoveRigidBody(QuarnEngine::GameObject* object, const QuarnEngine::Vector3& position);
void TweenTurnRigidBody(QuarnEngine::GameObject* object, const QuarnEngine::Quaternion& rotation);
