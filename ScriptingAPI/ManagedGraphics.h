// QuarnEngine.Gizmos (drawing calls that the player's engine ignores) and
// QuarnEngine.Graphics (GUI textures drawn from a filled
// InternalDrawTextureArguments record, texture blits) as scripts see them.
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Material;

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

// What the immediate-mode GUI hands the engine to draw one texture; the
// texture and the material may be null.
struct InternalDrawTextureArguments
{
    Rect screenRect;
    Texture* texture;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color32 color;
    Material* mat;
};

struct Graphics : ManagedObject
{
    // The material forms pass pass -1 (all passes) when none is given, and
    // always ask for the destination to be set as the target.
    static void Blit(Texture* source, RenderTexture* dest, Material* mat);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass);

    // Internal calls.
    static void DrawTexture(InternalDrawTextureArguments& arguments);
    static void Blit(Texture* source, RenderTexture* dest);
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass,
                                      Bool setRT);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Gizmos);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InternalDrawTextureArguments);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Graphics);

namespace quarnapi
{
void AddGraphicsClasses(mr::AssemblyBuilder& assembly);
}
