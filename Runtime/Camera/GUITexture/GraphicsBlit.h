// Blits: a source texture drawn into a render target (null: the back
// buffer) through the passes of a material, as one quad covering the whole
// target, and the screen copied into a render texture. Script calls
// (Graphics.Blit and the material blit) come here.
//
//   BlitCopy            the built-in copy material (shader "Hidden/BlitCopy",
//                       made on first use; while the shader is not loaded
//                       each call logs "Unable to use Blit. Shader is not
//                       yet initialized!" and draws nothing), all passes,
//                       the destination made current
//   BlitWithMaterial    passes 0 to count - 1 for pass -1, else that one
//                       pass; a pass outside the material's logs "Invalid
//                       pass number (%d) for Graphics.Blit (Material "%s"
//                       with %d passes)" and draws nothing. The target is
//                       made current when setTarget is set. The quad covers
//                       a unit-square projection (near -1, far 100) at z
//                       0.1; a source with a negative vertical texel size
//                       (a flipped render texture) is sampled upside down.
//                       The device matrices are put back afterwards.
//   CopyScreenToTexture the screen area of the destination's size at (0, 0),
//                       or the rendering camera's viewport when one is
//                       rendering (already whole pixels); the destination's
//                       surfaces are made when missing; a negative origin
//                       moves to 0 and shrinks the size; clamped to the
//                       texture.
//
// Main thread only.
#pragma once

class Material;
class RenderTexture;
class Texture;

namespace Graphics
{
void BlitCopy(Texture* source, RenderTexture* destination);
// The same into whatever target is current (a face or level of a render
// texture made current by the caller).
void BlitCopyToActiveTarget(Texture* source);
void BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, bool setTarget);
void CopyScreenToTexture(RenderTexture& destination);
// Forgets the copy material (the GUI texture class's clean-up calls it).
void ForgetBlitCopyMaterial();
}  // namespace Graphics
