// Skinning through transform feedback on Mesa's llvmpipe (OpenGL ES 3):
// the skinned vertices read back from the destination buffer against a CPU
// reference for one, two and four bones per vertex with and without normals
// and tangents; the three ways of feeding bone matrices (each forced through
// the capabilities) giving the same vertices; the texture method's three
// textures in turn; the queue run in key order at the request that says
// so; a program that cannot build dropped once, with GPU skinning switched
// off.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Seven vertices cover both parities and, through i % kBones, start on each of the three bones at
// least twice.
const int kVertices = 7;
const int kBones = 3;

// Bone influences of the three record kinds.
struct Influence4
{
    // Field order is the byte layout copied into the influence buffer: 16 bytes of weights, then
    // 16 of indices, 32 for a vertex.
    float weights[4];
    int32_t indices[4];
};
// Two bones take 16 bytes, weights first as above. One-bone vertices have no struct; Influences
// writes a bare 4-byte index for them.
struct Influence2
{
    float weights[2];
    int32_t indices[2];
};

// Bytes of one interleaved vertex. The position is counted whatever the flags say, so all three
// channels give 12 + 12 + 16 = 40.
uint32_t StrideOf(uint32_t flags)
{
    return 12 + ((flags & kSkinWriteNormals) ? 12 : 0) + ((flags & kSkinWriteTangents) ? 16 : 0);
}

