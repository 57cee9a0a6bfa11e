/*
 * Drives the graphics device's shared base behaviour without a real graphics API and compares the
 * outcome with fixed values. NullGfxDevice serves where the result can be read back through
 * getters, and RecordingGfxDevice where a back-end failure is scripted or the order of the
 * device's nested calls is the point. Some device operations reach through the global device for
 * projection conversion, capabilities or fences, so those tests install one with
 * ScopedGlobalGfxDevice before their first such call. Texture IDs, reload hooks, callback lists
 * and the global device pointer outlive a single test, so the tests on them use a fresh process,
 * compare differences or put the earlier value back.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

// Pins the values that a freshly built device reports before anything is set. Code that compares
// new state with old state depends on these starting values, so changing a default in the device
// has to be matched here.
TEST(GfxDevice_Device, StartsWithTheBaseState)
{
    NullGfxDevice device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        // Only the x components of the eight light position vectors start at 1. For example,
        // vector 8 is (1, 0, 0, 0), while vectors 7 and 16 are all zero.
        const float x = (i >= kShaderVecQuarnLightPosition0 && i <= kShaderVecQuarnLightPosition7) ? 1.0f : 0.0f;
        EXPECT_EQ(Vector4f(x, 0.0f, 0.0f, 0.0f), values.GetVectors()[i]) << "vector " << i;
    }
    // These two checks fix the slot numbers themselves. The loop above uses the names, so it would
    // still pass if the whole range of lights moved to other indices.
    EXPECT_EQ(8, kShaderVecQuarnLightPosition0);
    EXPECT_EQ(15, kShaderVecQuarnLightPosition7);
    Matrix4x4f zero;
    zero.SetZero();
    for (int i = 0; i < kShaderMatCount; ++i)
        EXPECT_TRUE(SameMatrixBits(zero, values.GetMatrices()[i])) << "matrix " << i;
    for (int i = 0; i < kShaderTexCount; ++i)
    {
        const BuiltinTextureSlot& slot = values.GetTextures()[i];
        EXPECT_EQ(0u, slot.textureId);
        EXPECT_EQ(0, slot.dimension);
        // 6 is kTexDimMatchAll, so an untouched slot accepts a texture of any dimension although
        // its own dimension is 0 (kTexDimNone).
        EXPECT_EQ(6, slot.acceptedDimension);
        EXPECT_EQ(-1, slot.defaultNameHandle);
    }

    EXPECT_EQ(kGfxRendererNull, device.GetRenderer());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(-1, device.GetRenderTargetState()[0]);
    EXPECT_EQ(0, device.GetRenderTargetState()[1]);
    EXPECT_EQ(0, device.GetPassMode());
    EXPECT_EQ(-1, device.GetForcedCullMode());
    EXPECT_EQ(0u, device.GetTransformDirtyFlags());
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // Comparing addresses shows that all stages start on one shared record, whose location of
        // -1 is the unset value.
        EXPECT_EQ(device.GetStageParameterRecord(0), device.GetStageParameterRecord(stage));
        EXPECT_EQ(-1, device.GetStageParameterRecord(stage)->location);
    }
    EXPECT_EQ(0.0f, device.GetGlobalDepthBias());
    EXPECT_EQ(0, device.GetExtraStencilRefBits());
    EXPECT_FALSE(device.IsProjectionFlipped());
}

// Follows a flip through the three places that must agree: the API projection, the x of the
// projection parameters and the view-projection matrix. All comparisons of matrices are exact,
// since changing a sign twice loses no precision.
TEST(GfxDevice_Device, FlippingTheProjectionNegatesRowOneOnceAndRestoresItExactly)
{
    NullGfxDevice device;
    // The device converts its projection through the global device, so one must be installed
    // before SetCameraProjection runs. Here the device serves as its own converter.
    ScopedGlobalGfxDevice global(device);
    GetGraphicsCapabilities().clipDepthMinusOneToOne = true;  // projections used as given
    const Matrix4x4f view = MakeCountingMatrix(100.0f);
    const Matrix4x4f projection = MakeCountingMatrix(1.0f);
    device.SetCameraViewMatrix(view);
    device.SetCameraProjection(projection);
    device.RecomputeViewProjection();
    // This is a reference to the device's live values, so the checks below see each update without
    // fetching it again.
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    device.SetFlipProjectionY(true);
    Matrix4x4f flipped = projection;
    // Elements are stored column by column, so index 5 is row 1 of column 1 and index 13 is row 1
    // of column 3. With this matrix 6 becomes -6 and 14 becomes -14, while indices 1 and 9 keep
    // their signs.
    flipped[5] = -flipped[5];
    flipped[13] = -flipped[13];
    EXPECT_TRUE(SameMatrixBits(flipped, device.GetApiProjection()));
    EXPECT_EQ(-1.0f, values.GetVectorParam(kShaderVecProjectionParams).x);
    // The flip refreshes the view-projection by itself; no second RecomputeViewProjection call is
    // made between the flip and this check.
    EXPECT_TRUE(SameMatrixBits(flipped * view, values.GetMatrixParam(kShaderMatQuarnMatrixVP)));
    EXPECT_TRUE(device.IsProjectionFlipped());

    device.SetFlipProjectionY(true);  // the same value: nothing happens
    // If the setter negated on each call instead of comparing with the current value, this second
    // call would have turned elements 5 and 13 positive again.
    EXPECT_TRUE(SameMatrixBits(flipped, device.GetApiProjection()));

    device.SetFlipProjectionY(false);
    EXPECT_TRUE(SameMatrixBits(projection, device.GetApiProjection()));
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_TRUE(SameMatrixBits(projection * view, values.GetMatrixParam(kShaderMatQuarnMatrixVP)));
    EXPECT_EQ(38, kShaderVecProjectionParams);
}

// Shows which derived matrices each setter refreshes at once and which wait. SetCameraViewMatrix
// updates the inverse view and the view-projection immediately, while the model-view matrix is
// computed on request from the dirty flags.
TEST(GfxDevice_Device, CameraViewMatrixResetsTheModelAndKeepsItsInverseAndViewProjection)
{
    NullGfxDevice device;
    ScopedGlobalGfxDevice global(device);
    GetGraphicsCapabilities().clipDepthMinusOneToOne = true;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device.SetCameraProjection(projection);
    // Gives the model matrix a value other than identity, so that the reset made by
    // SetCameraViewMatrix can be observed.
    device.SetModelMatrix(MakeCountingMatrix(7.0f));

    Matrix4x4f view;
    view.SetTR(Vector3f(1.0f, -2.0f, 5.0f), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)));
    device.SetCameraViewMatrix(view);

    EXPECT_TRUE(device.GetModelMatrix().IsIdentity(0.0f)) << "the model matrix is reset";
    // The flags add up: the projection bit is still set from the earlier SetCameraProjection, and
    // nothing has yet asked for the model-view matrix, which would clear the other two.
    EXPECT_EQ((uint32_t)(GfxDevice::kModelMatrixChanged | GfxDevice::kViewMatrixChanged | GfxDevice::kProjectionChanged),
              device.GetTransformDirtyFlags());
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_TRUE(SameMatrixBits(view, device.GetCameraViewMatrix()));
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(view, inverse));
    // The inverse is compared with a tolerance because it may be reached by different arithmetic
    // than the full inversion used here. The view itself and the product are compared exactly.
    EXPECT_TRUE(CompareApproximately(inverse, values.GetMatrixParam(kShaderMatQuarnMatrixInvV), 1e-5f));
    EXPECT_TRUE(SameMatrixBits(projection * view, values.GetMatrixParam(kShaderMatQuarnMatrixVP)));

    // The model-view matrix follows bits 0 and 1 only.
    EXPECT_TRUE(SameMatrixBits(view, device.GetModelViewMatrix()));
    // Reading the model-view matrix consumed the model and view bits. The projection bit is left
    // standing, because that matrix does not depend on the projection.
    EXPECT_EQ((uint32_t)GfxDevice::kProjectionChanged, device.GetTransformDirtyFlags());
    device.SetCameraProjection(MakeCountingMatrix(3.0f));
    EXPECT_TRUE(SameMatrixBits(view, device.GetModelViewMatrix())) << "a new projection does not recompute it";
    // The expected product still uses the first projection. A caller that changes only the
    // projection must call RecomputeViewProjection before using the view-projection matrix.
    EXPECT_TRUE(SameMatrixBits(projection * view, values.GetMatrixParam(kShaderMatQuarnMatrixVP)))
        << "SetCameraProjection leaves the view-projection to RecomputeViewProjection";

    const Matrix4x4f model = MakeCountingMatrix(-4.0f);
    device.SetModelMatrix(model);
    // The order is view times model, so a vertex goes through the model matrix first. Setting the
    // model marked the cached product stale, and this read recomputes it.
    EXPECT_TRUE(SameMatrixBits(view * model, device.GetModelViewMatrix()));
}

// Checks the conversion from a depth range of -1 to 1 into 0 to 1. For each column, the new row 2
// is half of row 2 plus half of row 3, which maps z/w = -1 to 0 and z/w = 1 to 1.
TEST(GfxDevice_Device, ApiProjectionHalvesTheDepthRowUnlessClipDepthRunsFromMinusOne)
{
    NullGfxDevice device;
    const Matrix4x4f original = MakeCountingMatrix(1.0f);
    struct Case
    {
        bool clipDepthMinusOneToOne;
        bool flip;
    };
    // The {true, true} case matters: when clip depth already starts at -1 the matrix is left
    // wholly untouched, and the flip request is ignored here too.
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m = original;
        device.ToApiProjection(m, c.clipDepthMinusOneToOne, c.flip);
        Matrix4x4f expected = original;
        if (!c.clipDepthMinusOneToOne)
        {
            for (int column = 0; column < 4; ++column)
            {
                // The flip negates row 1 in all four columns, unlike SetFlipProjectionY in the
                // earlier test, which changed only elements 5 and 13. Rows 1 and 2 do not feed
                // each other, so the order of the two steps is free.
                if (c.flip)
                    expected[column * 4 + 1] = -expected[column * 4 + 1];
                expected[column * 4 + 2] = 0.5f * expected[column * 4 + 2] + 0.5f * expected[column * 4 + 3];
            }
        }
        EXPECT_TRUE(SameMatrixBits(expected, m)) << "clip " << c.clipDepthMinusOneToOne << " flip " << c.flip;
    }
    Matrix4x4f m = original;
    device.ToApiProjection(m, false, false);
    // Spelled out for two columns: element 2 becomes 0.5 * 3 + 0.5 * 4 = 3.5 and element 14
    // becomes 0.5 * 15 + 0.5 * 16 = 15.5. This guards against the loop above repeating a mistake
    // in its indexing.
    EXPECT_EQ(0.5f * 3.0f + 0.5f * 4.0f, m[2]);
    EXPECT_EQ(0.5f * 15.0f + 0.5f * 16.0f, m[14]);
}

// Uses two devices to show who does the conversion: the state lives in one device, but the call to
// ToApiProjection arrives at the global one.
TEST(GfxDevice_Device, CameraProjectionIsConvertedByTheBackEndWithTheCapabilityAndFlipFlags)
{
    RecordingGfxDevice backend;
    ScopedGlobalGfxDevice global(backend);
    NullGfxDevice device;
    device.SetFlipProjectionY(true);
    const Matrix4x4f projection = MakeCountingMatrix(1.0f);
    device.SetCameraProjection(projection);

    // Exactly one call is expected, so the SetFlipProjectionY made before any projection was given
    // did not trigger a conversion of its own.
    ASSERT_EQ(1, backend.CountCalls(kGfxOp_ToApiProjection));
    EXPECT_EQ("false", backend.GetCallsTo(kGfxOp_ToApiProjection)[0]->arguments[1].text);
    EXPECT_EQ("true", backend.GetCallsTo(kGfxOp_ToApiProjection)[0]->arguments[2].text);
    EXPECT_TRUE(SameMatrixBits(projection, device.GetCameraProjection())) << "kept as given";
    Matrix4x4f expected = projection;
    // The qualified name bypasses virtual dispatch, so this runs the base conversion directly and
    // gives the reference result for clip false and flip true.
    backend.NullGfxDevice::ToApiProjection(expected, false, true);
    EXPECT_TRUE(SameMatrixBits(expected, device.GetApiProjection()));
    EXPECT_EQ((uint32_t)GfxDevice::kProjectionChanged, device.GetTransformDirtyFlags());
}

TEST(GfxDevice_Device, ModelMatrixWithFlagsSetsTheMirroredWinding)
{
    RecordingGfxDevice device;
    // Flag value 4 turns the mirrored winding on, and 3 (the two lower bits) leaves it off, so
    // only bit 2 decides. Each call records three entries: itself, SetModelMatrix and
    // SetMirroredModelWinding. Entries 0 to 2 belong to the first call and 3 to 5 to the second.
    device.SetModelMatrixAndFlags(Matrix4x4f::identity, 4);
    device.SetModelMatrixAndFlags(Matrix4x4f::identity, 3);
    const std::vector<std::string> calls = device.GetCallTexts(1);
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ("SetModelMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})", calls[1]);
    EXPECT_EQ("SetMirroredModelWinding(true)", calls[2]);
    EXPECT_EQ("SetMirroredModelWinding(false)", calls[5]);
}

// A back-end failure does not surface as a null pointer. Callers have to look at
// kGfxSurfaceCreationFailed (0x40) in the record's flags, and the record must still be freed
// through the device.
TEST(GfxDevice_Device, FailedSurfaceCreationStillGivesARecordFlagged0x40)
{
    RecordingGfxDevice device;
    device.scripts.BackendCreateColorSurface = [](GfxRenderSurface*, uint32_t) { return false; };
    GfxRenderSurface* color = device.NewColorTargetSurface(21, 32, 16, 2, 1, 7, 0x10, 0x4);
    ASSERT_NE(nullptr, color);
    // The requested 0x4 is kept and 0x40 is added, giving 0x44. The 0x10 passed just before it is
    // a separate argument and does not show up in the flags.
    EXPECT_EQ(0x44u, color->flags);
    EXPECT_EQ(21u, color->textureID);
    EXPECT_EQ(32, color->width);
    EXPECT_EQ(16, color->height);
    EXPECT_EQ(2, color->samples);
    EXPECT_EQ(1, color->depth);
    EXPECT_EQ(7, color->format);
    EXPECT_EQ(1, color->colorSurface);
    EXPECT_EQ(0, color->backBuffer);

    GfxRenderSurface* depth = device.NewDepthTargetSurface(22, 32, 16, 1, 3, 0, 0);
    // The scripted failure covers colour surfaces only, so this record has no failure flag. The
    // fifth argument, 3, does not end up in the depth field, which stays 1.
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(0u, depth->flags);
    EXPECT_EQ(1, depth->depth);
    EXPECT_EQ(0, depth->colorSurface);

    device.FreeTargetSurface(color);
    device.FreeTargetSurface(depth);
    // FreeTargetSurface takes the pointer by reference and clears it, so the caller is not left
    // holding a freed record.
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(nullptr, depth);
    EXPECT_EQ(2, device.CountCalls(kGfxOp_FreeTargetSurface));
}

TEST(GfxDevice_Device, FreeingABackBufferOrNullSurfaceDoesNothing)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice global(device);
    GfxRenderSurface* back = device.GetScreenColorSurface();
    GfxRenderSurface* kept = back;
    device.FreeTargetSurface(back);
    // The back-buffer pointer is not cleared, because the record belongs to the device and stays
    // in use. A cleared pointer therefore means that the surface really was freed.
    EXPECT_EQ(kept, back);
    GfxRenderSurface* none = nullptr;
    device.FreeTargetSurface(none);
    EXPECT_EQ(nullptr, none);
    for (const RecordedGfxCall& call : device.GetCalls())
        EXPECT_NE(kGfxOp_BackendDestroySurface, call.slot) << call.ToString();

    // A render-texture surface waits for the global device's job fences first.
    device.ClearCalls();
    GfxRenderSurface* surface = device.NewColorTargetSurface(30, 8, 8, 1, 1, 0, 0, 0);
    device.ClearCalls();
    device.FreeTargetSurface(surface);
    // The order is the contract: pending jobs may still use the surface, so the wait comes before
    // the API surface is destroyed, and the record goes last because the destroy call still needs
    // it.
    EXPECT_EQ((std::vector<std::string>{"FreeTargetSurface(surface1)", "WaitAsyncJobFences()",
                                        "BackendDestroySurface(surface1)", "FreeSurfaceRecord(surface1)"}),
              device.GetCallTexts(1));
}

TEST(GfxDevice_Device, ScreenSurfacesAreCopiedIntoTheBackBufferRecords)
{
    NullGfxDevice device;
    GfxRenderSurface* color = device.NewColorTargetSurface(40, 320, 200, 4, 1, 9, 0, 0);
    GfxRenderSurface* depth = device.NewDepthTargetSurface(41, 320, 200, 4, 2, 0, 0);
    // The contents are copied into the device's own two records and marked as back buffers there.
    // The caller keeps ownership of both sources and has to free them, as the end of this test
    // does.
    device.SetScreenSurfaces(color, depth);
    GfxRenderSurface* screenColor = device.GetScreenColorSurface();
    EXPECT_NE(color, screenColor);
    EXPECT_EQ(320, screenColor->width);
    EXPECT_EQ(40u, screenColor->textureID);
    EXPECT_EQ(1, screenColor->backBuffer);
    EXPECT_EQ(1, device.GetScreenDepthSurface()->backBuffer);
    EXPECT_EQ(0, device.GetScreenDepthSurface()->colorSurface);
    EXPECT_EQ(0, color->backBuffer) << "the source stays a render-texture record";

    // The copy is a separate record that differs in its texture ID and needs its own
    // FreeTargetSurface call.
    GfxRenderSurface* copy = device.CopySurfaceRecordAs(77, color);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(77u, copy->textureID);
    EXPECT_EQ(320, copy->width);
    EXPECT_EQ(4, copy->samples);
    device.FreeTargetSurface(copy);
    device.FreeTargetSurface(color);
    device.FreeTargetSurface(depth);
}

TEST(GfxDevice_Device, BoundTargetSizeComesFromTheFirstColorSurface)
{
    NullGfxDevice device;
    device.ResizeScreen(1024, 768);
    EXPECT_EQ(1024, device.GetBoundTargetWidth());
    EXPECT_EQ(768, device.GetBoundTargetHeight());
    // Value-initialising leaves all colour pointers null and the count at 0. The bound size then
    // reads 0 by 0 instead of keeping the 1024 by 768 of the screen.
    RenderTargetSetup setup = {};
    device.BindRenderTargets(setup);  // no colour surface bound
    EXPECT_EQ(0, device.GetBoundTargetWidth());
    EXPECT_EQ(0, device.GetBoundTargetHeight());
}

TEST(GfxDevice_Device, RenderTargetSizesAreLimitedByTheCapabilities)
{
    NullGfxDevice device;
    ScopedGlobalGfxDevice global(device);
    GetGraphicsCapabilities().maxRenderTextureSize = 4096;
    // The limit is inclusive and is applied to each side on its own: 4096 passes, while 4097 on
    // either side fails even if the other is only 16.
    EXPECT_TRUE(device.CanCreateRenderTargetOfSize(4096, 4096));
    EXPECT_FALSE(device.CanCreateRenderTargetOfSize(4097, 16));
    EXPECT_FALSE(device.CanCreateRenderTargetOfSize(16, 4097));
    device.SetCapsFlag(5);
    EXPECT_EQ(5, GetGraphicsCapabilities().deviceFlagValue);
}

TEST(GfxDevice_Device, FirstTextureIdOfTheProcessIs11)
{
    // The counter is process-wide: look at it in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NullGfxDevice device;
            const GfxTextureId first = device.CreateTextureId();
            const GfxTextureId second = device.CreateTextureId();
            const int unique = device.NextUniqueId();
            std::_Exit(first == 11 && second == 12 && unique == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GfxDevice_Device, TextureIdsAreUniqueAcrossThreads)
{
    NullGfxDevice device;
    const int kThreads = 4;
    const int kPerThread = 2000;
    std::vector<std::vector<GfxTextureId>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread appends only to its own inner vector, and the outer one is sized beforehand,
        // so no lock is needed. The index is captured by value because the loop goes on changing
        // it.
        threads.emplace_back([&device, &ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureId());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<GfxTextureId> all;
    for (const std::vector<GfxTextureId>& perThread : ids)
    {
        EXPECT_TRUE(std::is_sorted(perThread.begin(), perThread.end()));
        all.insert(perThread.begin(), perThread.end());
    }
    // The set drops duplicates, so a size of 4 * 2000 = 8000 proves that no ID was handed out
    // twice.
    ASSERT_EQ((size_t)(kThreads * kPerThread), all.size());
    EXPECT_GE(*all.begin(), 11u);
    // 8000 distinct IDs spanning exactly 7999 leave no room for a hole. This holds only while
    // nothing else in the process draws IDs during the run.
    EXPECT_EQ((GfxTextureId)(kThreads * kPerThread - 1), *all.rbegin() - *all.begin()) << "no gaps";
}

TEST(GfxDevice_Device, DefaultStreamsHoldTheirConstantWordsAndGrowByPowersOfTwo)
{
    NullGfxDevice device;
    struct Case
    {
        int vertexCount;
        uint64_t expectedBytes;
    };
    // max(count, 2) vertices, rounded up to a power of two; never shrinks.
    const Case cases[] = {{0, 16}, {1, 16}, {2, 16}, {3, 32}, {4, 32}, {5, 64}, {2, 64}, {9, 128}};
    for (const Case& c : cases)
    {
        VertexBuffer* stream0 = device.GetDefaultVertexStream(0, c.vertexCount);
        VertexBuffer* stream1 = device.GetDefaultVertexStream(1, c.vertexCount);
        ASSERT_NE(nullptr, stream0);
        ASSERT_NE(nullptr, stream1);
        EXPECT_NE(stream0, stream1);
        EXPECT_EQ(c.expectedBytes, stream0->GetSize()) << c.vertexCount;
        EXPECT_EQ(c.expectedBytes, stream1->GetSize()) << c.vertexCount;
        const uint8_t* bytes0 = device.GetBufferData(stream0);
        const uint8_t* bytes1 = device.GetBufferData(stream1);
        // Walks the whole capacity and not just the requested count, since the vertices added by
        // rounding up must hold the constants too.
        for (uint64_t v = 0; v < c.expectedBytes / 8; ++v)
        {
            uint32_t words0[2];
            uint32_t words1[2];
            std::memcpy(words0, bytes0 + v * 8, 8);
            std::memcpy(words1, bytes1 + v * 8, 8);
            EXPECT_EQ(0xFFFFFFFFu, words0[0]);
            EXPECT_EQ(0u, words0[1]);
            EXPECT_EQ(0x00FF0000u, words1[0]);
            EXPECT_EQ(0x000000FFu, words1[1]);
        }
    }
    EXPECT_EQ(nullptr, device.GetDefaultVertexStream(2, 4));
    // Only two vertex buffers are linked although both streams grew several times, so growing
    // leaves no older buffer behind in the list.
    EXPECT_EQ(2, device.GetLinkedBufferCount(kGfxBufferVertex));
    device.DestroyImmediateAndDefaultStreams();
    EXPECT_EQ(0, device.GetLinkedBufferCount(kGfxBufferVertex));
}

TEST(GfxDevice_Device, BuffersAreLinkedPerKindFrontFirst)
{
    NullGfxDevice device;
    VertexBuffer* a = device.NewVertexBuffer();
    VertexBuffer* b = device.NewVertexBuffer();
    IndexBuffer* c = device.NewIndexBuffer();
    EXPECT_EQ(2, device.GetLinkedBufferCount(kGfxBufferVertex));
    EXPECT_EQ(1, device.GetLinkedBufferCount(kGfxBufferIndex));
    EXPECT_EQ(b, device.GetFirstLinkedBuffer(kGfxBufferVertex));
    device.LinkBuffer(a);  // relinking moves it to the front without duplicating it
    EXPECT_EQ(a, device.GetFirstLinkedBuffer(kGfxBufferVertex));
    EXPECT_EQ(2, device.GetLinkedBufferCount(kGfxBufferVertex));
    device.UnlinkBuffer(a);
    device.UnlinkBuffer(a);  // an unlinked buffer is left alone
    EXPECT_EQ(1, device.GetLinkedBufferCount(kGfxBufferVertex));
    EXPECT_EQ(b, device.GetFirstLinkedBuffer(kGfxBufferVertex));
    device.FreeBuffer(a);
    device.FreeBuffer(b);
    device.FreeBuffer(c);
    EXPECT_EQ(0, device.GetLinkedBufferCount(kGfxBufferVertex));
    EXPECT_EQ(0, device.GetLinkedBufferCount(kGfxBufferIndex));
    EXPECT_EQ(nullptr, device.GetFirstLinkedBuffer(kGfxBufferIndex));
}

namespace
{
// A job record that notes how often it ran and whether its completion hook was called. The plain
// int is enough because each record is handled by one run of the job function.
struct CountingJob : GfxDeviceJobData
{
    void OnJobComplete() override { completed = true; }
    int ran = 0;
    bool completed = false;
};

void RunCountingJob(GfxDeviceJobData* job, void* userData)
{
    CountingJob* counting = static_cast<CountingJob*>(job);
    counting->ran += 1;
    // The device is stored before the job runs, completion comes after.
    EXPECT_EQ(static_cast<GfxDevice*>(userData), counting->device);
    EXPECT_FALSE(counting->completed);
}

void SetFlagJob(void* userData)
{
    static_cast<std::atomic<bool>*>(userData)->store(true);
}
}  // namespace

TEST(GfxDevice_Device, JobsForEachRunOnceEachAfterTheirDependency)
{
    jobstest::GlobalQueueScope queue;
    NullGfxDevice device;
    CountingJob jobs[3];
    GfxDeviceJobData* records[3] = {&jobs[0], &jobs[1], &jobs[2]};
    std::atomic<bool> dependencyDone{false};
    JobFence dependency;
    ScheduleJob(dependency, &SetFlagJob, &dependencyDone);
    // The call returns only when the jobs are finished: the loop below reads their plain fields
    // with no further synchronisation.
    device.RunJobsForEach(3, &RunCountingJob, records, &device, dependency);
    EXPECT_TRUE(dependencyDone.load());
    for (const CountingJob& job : jobs)
    {
        EXPECT_EQ(1, job.ran);
        EXPECT_TRUE(job.completed);
        EXPECT_EQ(&device, job.device);
    }
    // The fence still belongs to this test, so it is synced before the locals it refers to go out
    // of scope.
    SyncFence(dependency);
}

TEST(GfxDevice_Device, AdoptingStateCopiesTheClientsBaseState)
{
    NullGfxDevice client;
    ScopedGlobalGfxDevice global(client);
    GetGraphicsCapabilities().clipDepthMinusOneToOne = true;
    client.SetCameraViewMatrix(MakeCountingMatrix(2.0f));
    client.SetCameraProjection(MakeCountingMatrix(30.0f));
    client.SetModelMatrix(MakeCountingMatrix(60.0f));
    client.SetFlipProjectionY(true);
    client.SetDepthBiasOffset(1.5f, -2.0f);
    client.OverrideCullMode(2);
    client.StartFrame();
    client.GetBuiltinParamValues().SetVectorParam(kShaderVecQuarnFogColor, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    client.GetBuiltinParamValues().GetWritableTextureParam(kShaderTexWhite).textureId = 99;
    client.GetRenderTargetState()[2] = 5;

    NullGfxDevice real;
    real.AdoptStateFrom(client);
    EXPECT_TRUE(SameMatrixBits(client.GetModelMatrix(), real.GetModelMatrix()));
    EXPECT_TRUE(SameMatrixBits(client.GetCameraProjection(), real.GetCameraProjection()));
    EXPECT_TRUE(SameMatrixBits(client.GetApiProjection(), real.GetApiProjection()));
    // The flags are compared before any model-view read, because that read clears the model and
    // view bits. An adopted device must also inherit what is still waiting to be recomputed.
    EXPECT_EQ(client.GetTransformDirtyFlags(), real.GetTransformDirtyFlags());
    EXPECT_EQ(0, std::memcmp(&client.GetBuiltinParamValues(), &real.GetBuiltinParamValues(), sizeof(BuiltinShaderParamValues)));
    EXPECT_TRUE(real.IsInsideFrame());
    EXPECT_TRUE(real.IsProjectionFlipped());
    EXPECT_EQ(1.5f, real.GetGlobalDepthBias());
    EXPECT_EQ(-2.0f, real.GetGlobalSlopeDepthBias());
    EXPECT_EQ(2, real.GetForcedCullMode());
    EXPECT_EQ(5, real.GetRenderTargetState()[2]);
    EXPECT_TRUE(SameMatrixBits(client.GetModelViewMatrix(), real.GetModelViewMatrix()));
}

namespace
{
int s_NativeEvents[4];
int s_NativeEventCount = 0;
void RecordNativeEvent(int eventId)
{
    // The mask wraps the index to the four slots, so a fifth event would overwrite slot 0 while
    // the count goes on to 5.
    s_NativeEvents[s_NativeEventCount++ & 3] = eventId;
}
}  // namespace

// Native code can change API state without the device knowing, so the cached state is dropped both
// before and after the callback. The forced cull mode falls back to -1 as part of this and has to
// be set again by whoever wants it.
TEST(GfxDevice_Device, NativeCallbacksAreBracketedByCachedStateResets)
{
    RecordingGfxDevice device;
    device.OverrideCullMode(1);
    s_NativeEventCount = 0;
    device.CallNativeCallback(&RecordNativeEvent, 42);
    EXPECT_EQ(1, s_NativeEventCount);
    EXPECT_EQ(42, s_NativeEvents[0]);
    EXPECT_EQ(-1, device.GetForcedCullMode());
    EXPECT_EQ((std::vector<std::string>{"OverrideCullMode(1)", "CallNativeCallback(fn, 42)", "PrepareForNativeCallback()",
                                        "ForgetCachedState()", "RecoverAfterNativeCallback()", "ForgetCachedState()"}),
              device.GetCallTexts(2));
}

namespace
{
// The hooks are plain functions without a user pointer, so their counts have to live at file level
// and are reset at the start of the test.
int s_TextureReloads = 0;
int s_RenderTextureReloads = 0;
void CountTextureReload() { ++s_TextureReloads; }
void CountRenderTextureReload() { ++s_RenderTextureReloads; }
}  // namespace

TEST(GfxDevice_Device, ReloadingResourcesGoesThroughTheInstalledHooks)
{
    NullGfxDevice device;
    s_TextureReloads = s_RenderTextureReloads = 0;
    {
        LogCapture log;
        device.ReloadGfxResources(7);  // nothing installed: only the message
        // Comparing the whole message list shows that missing texture hooks are skipped silently
        // and only the shader request is reported.
        EXPECT_EQ(std::vector<std::string>{"Cannot reload shaders on this platform"}, log.Messages());
        EXPECT_EQ(LogType_Error, log.Entries()[0].type);
    }
    static const GfxResourceReloadHooks hooks = {&CountTextureReload, &CountRenderTextureReload};
    // The setter returns the table that was installed before, which is put back at the end so that
    // later tests do not call these counters.
    const GfxResourceReloadHooks* previous = SetGfxResourceReloadHooks(&hooks);
    device.ReloadGfxResources(GfxDevice::kReloadTextures);
    EXPECT_EQ(1, s_TextureReloads);
    EXPECT_EQ(0, s_RenderTextureReloads);
    device.ReloadGfxResources(GfxDevice::kReloadRenderTextures);
    EXPECT_EQ(1, s_TextureReloads);
    EXPECT_EQ(1, s_RenderTextureReloads);
    SetGfxResourceReloadHooks(previous);
}

TEST(GfxDevice_Device, FlipRectYMovesTheOriginAndClamps)
{
    struct Case
    {
        RectInt rect;
        int height;
        RectInt expected;
    };
    // The new y is height - (y + rect height), so 100 - (10 + 30) = 60. A negative result is cut
    // off: 100 - (90 + 20) = -10 gives y 0 and takes 10 off the height. The other end is not cut,
    // as the fourth case keeps 20 rows starting at 90 of 100.
    const Case cases[] = {
        {RectInt(5, 10, 20, 30), 100, RectInt(5, 60, 20, 30)},
        {RectInt(0, 0, 64, 64), 64, RectInt(0, 0, 64, 64)},
        {RectInt(0, 90, 10, 20), 100, RectInt(0, 0, 10, 10)},    // sticks out at the top: clamped
        {RectInt(0, -10, 10, 20), 100, RectInt(0, 90, 10, 20)},  // below the bottom
        {RectInt(0, 120, 10, 20), 100, RectInt(0, 0, 10, 0)},    // wholly outside: empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GfxDevice::FlipRectY(c.rect, c.height)) << c.rect.y << " in " << c.height;
}

TEST(GfxDevice_Device, StatisticsOperationsWorkOnTheCurrentRecord)
{
    NullGfxDevice device;
    device.CountPassSetup();
    device.CountPassSetup();
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().setPassCalls);
    // Stashing sets the current counters aside and unstashing brings them back, dropping what was
    // counted in between: the third pass setup and the 9 target changes both vanish.
    device.StashStats();
    device.CountPassSetup();
    device.GetStats().GetTargetCounters().renderTargetChanges = 9;
    device.UnstashStats();
    EXPECT_EQ(2u, device.GetStats().GetDrawCounters().setPassCalls);
    EXPECT_EQ(0u, device.GetStats().GetTargetCounters().renderTargetChanges);
    device.StartStatsFrame();
    EXPECT_TRUE(device.GetStats().IsRecording());
    device.EndStatsFrame();
    EXPECT_FALSE(device.GetStats().IsRecording());
    device.ClearStats();
    EXPECT_EQ(0u, device.GetStats().GetDrawCounters().setPassCalls);
}

TEST(GfxDevice_Device, SharedDataIsReleasedUnderItsLabel)
{
    NullGfxDevice device;
    struct Shared : ThreadSharedObject
    {
    };
    // A new object starts with one reference, so AddRef makes two and the first drop leaves one.
    // After the second drop the pointer must not be used again.
    Shared* mesh = QUARN_NEW(Shared, kMemVertexData)();
    mesh->AddRef();
    device.DropSharedMeshData(mesh);
    EXPECT_EQ(1, mesh->GetRefCount());
    device.DropSharedMeshData(mesh);  // the last reference frees it under VertexData
    Shared* texture = QUARN_NEW(Shared, kMemTexture)();
    device.DropSharedTextureData(texture);
    Shared* other = QUARN_NEW(Shared, kMemTempJobAlloc)();
    device.DropSharedObject(other);
    device.DropSharedMeshData(nullptr);
}

TEST(GfxDevice_Device, ExternalTexturesAreAdoptedIntoTheTextureIdMap)
{
    NullGfxDevice device;
    ScopedGlobalGfxDevice global(device);
    // Two local ints are enough as records, since only their addresses are compared. The entry is
    // removed again before they go out of scope.
    int recordA = 0;
    int recordB = 0;
    TextureIdMap& map = *GetTextureIdMap();
    device.AdoptExternalTexture(500, &recordA, 0);
    EXPECT_EQ(&recordA, map.Lookup(500));
    device.AdoptExternalTexture(500, &recordB, 0);  // re-adopting replaces the record
    EXPECT_EQ(&recordB, map.Lookup(500));
    EXPECT_EQ(1u, map.GetElementCount());
    EXPECT_TRUE(device.ForgetExternalTexture(500));
    // The answer tells whether an entry was removed, so forgetting the same ID twice is allowed
    // and gives false the second time.
    EXPECT_FALSE(device.ForgetExternalTexture(500));
    EXPECT_EQ(nullptr, map.Lookup(500));
}

TEST(GfxDevice_Device, GlobalDeviceIsInstalledAndRemoved)
{
    GfxDevice* before = SetGfxDevice(nullptr);
    EXPECT_FALSE(HasGfxDevice());
    {
        NullGfxDevice device;
        EXPECT_EQ(nullptr, SetGfxDevice(&device));
        EXPECT_TRUE(HasGfxDevice());
        EXPECT_EQ(&device, &GetGfxDevice());
        EXPECT_EQ(&device, &GetBackendGfxDevice());
        // The device is a local object, so it is uninstalled before its scope ends; otherwise the
        // global pointer would refer to a destroyed device.
        EXPECT_EQ(&device, SetGfxDevice(nullptr));
    }
    SetGfxDevice(before);
}

TEST(GfxDevice_Device, CallbackListsStayRegistrableAndRemovable)
{
    struct Callbacks
    {
        static void One() {}
    };
    GlobalCallbackList<>* lists[] = {&GetGfxDeviceCallbackList1(), &GetGfxDeviceCallbackList2(),
                                     &GetGfxDeviceCallbackList3()};
    for (GlobalCallbackList<>* list : lists)
    {
        // The lists are shared by the whole process and may already hold entries, so the test
        // compares with the earlier count instead of expecting zero.
        const uint32_t before = list->GetCount();
        EXPECT_TRUE(list->Register(&Callbacks::One));
        EXPECT_TRUE(list->Contains(&Callbacks::One));
        list->Unregister(&Callbacks::One);
        EXPECT_EQ(before, list->GetCount());
    }
}

// Collects the answers a device gives for operations it does not implement itself. Callers can
// rely on these neutral results, such as fence 0, a 1 by 1 sparse tile or a surface resolving to
// itself, when no back end overrides them.
TEST(GfxDevice_Device, BaseAnswersOfTheOptionalOperations)
{
    NullGfxDevice device;
    EXPECT_EQ(0, device.GetDeviceLevel());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(0u, device.InsertCpuFence());
    EXPECT_EQ(0, device.PickDefaultRenderTextureFormat());
    EXPECT_EQ(2, device.PickSRGBFormat());
    EXPECT_EQ(2, device.GetDefaultHDRRenderTextureFormat());
    EXPECT_TRUE(device.QueryBackendFlag());
    EXPECT_EQ(0u, device.QueryBackendValue());
    EXPECT_EQ(0, device.GetActiveDisplayIndex());
    EXPECT_FALSE(device.HasWritables());
    EXPECT_FALSE(device.NeedsAsyncWaitAtFrameEnd());
    const GfxTileSize tile = device.NewSparseTexture(3, 256, 256, 4, 1, 0);
    EXPECT_EQ(1, tile.width);
    EXPECT_EQ(1, tile.height);
    GfxRenderSurface* surface = device.GetScreenColorSurface();
    EXPECT_EQ(surface, device.ResolveSurfaceRecord(surface));
    device.SetDeviceValue(-1);
    EXPECT_EQ(-1, device.GetDeviceValue());
    device.SetExtraStencilRefBits(0x80);
    EXPECT_EQ(0x80, device.GetExtraStencilRefBits());
}
