// QuarnEngine.Gizmos (drawing calls that the player's engine ignores) as
// scripts see them; Graphics and its InternalDrawTextureArguments record are
// in ManagedTexture.h. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace QuarnEngine
{
struct Gizmos : ManagedObject
{
    static void DrawLine(const Vector3& from, const Vector3& to);
    static void DrawSphere(const Vector3& center, float radius);
    static void set_color(const Color& value);

    // Internal calls.
    static void INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to);
    static void INTERNAL_CALL_DrawSphere(Vector3& center, float radius);
    static void INTERNAL_set_color(Color& value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Gizmos);

namespace quarnapi
{
void AddGraphicsClasses(mr::AssemblyBuilder& assembly);
}