// Runs each test on a real device and frees what the helpers made. Skin sends data through the
// device, while Reference works out the same vertices from SourceVertices, Weights and bones, so
// both sides start from equal input. Tests may change the capabilities through caps; TearDown puts
// them back.
class TransformFeedbackSkinningGLES_Context : public ::testing::Test
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, 64, 64));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        caps = &GetGraphicsCapabilities();
        // Saved before the transform feedback check: TearDown writes this copy back even when that
        // check skips the test.
        saved = *caps;
        if (!caps->hasTransformFeedback)
            GTEST_SKIP() << "the context has no transform feedback";
        // Three bones: a turn about z with a shift, a shift, a scaled turn
        // about x.
        bones[0].SetTRS(Vector3f(1.0f, 2.0f, 0.5f), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7f),
                        Vector3f(1, 1, 1));
        bones[1].SetTRS(Vector3f(-3.0f, 0.25f, 1.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
        bones[2].SetTRS(Vector3f(0.0f, -1.0f, 2.0f), AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.1f),
                        Vector3f(1.5f, 1.5f, 1.5f));
    }
    void TearDown() override
    {
        // Without a ready device caps is still null and there is nothing to free.
        if (real && real->Ready())
        {
            // Poses, buffers and programs have to go while the device exists; the reset at the end
            // takes it away. Freeing the programs also lets the next test count them from zero.
            for (GPUSkinPoseBuffer* pose : poses)
                Device().FreeSkinMatrixBuffer(pose);
            for (GfxBuffer* buffer : buffers)
                Device().FreeBuffer(buffer);
            FreeSkinningProgramsGLES(&Device().GetInterface());
            *caps = saved;
        }
        real.reset();
    }

    GfxDeviceGLES& Device() { return *real->device; }

    // Each buffer made here is listed for TearDown, so a test must not free one itself.
    GfxBuffer* NewBuffer(int mode, const void* data, uint64_t size)
    {
        GfxBuffer* buffer = Device().NewVertexBuffer();
        Device().FillBuffer(buffer, mode, 0, size, data, 0);
        buffers.push_back(buffer);
        return buffer;
    }
    TransformFeedbackSkinPoseBuffer* NewPose()
    {
        GPUSkinPoseBuffer* pose = Device().NewSkinMatrixBuffer();
        poses.push_back(pose);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }

    // Vertex i: position (i, 0.5 i, -i) + (0.3, 0, 0), normal and tangent
    // of unit length, tangent w -1 for odd vertices.
    std::vector<float> SourceVertices(uint32_t flags) const
    {
        // Channels are interleaved as position, normal, tangent, the order Reference walks them
        // in. Vertex 1 starts with (1.3, 0.5, -1).
        std::vector<float> out;
        for (int i = 0; i < kVertices; ++i)
        {
            const float f = static_cast<float>(i);
            out.insert(out.end(), {f + 0.3f, 0.5f * f, -f});
            if (flags & kSkinWriteNormals)
            {
                // The constant parts keep the vector from being zero for any f, so there is a
                // length to divide by; the tangent below does the same.
                const Vector3f n = Normalize(Vector3f(1.0f, f, 2.0f));
                out.insert(out.end(), {n.x, n.y, n.z});
            }
            if (flags & kSkinWriteTangents)
            {
                const Vector3f t = Normalize(Vector3f(-f, 1.0f, 0.5f));
                out.insert(out.end(), {t.x, t.y, t.z, (i & 1) ? -1.0f : 1.0f});
            }
        }
        return out;
    }
    // Vertex i on bones i % 3, (i + 1) % 3, (i + 2) % 3 and 0 with weights
    // that sum to 1 (the last two 0 for even vertices).
    void Weights(int i, float out[4], int32_t indices[4]) const
    {
        // Vertex 1 gets 0.5, 0.25, 0.125, 0.125 on bones 1, 2, 0, 0, so bone 0 counts twice.
        // Vertex 2 gets 0.5, 0.5, 0, 0 on bones 2, 0, 1, 0, which leaves its last two influences
        // without effect. These fractions are exact in binary, so the sum is exactly 1.
        const bool even = (i & 1) == 0;
        out[0] = 0.5f;
        out[1] = even ? 0.5f : 0.25f;
        out[2] = even ? 0.0f : 0.125f;
        out[3] = even ? 0.0f : 0.125f;
        indices[0] = i % kBones;
        indices[1] = (i + 1) % kBones;
        indices[2] = (i + 2) % kBones;
        indices[3] = 0;
    }
    GfxBuffer* Influences(int bonesPerVertex)
    {
        // Packed as raw bytes because the record size depends on the bone count: 32, 16 or 4 bytes
        // a vertex.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < kVertices; ++i)
        {
            float w[4];
            int32_t k[4];
            Weights(i, w, k);
            if (bonesPerVertex == 4)
            {
                Influence4 r{{w[0], w[1], w[2], w[3]}, {k[0], k[1], k[2], k[3]}};
                bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r + 1));
            }
            else if (bonesPerVertex == 2)
            {
                // The first two weights scaled to sum 1.
                const float sum = w[0] + w[1];
                // Odd vertices have 0.5 + 0.25 = 0.75, giving 2/3 and 1/3; even ones already sum
                // to 1. Reference has to scale in the same way or the two sides would blend
                // differently.
                Influence2 r{{w[0] / sum, w[1] / sum}, {k[0], k[1]}};
                bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r + 1));
            }
            else
            {
                bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&k[0]), reinterpret_cast<uint8_t*>(&k[0] + 1));
            }
        }
        return NewBuffer(0, bytes.data(), bytes.size());
    }
    // What the program computes, on the CPU: the weighted matrix applied to
    // the position, normals and tangents renormalised, tangent w copied.
    std::vector<float> Reference(int bonesPerVertex, uint32_t flags) const
    {
        const std::vector<float> source = SourceVertices(flags);
        const uint32_t floats = StrideOf(flags) / 4;
        std::vector<float> out;
        for (int i = 0; i < kVertices; ++i)
        {
            float w[4];
            int32_t k[4];
            Weights(i, w, k);
            if (bonesPerVertex == 2)
            {
                const float sum = w[0] + w[1];
                w[0] /= sum;
                w[1] /= sum;
            }
            // Matrices are summed first and applied once. As the transform is linear this equals
            // blending the transformed points.
            float m[16] = {};
            const int used = bonesPerVertex == 1 ? 1 : bonesPerVertex;
            for (int b = 0; b < used; ++b)
            {
                // A single bone counts fully: the 0.5 that Weights gives it is ignored, just as
                // its record carries no weight.
                const float weight = bonesPerVertex == 1 ? 1.0f : w[b];
                for (int e = 0; e < 16; ++e)
                    m[e] += bones[k[b]].m_Data[e] * weight;
            }
            const float* v = source.data() + static_cast<size_t>(i) * floats;
            // The matrix is column-major, with the translation in elements 12 to 14. A w of 1 adds
            // it for positions, 0 leaves it out for directions.
            auto apply = [&](const float* in, float wComponent, float* result) {
                for (int r = 0; r < 3; ++r)
                    result[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * wComponent;
            };
            float p[3];
            apply(v, 1.0f, p);
            out.insert(out.end(), p, p + 3);
            // Moves past the channels present, so the tangent is found at float 6 with normals and
            // at float 3 without.
            int at = 3;
            if (flags & kSkinWriteNormals)
            {
                float n[3];
                apply(v + at, 0.0f, n);
                const Vector3f unit = Normalize(Vector3f(n[0], n[1], n[2]));
                out.insert(out.end(), {unit.x, unit.y, unit.z});
                at += 3;
            }
            if (flags & kSkinWriteTangents)
            {
                float t[3];
                apply(v + at, 0.0f, t);
                const Vector3f unit = Normalize(Vector3f(t[0], t[1], t[2]));
                out.insert(out.end(), {unit.x, unit.y, unit.z, v[at + 3]});
            }
        }
        return out;
    }
    std::vector<float> ReadBack(GfxBuffer* buffer, size_t floats)
    {
        // Filled with a value the vertices do not hold, so missing storage or a failed mapping
        // makes the comparison fail.
        std::vector<float> out(floats, -999.0f);
        DataBufferGLES* storage = DrawBufferStorageOf(buffer).GetStorage();
        if (storage == nullptr)
            return out;
        const void* mapped = storage->Map(0, static_cast<int64_t>(floats * 4), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(out.data(), mapped, floats * 4);
        storage->Unmap();
        return out;
    }
    // Skins the vertices with the given bones per vertex and channels
    // through a new pose buffer; the destination's floats.
    std::vector<float> Skin(int bonesPerVertex, uint32_t flags, TransformFeedbackSkinPoseBuffer** outPose = nullptr)
    {
        const std::vector<float> source = SourceVertices(flags);
        GfxBuffer* vertices = NewBuffer(0, source.data(), source.size() * 4);
        GfxBuffer* influences = Influences(bonesPerVertex);
        GfxBuffer* destination = NewBuffer(3, nullptr, source.size() * 4);
        TransformFeedbackSkinPoseBuffer* pose = NewPose();
        // Writing the matrices also settles the pose's method, so it has to come before the run.
        Device().WriteSkinMatrices(pose, bones, kBones);
        GPUSkinningInfo info = {influences, kVertices, StrideOf(flags)};
        // The final true runs the queue within this call, so the destination is filled before
        // ReadBack maps it.
        Device().RunGpuSkinning(info, vertices, pose, destination, kVertices, bonesPerVertex, flags, true);
        if (outPose != nullptr)
            *outPose = pose;
        return ReadBack(destination, source.size());
    }

    static void ExpectNear(const std::vector<float>& expected, const std::vector<float>& actual, float tolerance)
    {
        // A size mismatch ends only this helper, before the loop could index past the end of
        // actual; the calling test goes on.
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(expected[i], actual[i], tolerance) << "float " << i;
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    // Null until SetUp has a device. It points at the live capabilities, so a change takes effect
    // for the next call that reads them.
    GfxDeviceCaps* caps = nullptr;
    GfxDeviceCaps saved;
    Matrix4x4f bones[kBones];
    std::vector<GfxBuffer*> buffers;
    std::vector<GPUSkinPoseBuffer*> poses;
};
}  // namespace

// Three bone counts by three channel sets under the context's own capabilities, so the nine keys
// differ only in bones and channels.
TEST_F(TransformFeedbackSkinningGLES_Context, SkinnedVerticesMatchTheCpuForEveryBoneCountAndChannelSet)
{
    EXPECT_TRUE(caps->hasGPUSkinning) << "transform feedback gives GPU skinning";
    const uint32_t channelSets[] = {kSkinWritePositions, kSkinWritePositions | kSkinWriteNormals,
                                    kSkinWritePositions | kSkinWriteNormals | kSkinWriteTangents};
    for (int bonesPerVertex : {1, 2, 4})
    {
        for (uint32_t flags : channelSets)
        {
            SCOPED_TRACE(std::to_string(bonesPerVertex) + " bones, flags " + std::to_string(flags));
            ExpectNear(Reference(bonesPerVertex, flags), Skin(bonesPerVertex, flags), 1e-5f);
        }
    }
    // One program per key: nine variants over the uniform method.
    EXPECT_EQ(9u, GetSkinningProgramCountGLES());
    EXPECT_EQ(0u, GetQueuedSkinningCountGLES());
}

TEST_F(TransformFeedbackSkinningGLES_Context, EachWayOfFeedingBonesGivesTheSameVertices)
{
    const uint32_t flags = kSkinWritePositions | kSkinWriteNormals | kSkinWriteTangents;
    const std::vector<float> reference = Reference(4, flags);
    struct Case
    {
        const char* name;
        int32_t vertexUniformComponents;
        bool uniformBuffers;
        int32_t expectedKind;
    } cases[] = {
        {"uniform vectors", saved.gles.maxVertexUniformComponents, saved.gles.hasUniformBuffers, kTFMethodUniform},
        // (64 / 4 - 10) / 3 = 2 bones: eight do not fit.
        {"a uniform buffer", 64, true, kTFMethodUniformBuffer},
        {"float textures", 64, false, kTFMethodTexture},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before Skin, whose new pose picks its method from these values.
        caps->gles.maxVertexUniformComponents = c.vertexUniformComponents;
        caps->gles.hasUniformBuffers = c.uniformBuffers && saved.gles.hasUniformBuffers;
        TransformFeedbackSkinPoseBuffer* pose = nullptr;
        ExpectNear(reference, Skin(4, flags, &pose), 1e-5f);
        ASSERT_NE(nullptr, pose->GetMethod());
        EXPECT_EQ(c.expectedKind, pose->GetMethod()->GetKind());
        // Three bones are written but room is made for eight, which is why a limit of two rules
        // out the uniform vectors above.
        EXPECT_EQ(8u, pose->GetCapacity());
    }
}

// Keeps one pose through four writes, unlike the tests that use Skin, because the turn of the
// textures is state held by the pose's method.
TEST_F(TransformFeedbackSkinningGLES_Context, TheTextureMethodUsesItsThreeTexturesInTurnEachAsHighAsTheCapacity)
{
    caps->gles.maxVertexUniformComponents = 64;
    caps->gles.hasUniformBuffers = false;
    const uint32_t flags = kSkinWritePositions;
    const std::vector<float> source = SourceVertices(flags);
    GfxBuffer* vertices = NewBuffer(0, source.data(), source.size() * 4);
    GfxBuffer* influences = Influences(1);
    GfxBuffer* destination = NewBuffer(3, nullptr, source.size() * 4);
    TransformFeedbackSkinPoseBuffer* pose = NewPose();
    // Only the first three matrices reach the vertices; the identities behind them just raise the
    // bone count and with it the texture height.
    std::vector<Matrix4x4f> many(64);
    for (Matrix4x4f& m : many)
        m.SetIdentity();
    std::copy(bones, bones + kBones, many.begin());
    const GPUSkinningInfo info = {influences, kVertices, StrideOf(flags)};
    // The drop to 40 comes after the first texture was made for 64, and the fourth write is the
    // one that returns to it.
    const int sizes[] = {64, 40, 40, 40};
    std::vector<int> order;
    for (int bonesWritten : sizes)
    {
        Device().WriteSkinMatrices(pose, many.data(), bonesWritten);
        const TextureTFMethod* method = static_cast<const TextureTFMethod*>(pose->GetMethod());
        ASSERT_EQ(kTFMethodTexture, method->GetKind());
        order.push_back(method->GetCurrentIndex());
        Device().RunGpuSkinning(info, vertices, pose, destination, kVertices, 1, flags, true);
        // With 40 rows the shader reads bone 2 at height 2.5 / 40 = 0.0625; in a texture still 64
        // high that would be row 4, an identity, and the comparison would fail.
        ExpectNear(Reference(1, flags), ReadBack(destination, source.size()), 1e-5f);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), order);
    // The first texture, made for 64 bones, is made again for 40 when its
    // turn comes back (rows of 64 would be read at the wrong heights).
    const TextureTFMethod* method = static_cast<const TextureTFMethod*>(pose->GetMethod());
    EXPECT_EQ(40u, method->GetTextureBones(0));
    EXPECT_EQ(40u, method->GetTextureBones(1));
    EXPECT_EQ(40u, method->GetTextureBones(2));
}

