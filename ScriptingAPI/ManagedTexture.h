// QuarnEngine.Texture, Texture2D and RenderTexture (declared in
// CoreClasses.h), the Graphics calls that draw and copy textures
// (DrawTexture, Blit, the material blit), the InternalDrawTextureArguments
// record DrawTexture hands over, and QualitySettings.activeColorSpace. Main
// thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedMaterial.h"

namespace QuarnEngine
{
// What Graphics.DrawTexture passes by reference, field for field.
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
    // The whole texture, white, no borders, the built-in GUI material.
    static void DrawTexture(Rect screenRect, Texture* texture);
    static void DrawTexture(Rect screenRect, Texture* texture, Material* mat);
    static void DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder,
                            int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, Color color, Material* mat);
    // All passes (pass -1) into dest, made the target.
    static void Blit(Texture* source, RenderTexture* dest, Material* mat);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass);

    // Internal calls.
    static void DrawTexture(InternalDrawTextureArguments& arguments);
    static void Blit(Texture* source, RenderTexture* dest);
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass,
                                      Bool setRT);
};

struct QualitySettings : ManagedObject
{
    // Internal call: 0 gamma, 1 linear.
    static int32_t get_activeColorSpace();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InternalDrawTextureArguments);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Graphics);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::QualitySettings);

namespace quarnapi
{
// new Texture2D(...) and new RenderTexture(...), as scripts write them.
QuarnEngine::Texture2D* NewTexture2D(int32_t width, int32_t height, int32_t format, Bool mipmap);
QuarnEngine::RenderTexture* NewRenderTexture(int32_t width, int32_t height, int32_t depth);
void AddTextureClasses(mr::AssemblyBuilder& assembly);
}
