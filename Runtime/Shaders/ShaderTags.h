#pragma once

// Shader tags, render queues and pass light modes.
//
// Subshaders and passes carry tags: name/value text pairs written in the
// shader source. At run time both halves are small integer IDs from one
// registry, compared without regard to ASCII case; a new text gets the next
// ID. The first 13 texts are registered at start-up in a fixed order, so
// their IDs are constants (kShaderTag...). Texts are copied under the memory
// label Shader.
//
// A pass's "LightMode" value picks one of 13 light modes; each mode either
// serves one render path (a bit 0-5 of a subshader's path mask) or none.
//
// Main thread: the registry is filled while shaders load and read later; it
// takes no lock.

#include <cstdint>

enum ShaderTagID : int32_t
{
    kShaderTagLightMode = 0,          // "LIGHTMODE"
    kShaderTagShadowCaster = 1,       // "SHADOWCASTER"
    kShaderTagShadowCollector = 2,    // "SHADOWCOLLECTOR"
    kShaderTagVertex = 3,             // "Vertex"
    kShaderTagVertexLM = 4,           // "VertexLM"
    kShaderTagVertexLMRGBM = 5,       // "VertexLMRGBM"
    kShaderTagTrue = 6,               // "true"
    kShaderTagQueue = 7,              // "QUEUE"
    kShaderTagRequireOptions = 8,     // "REQUIREOPTIONS"
    kShaderTagForceNoShadowCasting = 9,  // "FORCENOSHADOWCASTING"
    kShaderTagIgnoreProjector = 10,   // "IGNOREPROJECTOR"
    kShaderTagShadowSupport = 11,     // "SHADOWSUPPORT"
    kShaderTagPassFlags = 12,         // "PASSFLAGS"
    kBuiltinShaderTagCount = 13,
};

// The ID of a text (case-insensitive), registering it when new. The
// registry is created on first use when the start-up has not run.
int32_t GetShaderTagID(const char* text);
// The registered text of an ID, or "<unknown tag>".
const char* GetShaderTagName(int32_t id);
// Number of registered texts.
int32_t GetShaderTagCount();

// The registry's life (the shader runtime's start-up and shut-down): Create
// registers the 13 built-in texts (nothing when it exists); Destroy frees
// everything.
void CreateShaderTagRegistry();
void DestroyShaderTagRegistry();
// Puts `registry` (null: none yet) in place of the current one and gives the
// current one back, which the caller then owns. A text keeps the spelling it
// was first registered with, so a test that reads tag texts back runs on a
// registry of its own (ScopedShaderTagRegistry in the shaders' test support).
struct ShaderTagRegistry;
ShaderTagRegistry* ExchangeShaderTagRegistry(ShaderTagRegistry* registry);

// A render-queue text: "Background" 1000, "Geometry" 2000, "AlphaTest"
// 2450, "Transparent" 3000, "Overlay" 4000 (any case), optionally followed
// by a decimal offset read like strtol ("Transparent+1" 3001, "Geometry-10"
// 1990). A name followed by text that is no number ("Transparent+") is
// refused, and so is an offset whose sum with the name's queue does not fit
// 32 bits. False (queue unchanged) when nothing matches.
bool ParseRenderQueue(const char* text, int32_t& outQueue);

enum ShaderLightMode : int32_t
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrepassBase = 6,
    kLightModePrepassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeDeferred = 10,
    kLightModeMeta = 11,
    kLightModeMotionVectors = 12,
    kShaderLightModeCount = 13,
};

// Render path bits of a subshader's path mask.
enum ShaderRenderPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathPrepass = 3,
    kRenderPathDeferred = 4,
    kRenderPathMotionVectors = 5,
    kShaderRenderPathCount = 6,
};

// The modes that serve a render path, as a mask of mode indices.
enum : uint32_t { kLightModesWithRenderPath = 0x14FE };

// "ALWAYS", "VERTEX", ... "MOTIONVECTORS"; null out of range.
const char* GetShaderLightModeName(int32_t mode);
// The mode whose name equals the text without regard to case, or -1.
int32_t FindShaderLightMode(const char* text);
// The render path bit a mode serves, or -1.
int32_t GetLightModeRenderPath(int32_t mode);