TEST_F(TransformFeedbackSkinningGLES_Context, RequestsWaitForTheOneThatRunsTheQueue)
{
    const uint32_t plain = kSkinWritePositions;
    const uint32_t lit = kSkinWritePositions | kSkinWriteNormals;
    struct Request
    {
        uint32_t flags;
        GfxBuffer* destination;
    };
    std::vector<Request> requests;
    // The lit request is made first although normals add 2 to its key, so key order differs from
    // request order.
    for (uint32_t flags : {lit, plain, plain})
    {
        const std::vector<float> source = SourceVertices(flags);
        GfxBuffer* vertices = NewBuffer(0, source.data(), source.size() * 4);
        GfxBuffer* influences = Influences(2);
        GfxBuffer* destination = NewBuffer(3, nullptr, source.size() * 4);
        TransformFeedbackSkinPoseBuffer* pose = NewPose();
        Device().WriteSkinMatrices(pose, bones, kBones);
        const GPUSkinningInfo info = {influences, kVertices, StrideOf(flags)};
        // Taken before the push below: two stored requests mean this is the third.
        const bool last = requests.size() == 2;
        Device().RunGpuSkinning(info, vertices, pose, destination, kVertices, 2, flags, last);
        requests.push_back({flags, destination});
        if (!last)
            EXPECT_EQ(requests.size(), GetQueuedSkinningCountGLES());
    }
    EXPECT_EQ(0u, GetQueuedSkinningCountGLES());
    EXPECT_EQ(2u, GetSkinningProgramCountGLES()) << "the two plain requests share a program";
    // Each destination is compared under its own channel set, so a request run with another one's
    // program or buffers would show.
    for (const Request& r : requests)
        ExpectNear(Reference(2, r.flags), ReadBack(r.destination, Reference(2, r.flags).size()), 1e-5f);
}

