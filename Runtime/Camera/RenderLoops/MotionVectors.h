#pragma once

// The motion-vector pass: when a camera asks for both a depth texture and
// motion vectors, the camera render loop runs it after the skybox. It renders
// a screen-sized motion-vector texture (render-texture format 13, RGHalf):
// first the motion of the camera alone, one full-screen quad drawn from
// depth, then on top of it every object of the opaque list that moves or
// deforms, each with a motion-vector pass and the matrices of this frame and
// the previous one. The texture becomes the global "_CameraMotionVectorsTexture"
// and stays in the camera render loop's texture slot 15 until the camera has
// rendered.
//
// The pass's built-in material is made once from the graphics settings'
// motion-vector shader (hide flags 61) and follows that setting's shader.
//
// Main thread, except the sort job; the ranges are drawn one after another.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class Material;
class Shader;
class SharedMaterialData;
struct CameraCullingResults;
namespace Tintwork
{
class Pass;
}

struct MotionVectorItem
{
    const SharedMaterialData* material;
    Shader* shader;
    Tintwork::Pass* pass;
    int32_t passIndex;
    // Index of the entry in the pass's copy of the opaque list.
    uint32_t entryIndex;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
};

// a before b: node sorting key ascending, render queue ascending, depth
// bucket ascending, mesh-subset key descending, distance key descending,
// node batch order descending, entry index ascending.
bool CompareMotionVectorItems(const MotionVectorItem& a, const MotionVectorItem& b, const RenderObjectEntry* entries,
                              const RenderNode* nodes);

// Items per draw range: max(count / max(workers, 1) + 1, 128).
uint32_t GetMotionVectorRangeSize(uint32_t itemCount, uint32_t workerCount);
// The ranges (first, one past last) the items are cut into; at least one,
// even for no items.
struct MotionVectorRange
{
    uint32_t first;
    uint32_t end;
};
void SplitMotionVectorRanges(uint32_t itemCount, uint32_t workerCount, dynamic_array<MotionVectorRange>& outRanges);

// Whether every one of the 16 elements of the two matrices lies within 1e-5.
bool MotionVectorMatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b);

// The first pass of the shader's active subshader whose light mode is
// MotionVectors (12); null (index -1) when it has none.
Tintwork::Pass* FindMotionVectorPass(const Shader& shader, int32_t& outPassIndex);

// The graphics settings' motion-vector shader is enabled, resolves and is
// supported, and the device can render format 13.
bool MotionVectorsSupported();

// The built-in material over the settings' shader (made on first use, then
// kept and moved to the setting's current shader); null without settings or
// shader.
Material* GetMotionVectorMaterial();

// The items of a list (what RenderMotionVectorPass builds, before sorting):
// entries whose node has motion vectors; a node without previous-frame
// positions whose shader has no motion-vector pass and whose matrix did not
// move is skipped. builtinMaterial may be null (such entries are then
// skipped too).
void BuildMotionVectorItems(const RenderObjectEntry* entries, size_t entryCount, const RenderNode* nodes,
                            const SharedMaterialData* builtinMaterial, Shader* builtinShader,
                            Tintwork::Pass* builtinPass, int32_t builtinPassIndex,
                            const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection,
                            dynamic_array<MotionVectorItem>& outItems);

// The whole pass for one camera render (see the file comment); nothing
// unless the camera's depth-texture mode has both the depth and the motion
// bits, MotionVectorsSupported, and the shader's active subshader has at
// least three passes and a motion-vector pass.
void RenderMotionVectorPass(RenderLoopContext& context, CameraCullingResults& results);

// Puts the pass into the render loop's motion-vector hook, and takes it out.
void InstallMotionVectorPass();
void UninstallMotionVectorPass();
