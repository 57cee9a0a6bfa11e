#pragma once

// The GLSL source of the screen-space shadow collector (the graphics
// settings' screen-space shadow shader, "Hidden/Internal-ScreenSpaceShadows")
// on the OpenGL ES back end. Its one pass draws the full-screen quad of the
// collection: texture coordinate set 0 the screen position (0-1), the normal
// the camera-space ray to the far plane at that corner (z towards the view).
// Per pixel it rebuilds the world position from "_CameraDepthTexture"
// (perspective: the ray scaled to the eye depth; orthographic, quarn_OrthoParams.w
// 1: the ray's x and y at the linear depth), picks the cascade by the split
// spheres (the first that holds the point; beyond them all nothing is
// shadowed when there are several cascades, one cascade covers everything),
// compares with the cascade's position in "_ShadowMapTexture" and writes the
// shadow term into every channel: 1 lit, the light's 1 - strength
// (_LightShadowData.x) in shadow. Outside the map nothing is shadowed.
//
// The first subshader compares once (hard shadows); the second, tagged
// "ShadowmapFilter"="PCF_5x5", averages 5 x 5 comparisons one shadow-map
// texel apart (soft shadows; OpenGL ES 2 programs, which cannot ask the
// map's size, compare once there too).

#include "Tools/DataBuilder/GlslShaderSource.h"

extern const char* const kShadowCollectorShaderName;  // "Hidden/Internal-ScreenSpaceShadows"

GlslShaderSource MakeShadowCollectorShaderSource();