TEST_F(TransformFeedbackSkinningGLES_Context, AProgramThatCannotBuildIsDroppedOnceAndEndsGpuSkinning)
{
    // Room claimed for far more uniform vectors than the context has: the
    // uniform method's program of 4,000 bones cannot build.
    caps->gles.maxVertexUniformComponents = 1 << 20;
    const uint32_t flags = kSkinWritePositions;
    const std::vector<float> source = SourceVertices(flags);
    GfxBuffer* vertices = NewBuffer(0, source.data(), source.size() * 4);
    GfxBuffer* influences = Influences(1);
    GfxBuffer* destination = NewBuffer(3, nullptr, source.size() * 4);
    TransformFeedbackSkinPoseBuffer* pose = NewPose();
    // With 1 << 20 components there seem to be 262,144 vectors, room for (262,144 - 10) / 3 =
    // 87,378 bones, so 4,000 are accepted. The shader then declares 12,000 vectors.
    std::vector<Matrix4x4f> many(4000);
    for (Matrix4x4f& m : many)
        m.SetIdentity();
    Device().WriteSkinMatrices(pose, many.data(), 4000);
    // Guards the premise: with another method the program might build and the checks below would
    // not apply.
    ASSERT_EQ(kTFMethodUniform, pose->GetMethod()->GetKind());
    const GPUSkinningInfo info = {influences, kVertices, StrideOf(flags)};
    glestest::ConsoleCaptureGLES console;
    Device().RunGpuSkinning(info, vertices, pose, destination, kVertices, 1, flags, true);
    // The repeat has to find the failure remembered; a second attempt to build would print the
    // message again.
    Device().RunGpuSkinning(info, vertices, pose, destination, kVertices, 1, flags, true);
    const std::string printed = console.Get();
    // A driver may reject the oversized array when compiling or only when linking, so either
    // message is accepted.
    const bool vertexFailed = printed.find("ERROR: Unable to compile Transform Feedback vertex shader!\n") !=
                              std::string::npos;
    const bool linkFailed = printed.find("ERROR: Unable to link Transform Feedback shader!\n") != std::string::npos;
    EXPECT_TRUE(vertexFailed || linkFailed) << printed;
    // Once for the key.
    const std::string message = vertexFailed ? "ERROR: Unable to compile Transform Feedback vertex shader!\n"
                                             : "ERROR: Unable to link Transform Feedback shader!\n";
    // First and last occurrence at the same place means a single message; the check above covers
    // the case where there is none.
    EXPECT_EQ(printed.find(message), printed.rfind(message));
    EXPECT_EQ(0u, GetQueuedSkinningCountGLES()) << "nothing queued for a program that did not build";
    EXPECT_EQ(0u, GetSkinningProgramCountGLES());
    EXPECT_FALSE(caps->hasGPUSkinning);
}

TEST_F(TransformFeedbackSkinningGLES_Context, NoPoseBufferWithoutTransformFeedback)
{
    caps->hasTransformFeedback = false;
    EXPECT_EQ(nullptr, Device().NewSkinMatrixBuffer());
    caps->hasTransformFeedback = true;
    GPUSkinPoseBuffer* pose = Device().NewSkinMatrixBuffer();
    ASSERT_NE(nullptr, pose);
    // Freed by hand because it was made without NewPose and so is not in poses.
    Device().FreeSkinMatrixBuffer(pose);
}
