#pragma once

// Skinning on the GPU through transform feedback: generated GLSL programs,
// cached by their variant, read the bind-pose vertices (float positions,
// then float normals and tangents when the channel flags have them) and one
// bone-influence record per vertex, and write the skinned vertices,
// interleaved "out_pos", "out_normal", "out_tangent", into the destination
// vertex buffer while rasterization is off.
//
// The program key: bones per vertex x 0x10000 + channel flags (bit 0
// positions, bit 1 normals, bit 7 tangents) + the pose buffer's method kind
// x 0x80000 + its capacity x 0x2000000. Requests queue by key (equal keys in
// arrival order) and the queue runs when a request says so. Bone-influence
// records: 4 bones 32 bytes (four weights, four int32 indices), 2 bones 16
// (two weights, two indices), 1 bone 4 (one index).
//
// A program that does not build is logged once for its key ("ERROR: Unable
// to compile Transform Feedback vertex shader!\n", "... fragment shader!\n"
// or "ERROR: Unable to link Transform Feedback shader!\n"), its requests are
// dropped, and the capabilities stop reporting GPU skinning so that skinned
// renderers take the CPU path from then on. A fragment shader that failed
// is not kept. Main thread (the GL context's); no locks.

#include <cstdint>
#include <string>

class GfxBuffer;
class GLInterfaceGLES;
class TransformFeedbackSkinPoseBuffer;
struct GfxDeviceCaps;

enum SkinningChannelFlagsGLES : uint32_t
{
    kSkinWritePositions = 1u << 0,
    kSkinWriteNormals = 1u << 1,
    kSkinWriteTangents = 1u << 7,
};

uint64_t SkinningProgramKeyGLES(uint32_t bonesPerVertex, uint32_t flags, int32_t methodKind, uint32_t capacity);
// The shared fragment shader's text, and a variant's vertex shader text.
std::string SkinningFragmentShaderSourceGLES(bool es);
std::string SkinningVertexShaderSourceGLES(bool es, uint32_t capacity, int32_t methodKind, uint32_t bonesPerVertex,
                                           uint32_t flags);

// The bind-pose vertices the program reads.
struct SkinningSourceGLES
{
    GfxBuffer* buffer;
    uint32_t stride;
};

// Queues a request (building its program when the cache has none) and, with
// runNow, runs the queue: every request drawn as points into its
// destination, in key order. False when the request was dropped.
bool RunGpuSkinningGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps, const SkinningSourceGLES& source,
                        GfxBuffer* boneInfluences, TransformFeedbackSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                        int32_t vertexCount, int32_t bonesPerVertex, uint32_t flags, bool runNow);
// Deletes the shared fragment shader, every cached program and its vertex
// shader, and forgets the keys that failed (device destruction, resource
// reload).
void FreeSkinningProgramsGLES(GLInterfaceGLES* gl);

size_t GetSkinningProgramCountGLES();
size_t GetQueuedSkinningCountGLES();
