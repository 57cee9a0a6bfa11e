/*
 * Makes the textures that take GI output and finds the meta pass of a material's shader.
 * CreateGITexture sets up storage, usage and colour space, clears the texels and only then
 * uploads. FindMetaPass clears its outputs first and then follows material, shader, runtime shader
 * and active subshader, stopping at the first that is null.
 */
#include "Runtime/GI/Enlighten/GIResources.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const uint32_t kGITextureHideFlags = 61;
}

Texture2D* CreateGITexture(int width, int height, int kind, const char* name)
{
    // Sizes of zero or less are turned away before any object exists, so nothing has to be cleaned
    // up.
    if (width <= 0 || height <= 0)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const bool lightmap = kind == 2 || kind == 3;
    texture->SetUsageMode(lightmap ? 2 : 0);
    texture->SetStoredColorSpace(lightmap ? 0 : 1);
    ImageRef image;
    if (texture->GetWritableImageRef(0, 0, image))
    {
        // Cleared row by row through GetRowPtr, so it does not matter whether rows are padded.
        // Four bytes per texel matches RGBA32.
        for (int y = 0; y < image.GetHeight(); ++y)
            std::memset(image.GetRowPtr(y), 0, static_cast<size_t>(image.GetWidth()) * 4);
    }
    // Kind 3 is a lightmap like kind 2 but keeps the texture's default filter.
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7)
        texture->SetFilterMode(0);
    texture->Apply(false, false);
    return texture;
}

bool FindMetaPass(const Material* material, Tintwork::Pass*& outPass, int& outIndex)
{
    outPass = nullptr;
    outIndex = -1;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr)
        return false;
    // Searching from the end makes the first hit the last meta pass: for Meta, ForwardBase, Meta,
    // ShadowCaster the result is index 2.
    for (int i = subShader->GetPassCount() - 1; i >= 0; --i)
    {
        Tintwork::Pass* pass = subShader->GetPass(i);
        if (pass != nullptr && pass->lightMode == kLightModeMeta)
        {
            outPass = pass;
            outIndex = i;
            return true;
        }
    }
    return false;
}

int FindMetaPassIndex(const Material* material)
{
    Tintwork::Pass* pass = nullptr;
    int index = -1;
    // The result can be ignored because a failed search leaves the index at -1.
    FindMetaPass(material, pass, index);
    return index;
}
