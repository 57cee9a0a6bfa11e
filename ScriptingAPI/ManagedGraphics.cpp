#include "ScriptingAPI/ManagedGraphics.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef void GizmoLineCall(Vector3* from, Vector3* to);
typedef void GizmoSphereCall(Vector3* center, float radius);
typedef void GizmoColorCall(Color* value);
}  // namespace

// --- Gizmos ---

void Gizmos::DrawLine(const Vector3& from, const Vector3& to)
{
    quarnapi::CallWithCopies(&Gizmos::INTERNAL_CALL_DrawLine, from, to);
}

void Gizmos::DrawSphere(const Vector3& center, float radius)
{
    quarnapi::CallWithCopies(&Gizmos::INTERNAL_CALL_DrawSphere, center, radius);
}

void Gizmos::set_color(const Color& value)
{
    quarnapi::SetThroughCopy(&Gizmos::INTERNAL_set_color, value);
}

void Gizmos::INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to)
{
    quarnapi::InternalCall<"QuarnEngine.Gizmos::INTERNAL_CALL_DrawLine(QuarnEngine.Vector3&,QuarnEngine.Vector3&)",
                           GizmoLineCall>()(&from, &to);
}

void Gizmos::INTERNAL_CALL_DrawSphere(Vector3& center, float radius)
{
    quarnapi::InternalCall<"QuarnEngine.Gizmos::INTERNAL_CALL_DrawSphere(QuarnEngine.Vector3&,System.Single)",
                           GizmoSphereCall>()(&center, radius);
}

void Gizmos::INTERNAL_set_color(Color& value)
{
    quarnapi::InternalCall<"QuarnEngine.Gizmos::INTERNAL_set_color(QuarnEngine.Color&)", GizmoColorCall>()(&value);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Gizmos)
{
    typedef QuarnEngine::Gizmos G;
    builder.Name("QuarnEngine", "Gizmos").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("DrawLine", &G::DrawLine, kMethodAttrPublic);
    builder.Method("DrawSphere", &G::DrawSphere, kMethodAttrPublic);
    builder.Method("set_color", &G::set_color, kMethodAttrPublic | kMethodAttrSpecialName);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DrawLine", &G::INTERNAL_CALL_DrawLine, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_DrawSphere", &G::INTERNAL_CALL_DrawSphere, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_color", &G::INTERNAL_set_color, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddGraphicsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Gizmos>();
}
}
