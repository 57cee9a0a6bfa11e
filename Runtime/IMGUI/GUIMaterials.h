// The immediate-mode GUI's drawing: its clip texture, its three hidden
// materials, and how textures and text meshes reach the device.
//
//   GUI blit       "Hidden/Internal-GUITextureBlit"      script texture drawing without blending
//   GUI clip       "Hidden/Internal-GUITextureClip"      backgrounds, images, cursors and selections,
//                                                        script texture drawing with blending
//   GUI clip text  "Hidden/Internal-GUITextureClipText"  text meshes
//
// Each material is made once, on first use, from the shader of that name the
// script mapper knows (hide flags 61); a shader that cannot be found gives a
// material of no shader, whose draws the material layer's rules decide.
// Making any of them also makes the clip texture "QuarnGUIClip" right after
// it, when it does not exist yet: 16 x 16 texels of the 8-bit alpha format,
// 255 inside a one-texel transparent border, point filtered and clamped, no
// mip maps, hide flags 61, set as the global shader texture
// "_GUIClipTexture". The shaders multiply their output by the clip texture
// looked up through the clip-texture matrix (GUIClipTexture.h), so a pixel
// shows only inside the current clip. The clip shaders look the texture up
// at the model-view position, so text drawn under a view translation is cut
// by the same rectangle as the backgrounds.
//
// Everything lives for the rest of the run; ReleaseGUIMaterials destroys it
// (shut-down, tests). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Material;
class Texture;
class Texture2D;
namespace TextRenderingPrivate
{
class Font;
}

enum
{
    kGUIHideFlags = 61,
    kGUIClipTextureSize = 16,
};

Material* GetGUIBlitMaterial();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
// The clip texture, made when missing.
Texture2D* GetGUIClipTexture();
// Whether the clip texture exists (without making it).
bool HasGUIClipTexture();
void ReleaseGUIMaterials();

// A texture over the rectangle (its source rectangle the whole texture) with
// the unscaled borders, in the colour, through the GUI clip material.
void DrawGUIClippedTexture(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t leftBorder = 0,
                           int32_t rightBorder = 0, int32_t topBorder = 0, int32_t bottomBorder = 0);

// A laid-out text (GUITextGenerator.h) in the colour through the GUI clip
// text material, drawn from its origin in the text rectangle: the
// material's "_Color" becomes the colour and, with a font, its "_MainTex"
// the font's texture; the device's view matrix is a translation to the
// origin while every pass draws the mesh, and the view and model matrices
// are put back after.
void DrawGUIText(const void* text, const Rectf& textRect, const ColorRGBAf& color, TextRenderingPrivate::Font* font);
