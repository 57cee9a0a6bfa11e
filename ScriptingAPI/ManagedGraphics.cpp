#include "ScriptingAPI/ManagedGraphics.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedMaterial.h"

using namespace QuarnEngine;

namespace
{
typedef void GizmoLineCall(Vector3* from, Vector3* to);
typedef void GizmoSphereCall(Vector3* center, float radius);
typedef void GizmoColorCall(Color* value);
typedef void GraphicsDrawTextureCall(InternalDrawTextureArguments* arguments);
typedef void GraphicsBlitCall(Texture* source, RenderTexture* dest);
typedef void GraphicsBlitMaterialCall(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, Bool setRT);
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

// --- Graphics ---

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat)
{
    Internal_BlitMaterial(source, dest, mat, -1, Bool::From(true));
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass)
{
    Internal_BlitMaterial(source, dest, mat, pass, Bool::From(true));
}

void Graphics::DrawTexture(InternalDrawTextureArguments& arguments)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::DrawTexture(QuarnEngine.InternalDrawTextureArguments&)",
                           GraphicsDrawTextureCall>()(&arguments);
}

void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::Blit(QuarnEngine.Texture,QuarnEngine.RenderTexture)", GraphicsBlitCall>()(
        source, dest);
}

void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, Bool setRT)
{
    quarnapi::InternalCall<"QuarnEngine.Graphics::Internal_BlitMaterial(QuarnEngine.Texture,QuarnEngine.RenderTexture,"
                           "QuarnEngine.Material,System.Int32,System.Boolean)",
                           GraphicsBlitMaterialCall>()(source, dest, mat, pass, setRT);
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

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::InternalDrawTextureArguments)
{
    typedef QuarnEngine::InternalDrawTextureArguments A;
    builder.Name("QuarnEngine", "InternalDrawTextureArguments")
        .Attributes(kTypeAttrNotPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("screenRect", &A::screenRect, kFieldAttrPublic).Field("texture", &A::texture, kFieldAttrPublic);
    builder.Field("sourceRect", &A::sourceRect, kFieldAttrPublic);
    builder.Field("leftBorder", &A::leftBorder, kFieldAttrPublic).Field("rightBorder", &A::rightBorder, kFieldAttrPublic);
    builder.Field("topBorder", &A::topBorder, kFieldAttrPublic).Field("bottomBorder", &A::bottomBorder, kFieldAttrPublic);
    builder.Field("color", &A::color, kFieldAttrPublic).Field("mat", &A::mat, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Graphics)
{
    typedef QuarnEngine::Graphics G;
    typedef QuarnEngine::Material M;
    builder.Name("QuarnEngine", "Graphics").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("Blit", static_cast<void (*)(Texture*, RenderTexture*, M*)>(&G::Blit), kMethodAttrPublic);
    builder.Method("Blit", static_cast<void (*)(Texture*, RenderTexture*, M*, int32_t)>(&G::Blit), kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("DrawTexture", &G::DrawTexture, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Blit", static_cast<void (*)(Texture*, RenderTexture*)>(&G::Blit), kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("Internal_BlitMaterial", &G::Internal_BlitMaterial, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddGraphicsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Gizmos>();
    assembly.Add<QuarnEngine::InternalDrawTextureArguments>();
    assembly.Add<QuarnEngine::Graphics>();
}
}
