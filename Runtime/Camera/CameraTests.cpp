// The camera component: its stored form, defaults, repairs, validity,
// rendering path and render target.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace cameratest;

// Gives the tests below a suite name and adds nothing to CameraTest. Tests of stored data and
// plain values use Make<Camera>, a bare component whose stored m_GameObject is 0; tests that look
// into the camera manager use MakeCamera, which gives the camera a name and puts it in the
// manager's lists.
class Camera_Component : public CameraTest
{
};

namespace
{
// A camera as an older build stored it: the projection flag under its old
// name "is ortho graphic", and only a few fields.
struct OldStoredCamera
{
    // The tree built from this struct carries the same type name as the real component, so the
    // reader treats the data as a stored camera.
    static const char* GetTypeString() { return "Camera"; }
    // Both the type tree and the bytes of the old form come from this one method, so the two
    // cannot disagree on order or names.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(clearFlags, "m_ClearFlags");
        transfer.Transfer(nearClip, "near clip plane");
        transfer.Transfer(isOrthoGraphic, "is ortho graphic");
        // The flag before this takes one byte; the alignment lets the next float start on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(orthographicSize, "orthographic size");
    }

    // The four values differ from those Reset gives (1, 0.3, false and 5), so a field that was not
    // read shows up in the test.
    uint32_t clearFlags = 3;
    float nearClip = 2.5f;
    bool isOrthoGraphic = true;
    float orthographicSize = 7.0f;
};

// The stored form of the sample camera below, built value by value.
std::vector<uint8_t> SampleCameraStream(bool bigEndian, InstanceID targetTexture)
{
    // The order of the calls is the order of the stored fields. Adding, removing or moving a
    // stored field of the camera means changing this list as well as the table of names in the
    // type tree test.
    settingstest::StreamBuilder b(bigEndian);
    b.Reference(0);  // m_GameObject
    b.Bool(true);    // m_Enabled
    // A lone bool is followed by padding, so the next four-byte value is aligned.
    b.Pad();
    b.UInt(2);  // m_ClearFlags
    b.Float(0.25f);
    b.Float(0.5f);
    b.Float(0.75f);
    b.Float(1.0f);
    // The viewport rectangle follows as x, y, width and height, after the four colour channels.
    b.Float(0.1f);
    b.Float(0.2f);
    b.Float(0.7f);
    b.Float(0.6f);
    b.Float(0.5f);     // near
    b.Float(250.0f);   // far
    b.Float(45.0f);    // field of view
    b.Bool(true);      // orthographic
    b.Pad();
    b.Float(3.5f);     // orthographic size
    b.Float(-2.0f);    // depth
    b.UInt(0x00FF00F0u);  // culling mask
    b.Int(3);          // rendering path
    b.Reference(targetTexture);
    b.Int(2);          // target display
    b.Int(1);          // target eye
    b.Bool(true);      // HDR
    // HDR and occlusion culling are stored as two neighbouring bytes with one padding after the
    // pair, not one after each.
    b.Bool(false);     // occlusion culling
    b.Pad();
    b.Float(10.0f);    // stereo convergence
    b.Float(0.022f);   // stereo separation
    // The stream ends right after this byte, without padding. The test that counts back from the
    // end of the stream relies on that.
    b.Bool(false);     // stereo mirror mode
    return b.bytes;
}

// Sets through the public setters the values SampleCameraStream writes by hand. Occlusion culling
// and the three stereo fields are not set here, so they keep what the camera held before the call.
void FillSampleCamera(Camera& camera, InstanceID targetTexture)
{
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera.SetNormalizedViewportRect(Rectf{0.1f, 0.2f, 0.7f, 0.6f});
    camera.SetNear(0.5f);
    camera.SetFar(250.0f);
    camera.SetFieldOfView(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.5f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x00FF00F0u);
    camera.SetRenderingPath(3);
    camera.SetTargetTexture(targetTexture);
    camera.SetTargetDisplay(2);
    camera.SetTargetEye(1);
    camera.SetHDR(true);
}
}  // namespace

