/*
 * Checks the two readers and the pose built from their output. The tests take a small valid
 * skeleton and atlas from the shared test files, or short texts written in place, and read them
 * through the public functions. Refusal tests break one spot of a valid text at a time and look
 * for a piece of the reason, since the full message also carries names and places. The pose tests
 * share a fixture that reads both texts and creates a pose before each test, then compare
 * positions, uvs and bone values with numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"
#include "Kits/Skeleton/Testing/SkeletonTestFiles.h"

namespace
{
// Uses EXPECT because the ASSERT macros return without a value and so need a void function. When
// the read fails, the caller gets empty data, and the size checks at the start of the tests stop
// them before they index into it.
skel::SkeletonData ReadSmall()
{
    const std::string json = skeltest::SmallSkeletonJson();
    skel::SkeletonData data;
    std::string error;
    EXPECT_TRUE(skel::ReadSkeletonJson(json.data(), json.size(), data, error)) << error;
    return data;
}

// Replaces the first occurrence only. A pattern that is not found fails the test, so a later edit
// to the shared text cannot quietly turn a refusal case into a run on the unbroken file.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(SkeletonJson, ReadsBonesSlotsSkinsAndEvents)
{
    const skel::SkeletonData data = ReadSmall();
    ASSERT_EQ(3u, data.bones.size());
    EXPECT_EQ(-1, data.bones[0].parent);
    EXPECT_EQ(0, data.bones[1].parent);
    EXPECT_EQ(1, data.bones[2].parent);
    EXPECT_EQ(90.0f, data.bones[1].rotation);
    EXPECT_EQ(5.0f, data.bones[2].x);
    ASSERT_EQ(2u, data.slots.size());
    EXPECT_EQ(1, data.slots[0].bone);
    EXPECT_EQ(1.0f, data.slots[0].color.r);
    // The slot's colour is ff8000ff: the green byte 80 is 8 * 16 + 0 = 128, divided by 255.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, data.slots[0].color.g);
    EXPECT_EQ(0.0f, data.slots[0].color.b);

    ASSERT_EQ(3u, data.attachments.size());
    // The setup attachments are reached through the slots, which also shows that the names were
    // resolved to indices. The third attachment, the fist, is in no slot's setup and has to be
    // looked up by name below.
    const int32_t torso = data.slots[0].attachment, hand = data.slots[1].attachment;
    ASSERT_GE(torso, 0);
    ASSERT_GE(hand, 0);
    EXPECT_EQ(skel::AttachmentKind::Region, data.attachments[torso].kind);
    EXPECT_EQ(16.0f, data.attachments[torso].width);
    EXPECT_EQ(skel::AttachmentKind::Mesh, data.attachments[hand].kind);
    EXPECT_EQ(3u, data.attachments[hand].vertexCount);
    EXPECT_FALSE(data.attachments[hand].weighted);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), data.attachments[hand].triangles);
    const int32_t fist = data.FindAttachment(data.defaultSkin, 1, "fist");
    ASSERT_GE(fist, 0);
    EXPECT_EQ("fist", data.attachments[fist].path);

    ASSERT_EQ(2u, data.events.size());
    EXPECT_EQ(3, data.events[data.FindEvent("step")].intValue);
    EXPECT_EQ("go", data.events[data.FindEvent("cue")].stringValue);
}

TEST(SkeletonJson, ReadsEveryTimelineKindAndDropsUndefinedEventKeys)
{
    const skel::SkeletonData data = ReadSmall();
    const int32_t walk = data.FindAnimation("walk");
    ASSERT_GE(walk, 0);
    const skel::AnimationData& animation = data.animations[walk];
    EXPECT_EQ(1.0f, animation.duration);
    ASSERT_EQ(5u, animation.timelines.size());
    // Counts timelines by the enum's value, Rotate at 0 to Color at 4. Five timelines with each
    // count at 1 mean that every kind was read exactly once.
    int kinds[5] = {};
    for (const skel::TimelineData& timeline : animation.timelines)
    {
        ++kinds[static_cast<int>(timeline.kind)];
        // This holds for attachment timelines as well: their width is 0, so they must have no
        // values, and their indices are kept in a vector of their own.
        EXPECT_EQ(timeline.times.size() * timeline.Width(), timeline.values.size());
        EXPECT_EQ(timeline.times.size(), timeline.curves.size());
        if (timeline.kind == skel::TimelineKind::Rotate)
        {
            // A curve belongs to the key it starts from, so index 1 describes the way from the
            // second key to the third.
            EXPECT_EQ(skel::CurveKind::Stepped, timeline.curves[1].kind);
            EXPECT_EQ(90.0f, timeline.values[1]);
        }
        if (timeline.kind == skel::TimelineKind::Translate)
        {
            EXPECT_EQ(skel::CurveKind::Bezier, timeline.curves[0].kind);
        }
        if (timeline.kind == skel::TimelineKind::Attachment)
        {
            EXPECT_EQ(data.FindAttachment(data.defaultSkin, 1, "fist"), timeline.attachments[1]);
        }
        if (timeline.kind == skel::TimelineKind::Color)
        {
            // Four values per key: index 7 is 1 * 4 + 3, the alpha of the second key.
            EXPECT_EQ(0.0f, timeline.values[7]);
        }
    }
    for (int count : kinds)
        EXPECT_EQ(1, count);
    // The key of the undefined event is dropped and noted; the other keeps its own int.
    ASSERT_EQ(1u, animation.events.size());
    EXPECT_EQ(0.25f, animation.events[0].time);
    EXPECT_EQ(7, animation.events[0].intValue);
    ASSERT_EQ(1u, data.notes.size());
    EXPECT_NE(std::string::npos, data.notes[0].find("\"ghost\""));
    EXPECT_EQ(2.0f, data.animations[data.FindAnimation("idle")].duration);
}

TEST(SkeletonJson, ReadsTheSkinListFormAndWeightedMeshes)
{
    // The 19 vertex numbers are three runs, each a bone count followed by (bone, x, y, weight)
    // groups: 1 with (0, 0, 0, 1); 2 with (0, 0, 0, 0.5) and (1, 0, 0, 0.5); 1 with (1, 0, 4, 1).
    // Six uv numbers against 19 vertex numbers is what tells the reader that the mesh is weighted.
    const std::string json = R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10}],
      "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1],
        "triangles": [0, 1, 2], "vertices": [1, 0, 0, 0, 1, 2, 0, 0, 0, 0.5, 1, 0, 0, 0.5, 1, 1, 0, 4, 1]}}}}]})";
    skel::SkeletonData data;
    std::string error;
    ASSERT_TRUE(skel::ReadSkeletonJson(json.data(), json.size(), data, error)) << error;
    const skel::AttachmentData& mesh = data.attachments[data.slots[0].attachment];
    EXPECT_TRUE(mesh.weighted);
    EXPECT_EQ(3u, mesh.vertexCount);

    // The atlas needs a region named m, because creating a pose fails for an attachment that has
    // no region.
    const std::string atlasText = "p.png\nsize: 4,4\nm\n  xy: 0, 0\n  size: 4, 4\n";
    auto atlas = std::make_shared<skel::AtlasData>();
    ASSERT_TRUE(skel::ReadAtlas(atlasText.data(), atlasText.size(), *atlas, error)) << error;
    auto shared = std::make_shared<skel::SkeletonData>(data);
    std::unique_ptr<skel::SkeletonPose> pose = skel::SkeletonPose::Create(shared, atlas, error);
    ASSERT_NE(nullptr, pose) << error;
    skel::SkeletonMesh out;
    pose->BuildMesh(out);
    ASSERT_EQ(3u, out.VertexCount());
    // Vertex 0 on the root at (0, 0); vertex 1 halfway between the root's
    // (0, 0) and bone b's (0, 0) at x 10; vertex 2 on b, 4 above it.
    EXPECT_EQ(0.0f, out.positions[0]);
    // Positions take three floats per vertex, so index 3 is the x of vertex 1: 0.5 * 0 + 0.5 * 10
    // = 5.
    EXPECT_EQ(5.0f, out.positions[3]);
    EXPECT_EQ(0.0f, out.positions[4]);
    EXPECT_EQ(10.0f, out.positions[6]);
    EXPECT_EQ(4.0f, out.positions[7]);
}

TEST(SkeletonJson, RefusesBadFilesWithAReasonAndNoData)
{
    const std::string good = skeltest::SmallSkeletonJson();
    // Bone b0 plus 1,024 children makes 1,025 bones, one more than kMaxBones allows.
    std::string manyBones = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i <= static_cast<int>(skel::kMaxBones); ++i)
        manyBones += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b0\"}";
    manyBones += "]}";
    // Each case changes one spot, and some reach their check indirectly. The vertices [1, 9, 0, 0,
    // 1] are five numbers against six uvs, so they are read as weighted, and bone 9 is then
    // outside the three bones. Moving the key at 1 s to 0.25 s puts it before the key at 0.5 s.
    // The number 1e300 is valid JSON and a finite double, but too large for a float.
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "no array bones"},
        {Replaced(good, "\"parent\": \"body\"", "\"parent\": \"leg\""), "parent \"leg\" is not a bone declared before it"},
        {Replaced(good, "{\"name\": \"root\"},", "{\"name\": \"root\", \"parent\": \"arm\"},"), "is not a bone declared before it"},
        {Replaced(good, "\"bone\": \"arm\"", "\"bone\": \"tail\""), "slot \"hand\"'s bone \"tail\" is not a bone"},
        {Replaced(good, "\"attachment\": \"torso\"", "\"attachment\": \"chest\""), "\"chest\" is not in the default skin"},
        {Replaced(good, "\"torso\": {\"torso\"", "\"neck\": {\"torso\""), "the slot \"neck\", which is not a slot"},
        {Replaced(good, "\"triangles\": [0, 1, 2]", "\"triangles\": [0, 1, 3]"), "triangle index outside its 3 vertices"},
        {Replaced(good, "\"uvs\": [0, 0, 1, 0, 1, 1]", "\"uvs\": [0, 0, 1, 0, 1]"), "odd number of uvs"},
        {Replaced(good, "\"vertices\": [0, 0, 4, 0, 4, 4]", "\"vertices\": [1, 9, 0, 0, 1]"), "weighted to a bone that is not there"},
        {Replaced(good, "{\"time\": 0.5, \"angle\": 90", "{\"time\": -0.5, \"angle\": 90"), "key before time 0"},
        {Replaced(good, "{\"time\": 1, \"angle\": 0}", "{\"time\": 0.25, \"angle\": 0}"), "keys out of time order"},
        {Replaced(good, "\"bones\": {\"body\": {", "\"bones\": {\"wing\": {"), "bone \"wing\" is not a bone"},
        {Replaced(good, "\"name\": \"fist\"}", "\"name\": \"claw\"}"), "the attachment \"claw\", which the slot does not have"},
        {Replaced(good, "\"color\": \"ff8000ff\"", "\"color\": \"ff80zzff\""), "not hexadecimal"},
        {Replaced(good, "\"x\": 5}", "\"x\": 1e300}"), "out of range"},
        {Replaced(good, "\"curve\": \"stepped\"", "\"curve\": [2, 0, 0.5, 1]"), "leave the key interval"},
        {Replaced(good, "\"type\": \"mesh\"", "\"type\": \"cloth\""), "unknown type \"cloth\""},
        {manyBones, "more than 1024"},
    };
    for (const auto& c : cases)
    {
        skel::SkeletonData data;
        std::string error;
        EXPECT_FALSE(skel::ReadSkeletonJson(c.text.data(), c.text.size(), data, error)) << c.reason;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        // A find result of 0 means that the error starts with the prefix, not merely that it
        // contains it.
        EXPECT_EQ(0u, error.find("skeleton: ")) << error;
        // Several cases fail in the animations, after bones and slots have already been stored, so
        // this check shows that a refusal clears what was read before it.
        EXPECT_TRUE(data.bones.empty() && data.slots.empty() && data.animations.empty()) << c.reason;
    }
}

TEST(SkeletonAtlas, ReadsPagesAndRegions)
{
    // Adds a second page with one region, which brings the total to four and lets the test check
    // that a region belongs to the page it is listed under.
    const std::string text = skeltest::SmallAtlas() + "\nsecond.png\nsize: 8,8\nspark\n  xy: 0, 0\n  size: 8, 8\n  index: 3\n";
    skel::AtlasData atlas;
    std::string error;
    ASSERT_TRUE(skel::ReadAtlas(text.data(), text.size(), atlas, error)) << error;
    ASSERT_EQ(2u, atlas.pages.size());
    EXPECT_EQ("page.png", atlas.pages[0].name);
    EXPECT_EQ(64, atlas.pages[0].width);
    EXPECT_EQ(32, atlas.pages[0].height);
    ASSERT_EQ(4u, atlas.regions.size());
    const skel::AtlasRegion& hand = atlas.regions[atlas.FindRegion("hand")];
    EXPECT_TRUE(hand.rotate);
    EXPECT_EQ(16, hand.x);
    // The size stays 8 x 4 as it was before the turn; in the page the region covers an area 4 wide
    // and 8 high.
    EXPECT_EQ(8, hand.width);
    EXPECT_EQ(4, hand.height);
    const skel::AtlasRegion& fist = atlas.regions[atlas.FindRegion("fist")];
    EXPECT_EQ(32, fist.x);
    EXPECT_EQ(16, fist.y);
    EXPECT_EQ(8, fist.originalWidth); // the size when no original is given
    const skel::AtlasRegion& spark = atlas.regions[atlas.FindRegion("spark")];
    EXPECT_EQ(1, spark.page);
    EXPECT_EQ(3, spark.index);
}

TEST(SkeletonAtlas, RefusesBadFilesWithTheLine)
{
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "line 0: has no page"},
        {"p.png\nsize: 0,8\n", "line 2: page size"},
        {"p.png\nsize: 8,8\nr\n  xy: 4, 4\n  size: 8, 8\n", "line 5: region \"r\" does not lie inside its 8 x 8 page"},
        {"p.png\nsize: 8,8\nr\n  rotate: sideways\n", "line 4: rotate \"sideways\""},
        {"p.png\nsize: 8,8\nr\n  xy: 1, two\n", "line 4: xy \"1, two\" is not two integers"},
        {"p.png\nsize: 8,8\nr\n  size: 4, 4\n  orig: 2, 2\n", "does not fit its original size"},
        {"p.png\nr\n  size: 4, 4\n", "on a page without a size"},
        {"size: 8,8\n", "before any page"},
        {std::string("p.png\nsize: 8,8\nr\0\n", 19), "zero byte"},
    };
    for (const auto& c : cases)
    {
        skel::AtlasData atlas;
        std::string error;
        EXPECT_FALSE(skel::ReadAtlas(c.text.data(), c.text.size(), atlas, error)) << c.reason;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_TRUE(atlas.pages.empty() && atlas.regions.empty());
    }
}

// Every test gets its own data, atlas and pose, so a test may change the pose freely. Tests that
// need a different atlas copy this one first.
class SkeletonPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_shared<skel::SkeletonData>(ReadSmall());
        const std::string text = skeltest::SmallAtlas();
        atlas = std::make_shared<skel::AtlasData>();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the pose
        // without checking it for null.
        ASSERT_TRUE(skel::ReadAtlas(text.data(), text.size(), *atlas, error)) << error;
        pose = skel::SkeletonPose::Create(data, atlas, error);
        ASSERT_NE(nullptr, pose) << error;
    }

    std::shared_ptr<skel::SkeletonData> data;
    std::shared_ptr<skel::AtlasData> atlas;
    std::unique_ptr<skel::SkeletonPose> pose;
};

TEST_F(SkeletonPoseTest, SetupPoseDrawsEachSlotInOrder)
{
    skel::SkeletonMesh mesh;
    pose->BuildMesh(mesh);
    // The torso's quad (4 vertices) then the hand's mesh (3).
    ASSERT_EQ(7u, mesh.VertexCount());
    // The hand's own indices 0, 1, 2 come out as 4, 5, 6, moved up by the torso's four vertices.
    // The slot order is thus also the drawing order.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6}), mesh.triangles);
    // The body is turned 90 degrees at (0, 10): the torso's bottom-left
    // corner (-8, -8) lands at (8, 2).
    EXPECT_NEAR(8.0f, mesh.positions[0], 1e-5f);
    EXPECT_NEAR(2.0f, mesh.positions[1], 1e-5f);
    // Its UVs: the page's top-left 16 x 16 of 64 x 32, v up.
    EXPECT_EQ(0.0f, mesh.uvs[0]);
    // The region is 16 high on a page 32 high, so its bottom edge is at v = 1 - 16/32 = 0.5.
    // Indices 4 and 5 are the third vertex, the top right corner at (16/64, 1).
    EXPECT_EQ(0.5f, mesh.uvs[1]);
    EXPECT_EQ(0.25f, mesh.uvs[4]);
    EXPECT_EQ(1.0f, mesh.uvs[5]);
    // The slot's colour.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, mesh.colors[1]);
    // The hand hangs from the arm, 5 along the body: (0, 15); its vertex
    // (4, 0) in the arm's space points up the body.
    EXPECT_NEAR(0.0f, mesh.positions[12], 1e-5f);
    // Index 13 is the y of vertex 4, the first one of the hand. Index 16 is the y of vertex 5,
    // which lies 4 further along the turned arm: 15 + 4 = 19.
    EXPECT_NEAR(15.0f, mesh.positions[13], 1e-5f);
    EXPECT_NEAR(0.0f, mesh.positions[15], 1e-5f);
    EXPECT_NEAR(19.0f, mesh.positions[16], 1e-5f);
    // The hand's region is stored turned: uv (0, 0) is the packed area's
    // top right, (1/4 + 4/64, 1 - 0).
    EXPECT_FLOAT_EQ(20.0f / 64.0f, mesh.uvs[8]);
    // The area is 4 wide once turned, so its right edge is at 16 + 4 = 20 of 64 pixels, and its
    // top edge is the page's top, v = 1.
    EXPECT_FLOAT_EQ(1.0f, mesh.uvs[9]);
}

TEST_F(SkeletonPoseTest, AnimationsApplyEveryTimelineKind)
{
    const skel::AnimationData& walk = data->animations[data->FindAnimation("walk")];
    // Each check starts from the setup pose again, so that no result builds on the one before it.
    pose->SetToSetupPose();
    pose->ApplyAnimation(walk, 0.75f, 1.0f);
    pose->UpdateWorldTransform();
    // Stepped: held at 90 until the last key, on top of the setup 90.
    EXPECT_EQ(180.0f, pose->bones[1].rotation);
    // Bezier ease in and out: behind linear before the middle, symmetric.
    EXPECT_GT(pose->bones[1].x, 7.5f);
    // Linear interpolation would give 7.5 here; the eased curve is ahead of it in the second half
    // but has not yet reached its end at 10.
    EXPECT_LT(pose->bones[1].x, 10.0f);
    EXPECT_FLOAT_EQ(1.75f, pose->bones[1].scaleX);
    EXPECT_EQ(data->FindAttachment(data->defaultSkin, 1, "fist"), pose->slots[1].attachment);
    EXPECT_FLOAT_EQ(0.25f, pose->slots[1].color.a);

    // Half weight over the setup pose.
    pose->SetToSetupPose();
    pose->ApplyAnimation(walk, 0.75f, 0.5f);
    // The setup rotation of 90 plus half of the key's 90 gives 135.
    EXPECT_EQ(135.0f, pose->bones[1].rotation);
    pose->SetToSetupPose();
    pose->ApplyAnimation(walk, 0.5f, 1.0f);
    EXPECT_NEAR(5.0f, pose->bones[1].x, 1e-5f); // the Bezier's middle
}

TEST_F(SkeletonPoseTest, EveryAttachmentNeedsItsRegionOnTheFirstPage)
{
    std::string error;
    auto missing = std::make_shared<skel::AtlasData>(*atlas);
    // The last region is the fist's, as the expected message shows. The copy keeps the fixture's
    // atlas whole for the second half of the test.
    missing->regions.pop_back();
    EXPECT_EQ(nullptr, skel::SkeletonPose::Create(data, missing, error));
    EXPECT_EQ("skeleton: attachment \"fist\" has no region \"fist\" in the atlas", error);
    auto second = std::make_shared<skel::AtlasData>(*atlas);
    second->pages.push_back(skel::AtlasPage{"more.png", 8, 8});
    // The region still exists by name, so this reaches the check on its page and not the one for a
    // missing region.
    second->regions.back().page = 1;
    EXPECT_EQ(nullptr, skel::SkeletonPose::Create(data, second, error));
    EXPECT_NE(std::string::npos, error.find("not on the atlas's first page"));
}
}  // namespace
