#pragma once

// The GLSL sources of the shaders deferred shading draws with on the OpenGL
// ES back end: the deferred shading shader of the graphics settings (pass 0
// lights one light into the lighting target, pass 1 composes it into the
// camera's target), the stencil-write shader of the light volumes, the
// depth-normals combine, and the Deferred pass a lit shader adds to write
// the G-buffer.
//
// The G-buffer, as these passes use it: target 0 albedo with coverage in
// alpha (cleared to 0, so 0 outside every object), target 1 specular (what
// the reflections are scaled by; lights leave it out), target 2 the world normal scaled into 0-1, target 3 the
// lighting target. Low dynamic range lighting is kept as exp2(-light): the
// G-buffer pass writes exp2(-ambient), each light multiplies exp2(-its
// light) in (DstColor, Zero) and the final pass takes -log2 of the sum; in
// high dynamic range lights add their light (One, One).

#include <string>

#include "Tools/DataBuilder/GlslShaderSource.h"

extern const char* const kDeferredShadingShaderName;
extern const char* const kStencilWriteShaderName;
extern const char* const kCombineDepthNormalsShaderName;
extern const char* const kLegacyDeferredShaderName;
extern const char* const kDeferredReflectionsShaderName;

// Pass 0: one light over a quad or its volume ("DIRECTIONAL" variant for
// directional lights, with the light's shadow map; the other for point and
// spot lights, with the range fall-off); pass 1: the composition.
GlslShaderSource MakeDeferredShadingShaderSource();
// The legacy deferred lighting shader: one light's light (without the
// surface's colour) at each pixel from the depth texture and the normals
// pass's "_CameraNormalsTexture", pass 0 multiplying exp2(-light) into a
// low dynamic range light buffer, pass 1 adding the light into a high
// dynamic range one ("DIRECTIONAL" variants with the light's shadow map).
GlslShaderSource MakeLegacyDeferredShaderSource();
// The deferred reflections shader of the graphics settings: pass 0 draws one
// reflection cube (quarn_SpecCube0 with its decode vector, box and
// position) at every pixel's world position, alpha 1 inside the cube's box
// and 0 outside, so that probes blend over the default reflection
// (SrcAlpha, OneMinusSrcAlpha); pass 1 adds the reflections target
// ("_CameraReflectionsTexture") times the G-buffer's specular colour into
// the lighting target.
GlslShaderSource MakeDeferredReflectionsShaderSource();
GlslShaderSource MakeStencilWriteShaderSource();
GlslShaderSource MakeCombineDepthNormalsShaderSource();

// The Deferred pass of a diffuse shader: albedo "_Color", specular
// "_SpecColor" (what reflections are scaled by), its normal, and the ambient
// light of its SH in the lighting target.
GlslPassSource MakeDiffuseDeferredPassSource();

// The pre-pass passes of a diffuse shader: PrepassBase writes the world
// normal (0-1) with no specular; PrepassFinal reads "_LightBuffer" at the
// pixel (exp2(-light), or the light itself when "_LightBufferHDR" is 1) and
// draws "_Color" times the light plus the ambient light of its SH, as the
// forward and Deferred passes light the object.
GlslPassSource MakeDiffusePrepassBasePassSource();
GlslPassSource MakeDiffusePrepassFinalPassSource();