TEST_F(Camera_Component, StoredFormMatchesTheHandBuiltBytesAndReadsBackInBothByteOrders)
{
    FakeRenderTextures textures;
    const InstanceID target = textures.Add(64, 32);
    Camera* camera = Make<Camera>();
    // Fields that FillSampleCamera leaves alone must hold their defaults, because the last
    // comparison of this test covers them too.
    camera->Reset();
    FillSampleCamera(*camera, target);
    // The occlusion flag has no setter: read it in from the stream below.
    std::vector<uint8_t> expected = SampleCameraStream(false, target);
    Camera* source = Make<Camera>();
    ASSERT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(expected, *source).failed);
    // Writing gives the little-endian form, so a camera read from those bytes must give them back
    // unchanged.
    EXPECT_EQ(serializetest::WriteObjectBytes(*source), expected);
    EXPECT_FALSE(source->GetOcclusionCulling());

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Camera* read = Make<Camera>();
        const std::vector<uint8_t> bytes = SampleCameraStream(bigEndian, target);
        // Big-endian bytes go through the swapping reader and little-endian bytes through the
        // plain one. Both must end in the same camera.
        const serializetest::ReadResult result = bigEndian
                                                     ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, *read)
                                                     : serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_FALSE(result.failed);
        // The reader has to stop exactly at the end; a missing or an extra field would leave it
        // short of that or past it, even where the values looked right.
        EXPECT_EQ(result.endPosition, bytes.size());
        EXPECT_EQ(read->GetClearFlags(), 2);
        EXPECT_EQ(read->GetBackgroundColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(read->GetNormalizedViewportRect(), (Rectf{0.1f, 0.2f, 0.7f, 0.6f}));
        EXPECT_EQ(read->GetFieldOfView(), 45.0f);
        EXPECT_TRUE(read->GetOrthographic());
        EXPECT_EQ(read->GetOrthographicSize(), 3.5f);
        EXPECT_EQ(read->GetDepth(), -2.0f);
        EXPECT_EQ(read->GetCullingMask(), 0x00FF00F0u);
        EXPECT_EQ(read->GetStoredRenderingPath(), 3);
        EXPECT_EQ(read->GetTargetTexture(), target);
        EXPECT_EQ(read->GetTargetDisplay(), 2);
        EXPECT_EQ(read->GetTargetEye(), 1);
        EXPECT_TRUE(read->GetHDR());
        // The comparison is with the little-endian bytes in both rounds: the byte order of the
        // source leaves no trace in the camera. It also covers near, far and the stereo fields,
        // which have no check of their own above.
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), expected);
    }

    // The camera filled through its setters stores the same bytes but for
    // the occlusion flag (true by default).
    std::vector<uint8_t> filled = serializetest::WriteObjectBytes(*camera);
    // The size is asserted first because the next lines index from the end of the vector.
    ASSERT_EQ(filled.size(), expected.size());
    // Counting back from the end: the mirror flag takes 1 byte, the two stereo floats 8 and the
    // padding after the bool pair 2, which makes 11. The occlusion byte is therefore the 12th from
    // the end.
    EXPECT_EQ(filled[expected.size() - 12], 1);
    filled[expected.size() - 12] = 0;
    // With that byte cleared the rest must match, which also ties the defaults to the sample:
    // convergence 10, separation 0.022 and mirror mode off were never set on this camera.
    EXPECT_EQ(filled, expected);
}

TEST_F(Camera_Component, TypeTreeNamesTheFieldsWithTheirTypesAlignmentAndMetaFlags)
{
    Camera* camera = Make<Camera>();
    TypeTree tree;
    BuildObjectTypeTree(*camera, tree, kNoTransferOptions);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Camera");
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // Names and types are part of the stored format: data saved with a tree is matched by field
    // name. The uneven spellings, such as "near clip plane" beside "m_Depth", therefore have to
    // stay as they are. The positions in this table are the indices used further down.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},
        {"m_ClearFlags", "unsigned int"}, {"m_BackGroundColor", "ColorRGBA"},
        {"m_NormalizedViewPortRect", "Rectf"}, {"near clip plane", "float"},
        {"far clip plane", "float"}, {"field of view", "float"},
        {"orthographic", "bool"}, {"orthographic size", "float"},
        {"m_Depth", "float"}, {"m_CullingMask", "BitField"},
        {"m_RenderingPath", "int"}, {"m_TargetTexture", "PPtr<RenderTexture>"},
        {"m_TargetDisplay", "int"}, {"m_TargetEye", "int"},
        {"m_HDR", "bool"}, {"m_OcclusionCulling", "bool"},
        {"m_StereoConvergence", "float"}, {"m_StereoSeparation", "float"},
        {"m_StereoMirrorMode", "bool"}};
    // Stops the test when the counts differ, since the loop indexes both lists with one counter.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(fields[i].Name(), expected[i].first);
        EXPECT_STREQ(fields[i].Type(), expected[i].second);
    }
    // Index 7 is "field of view".
    EXPECT_EQ(fields[7].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    // The alignment flag sits on the field after which the stream is padded. "orthographic" (8)
    // and "m_OcclusionCulling" (17) have it; "m_HDR" (16) does not, as the next bool follows it
    // directly, and neither does the last field (20). This agrees with the padding in
    // SampleCameraStream.
    EXPECT_NE(fields[8].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_NE(fields[17].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(fields[16].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_EQ(fields[20].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u);
    const std::vector<TypeTreeIterator> color = settingstest::ChildrenOf(fields[3]);
    ASSERT_EQ(color.size(), 4u);
    EXPECT_STREQ(color[0].Name(), "r");
    EXPECT_STREQ(color[3].Name(), "a");
    const std::vector<TypeTreeIterator> mask = settingstest::ChildrenOf(fields[11]);
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_STREQ(mask[0].Name(), "m_Bits");
    EXPECT_STREQ(mask[0].Type(), "unsigned int");
    // Comparing with the whole mask demands both bits; a test for non-zero would pass with one of
    // them.
    EXPECT_EQ(mask[0].GetNode()->m_MetaFlag & 0x400001u, 0x400001u);

    // Read back through its own tree.
    Camera* read = Make<Camera>();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*camera);
    // The reader is guided by the tree, not by the order in the component's code, so this shows
    // that the tree describes the written bytes exactly.
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, bytes, *read));
    EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
}

TEST_F(Camera_Component, AnOldTreeWithIsOrthoGraphicLoadsAnOrthographicCamera)
{
    OldStoredCamera old;
    TypeTree tree;
    serializetest::BuildTypeTree(old, tree);
    Camera* read = Make<Camera>();
    // Gives the fields that the old tree lacks a known value, which the last two checks expect to
    // find untouched.
    read->Reset();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(tree, serializetest::WriteBytes(old), *read));
    // Reset leaves the projection flag off, so a true value here can only come from the field
    // stored under its old name.
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(read->GetNear(), 2.5f);
    EXPECT_EQ(read->GetClearFlags(), 3);
    // Fields the old tree lacks keep their values.
    EXPECT_EQ(read->GetFar(), 1000.0f);
    EXPECT_EQ(read->GetCullingMask(), 0xFFFFFFFFu);
}

TEST_F(Camera_Component, ResetGivesTheDefaults)
{
    Camera* camera = Make<Camera>();
    // Moves several fields away from their defaults first; otherwise a Reset that did nothing to
    // them could pass.
    camera->SetNear(7.0f);
    camera->SetOrthographic(true);
    camera->SetTargetEye(0);
    camera->SetTargetDisplay(4);
    camera->SetRenderingPath(2);
    camera->Reset();
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), (Rectf{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    // -1 is the stored value that leaves the choice of path to the player settings; the rendering
    // path test shows what it turns into without them.
    EXPECT_EQ(camera->GetStoredRenderingPath(), -1);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_EQ(camera->GetTargetDisplay(), 0);
    EXPECT_EQ(camera->GetClearFlags(), 1);
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetAspect(), 1.0f);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetEventMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(camera->GetOcclusionCulling());
}

TEST_F(Camera_Component, ConsistencyCheckRepairsPathNearAndFar)
{
    struct Case
    {
        bool orthographic;
        float nearClip, farClip;
        int32_t path;
        float expectedNear, expectedFar;
        int32_t expectedPath;
    };
    // The path is clamped to -1..3, so 7 becomes 3 and -5 becomes -1. A perspective near plane is
    // raised to at least 0.01, while an orthographic one may be zero or negative. A far plane that
    // does not lie beyond near is moved to near + 0.01, using the repaired near: 0.001 and 0.005
    // become 0.01 and 0.02, and an orthographic -5 and -10 become -5 and -4.99.
    const Case cases[] = {
        {false, 0.3f, 1000.0f, 7, 0.3f, 1000.0f, 3},
        {false, 0.3f, 1000.0f, -5, 0.3f, 1000.0f, -1},
        {false, 0.001f, 0.005f, 1, 0.01f, 0.02f, 1},
        {true, -5.0f, -10.0f, 0, -5.0f, -4.99f, 0},
        {true, 0.0f, 0.0f, 2, 0.0f, 0.01f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.nearClip << " " << c.farClip << " " << c.path);
        Camera* camera = Make<Camera>();
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->SetRenderingPath(c.path);
        // Capturing starts after the setters, so the log holds just what the check itself writes:
        // the repairs are silent.
        LogCapture log;
        camera->CheckConsistency();
        // The expected planes are sums such as -5 + 0.01, which need not match the literal bit for
        // bit, hence the comparison with a tolerance.
        EXPECT_FLOAT_EQ(camera->GetNear(), c.expectedNear);
        EXPECT_FLOAT_EQ(camera->GetFar(), c.expectedFar);
        EXPECT_EQ(camera->GetStoredRenderingPath(), c.expectedPath);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(Camera_Component, ValidForRenderingNeedsAVisibleViewportAndAUsableProjection)
{
    struct Case
    {
        Rectf viewport;
        bool orthographic;
        float nearClip, farClip, fieldOfView, size;
        bool valid;
    };
    // The first five rows vary the viewport. One that starts at x = 1 or ends at x = 0 shows
    // nothing, and one of width 0.000001 is too thin, but one that hangs over the edge from 0.5
    // still has a visible part. The other rows vary the projection: near must differ from far, and
    // perspective needs a near plane above 0 and a field of view. Orthographic ignores the field
    // of view and takes a negative near plane, but needs a size.
    const Case cases[] = {
        {{0, 0, 1, 1}, false, 0.3f, 1000, 60, 5, true},
        {{1, 0, 0.5f, 1}, false, 0.3f, 1000, 60, 5, false},
        {{-0.5f, 0, 0.5f, 1}, false, 0.3f, 1000, 60, 5, false},
        {{0, 0, 0.000001f, 1}, false, 0.3f, 1000, 60, 5, false},
        {{0.5f, 0.5f, 1, 1}, false, 0.3f, 1000, 60, 5, true},
        {{0, 0, 1, 1}, false, 2, 2, 60, 5, false},
        {{0, 0, 1, 1}, false, 0, 10, 60, 5, false},
        {{0, 0, 1, 1}, false, 0.3f, 10, 0, 5, false},
        {{0, 0, 1, 1}, true, -1, 10, 0, 5, true},
        {{0, 0, 1, 1}, true, 0.3f, 10, 60, 0, false},
    };
    for (const Case& c : cases)
    {
        Camera* camera = Make<Camera>();
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearClip);
        camera->SetFar(c.farClip);
        camera->SetFieldOfView(c.fieldOfView);
        camera->SetOrthographicSize(c.size);
        // The viewport and near plane are printed on failure because the rows have no names and no
        // trace.
        EXPECT_EQ(camera->IsValidForRendering(), c.valid)
            << c.viewport.x << "," << c.viewport.y << "," << c.viewport.width << " near " << c.nearClip;
    }
}

TEST_F(Camera_Component, RenderingPathFallsBackToForwardWithoutTheDeviceSupport)
{
    GfxDeviceCaps& caps = GetGraphicsCapabilities();
    // The capabilities are shared by the whole process and changed below through the reference, so
    // a full copy is kept for the end of the test.
    const GfxDeviceCaps saved = caps;
    Camera* camera = MakeCamera("Main");

    // Without player settings -1 means forward.
    EXPECT_EQ(camera->GetRenderingPath(), 1);
    // Path 0 is given back as it is, although the deferred capabilities have not been switched on
    // yet.
    camera->SetRenderingPath(0);
    EXPECT_EQ(camera->GetRenderingPath(), 0);
    camera->SetRenderingPath(3);
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "no deferred shading support";
    // The stored path is still 3. The result is worked out on each call from the current
    // capabilities, so no setter is needed for it to change.
    caps.hasDeferredShading = true;
    caps.hasRenderTextures = true;
    EXPECT_EQ(camera->GetRenderingPath(), 3);
    camera->SetRenderingPath(2);
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "no deferred lighting support";
    caps.hasDeferredLighting = true;
    EXPECT_EQ(camera->GetRenderingPath(), 2);
    camera->SetOrthographic(true);
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "orthographic";
    // Each condition is undone before the next is tried. An orthographic camera would give forward
    // by itself and hide whether the off-centre matrix does.
    camera->SetOrthographic(false);
    Matrix4x4f offCentre = camera->GetProjectionMatrix();
    // Element (0, 2) is zero in a symmetric perspective projection; another value there shifts the
    // frustum sideways.
    offCentre.Get(0, 2) = 0.25f;
    camera->SetProjectionMatrix(offCentre);
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "off-centre";
    // Needed before the next check, which would otherwise see forward because of the off-centre
    // matrix and not because of the missing render textures.
    camera->ResetProjectionMatrix();
    caps.hasRenderTextures = false;
    EXPECT_EQ(camera->GetRenderingPath(), 1) << "no render textures";
    // Without this, later tests would run with the altered capabilities. The checks above are
    // EXPECTs, which carry on after a failure, so a failed one does not skip this line.
    caps = saved;
}

TEST_F(Camera_Component, ATargetTextureMovesTheCameraBetweenListsAndTheSameTargetDoesNotResort)
{
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(256, 128);
    Camera* a = MakeCamera("A", 0.0f);
    Camera* b = MakeCamera("B", 0.0f);
    CameraManager& manager = GetCameraManager();
    // Cameras of equal depth are listed in the order in which they were added.
    EXPECT_EQ(Names(manager.GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));

    a->SetTargetTexture(texture);
    EXPECT_EQ(Names(manager.GetOnscreenCameras()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Names(manager.GetOffscreenCameras()), (std::vector<std::string>{"A"}));
    // 256 / 128 = 2.
    EXPECT_FLOAT_EQ(a->GetAspect(), 2.0f) << "the aspect follows the target";
    EXPECT_EQ(a->GetPixelRect(), (Rectf{0, 0, 256, 128}));

    // A second off-screen camera of equal depth goes after A; setting A's
    // target again leaves the order alone.
    Camera* c = MakeCamera("C", 0.0f);
    c->SetTargetTexture(texture);
    EXPECT_EQ(Names(manager.GetOffscreenCameras()), (std::vector<std::string>{"A", "C"}));
    // Had the camera been taken out and added again, it would now stand behind C.
    a->SetTargetTexture(texture);
    EXPECT_EQ(Names(manager.GetOffscreenCameras()), (std::vector<std::string>{"A", "C"}));

    a->SetTargetTexture(kInstanceIDNone);
    // Leaving the target is a real move: A is added to the on-screen list anew and lands behind B,
    // although it was created first.
    EXPECT_EQ(Names(manager.GetOnscreenCameras()), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Names(manager.GetOffscreenCameras()), (std::vector<std::string>{"C"}));
    // Without a target the aspect comes from the 640 by 480 screen of the test set-up.
    EXPECT_FLOAT_EQ(a->GetAspect(), 640.0f / 480.0f);
}

TEST_F(Camera_Component, AReleasedTargetTextureIsDroppedWithAnErrorOncePerCamera)
{
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(64, 64);
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    a->SetTargetTexture(texture);
    b->SetTargetTexture(texture);
    ASSERT_EQ(GetCameraManager().GetOffscreenCameras().size(), 2u);

    LogCapture log;
    // One release has to reach both cameras, even though dropping the target moves each of them
    // out of the list of off-screen cameras while the release is being handled.
    GetCameraManager().OnRenderTextureReleased(texture);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Releasing render texture that is set as Camera.targetTexture!");
    EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    EXPECT_EQ(a->GetTargetTexture(), kInstanceIDNone);
    EXPECT_EQ(b->GetTargetTexture(), kInstanceIDNone);
    // Both cameras are back on screen and in their former order.
    EXPECT_EQ(Names(GetCameraManager().GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(GetCameraManager().GetOffscreenCameras().empty());
    // Another texture's release changes nothing.
    GetCameraManager().OnRenderTextureReleased(texture + 2);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(Camera_Component, AReleasedExplicitBufferResetsTheBuffers)
{
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(32, 32);
    Camera* camera = MakeCamera("Main");
    GfxRenderSurface* color = textures.GetColorSurface(texture);
    GfxRenderSurface* depth = textures.GetDepthSurface(texture);
    // One colour surface and its depth surface, with the ID of the texture that owns them; the
    // target texture itself stays unset.
    camera->SetTargetBuffers(kInstanceIDNone, 1, &color, depth, &texture);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), color);
    EXPECT_EQ(camera->GetPixelRect(), (Rectf{0, 0, 32, 32})) << "the explicit buffer sizes the viewport";

    LogCapture log;
    GfxRenderSurface unrelated{};
    // Neither the surface nor the texture ID belongs to the camera, so nothing is reset or logged.
    GetCameraManager().OnRenderBufferReleased(&unrelated, texture + 2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(camera->GetTargetColorBuffer(0), color);

    // Releasing the depth surface alone resets the colour surface as well. One colour slot
    // remains, holding null.
    GetCameraManager().OnRenderBufferReleased(depth, texture);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Releasing render texture whose render buffer is set as Camera's target buffer with "
              "Camera.SetTargetBuffers!");
    EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(camera->GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);

    // The buffers of a camera's own target texture are dropped silently.
    camera->SetTargetTexture(texture);
    GetCameraManager().OnRenderBufferReleased(color, texture);
    // The count is still 1 from the earlier release, so this one added no message.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
}

TEST_F(Camera_Component, DestroyingACameraReleasesItsTargetAndLeavesTheManager)
{
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(16, 16);
    Camera* camera = MakeCamera("Main");
    camera->SetTargetTexture(texture);
    ASSERT_EQ(GetCameraManager().GetCameraCount(), 1u);
    // The checks after this ask the manager and the fake textures; the camera pointer must not be
    // used once its game object is destroyed.
    DestroyGameObjectHierarchy(camera->GetGameObject());
    EXPECT_EQ(GetCameraManager().GetCameraCount(), 0u);
    // The comparison with a one-element list demands exactly one release of the target, not merely
    // at least one.
    EXPECT_EQ(textures.released, (std::vector<InstanceID>{texture}));
}

namespace
{
// Only its address is used, as a non-null loop pointer. Nothing here reads it as a
// CameraRenderLoop, and the callback below ignores its argument.
int s_LoopStandIn = 0;
// Has no lock of its own. The test reads it after the delete thread has been told to stop.
std::vector<std::thread::id> s_LoopDestroyedOn;
void RecordLoopDestruction(CameraRenderLoop*) { s_LoopDestroyedOn.push_back(std::this_thread::get_id()); }
}  // namespace

TEST_F(Camera_Component, TheRenderLoopGoesOnTheMainThreadWhenTheCameraIsDeletedOnTheBatchDeleteThread)
{
    // The loop gives its textures back to a pool only the main thread may
    // touch, while a deleted camera's destructor runs on the delete thread.
    s_LoopDestroyedOn.clear();
    Camera* camera = MakeCamera("Main");
    // The loop is handed over together with the function that destroys it, which lets the test put
    // a recorder in place of the real destruction.
    camera->SetRenderLoop(reinterpret_cast<CameraRenderLoop*>(&s_LoopStandIn), &RecordLoopDestruction);
    StartBatchDeleteThread();
    // If the thread were not running, the deletion could happen on this thread and the test would
    // pass without showing anything.
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    DestroyGameObjectHierarchy(camera->GetGameObject());
    StopBatchDeleteThread();
    // One entry with this thread's ID means the loop was destroyed once and on the main thread; a
    // call from the destructor would have recorded the delete thread.
    EXPECT_EQ(s_LoopDestroyedOn, (std::vector<std::thread::id>{std::this_thread::get_id()}));
}
