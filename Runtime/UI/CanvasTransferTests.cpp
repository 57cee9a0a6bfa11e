// The stored forms of the canvas and the canvas renderer: the canvas's exact
// bytes in both byte orders, its type tree and a tree-guided read, the
// reference remap of its camera, the repair of read values; the renderer's
// component-only form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
// Builds the expected bytes of a canvas by hand, reads them into a new canvas and compares the
// getters, then writes the canvas out again and compares the bytes. StoredCanvas holds the values,
// CanvasBytes lays them out in either byte order and ExpectFields checks them after a read, so the
// binary and the tree-guided tests share one description of the format. A change to the stored
// fields has to be made in all three, in the type tree list and in the byte offset that the
// setters' consistency test patches. RemapRecord stands in for the ID remapper and notes what it
// is asked.
class UI_CanvasTransfer : public canvastest::CanvasTest
{
};

// The defaults differ from those of a new canvas, for instance plane 12.5 against 100 and events
// off against on, so a field that was never read shows up in the comparison.
struct StoredCanvas
{
    int32_t mode = 1;
    InstanceID camera = 0;
    float plane = 12.5f;
    // In stored order: pixel perfect, receives events, override sorting, override pixel perfect.
    // The single 0 sits on the one flag that a new canvas has set.
    uint8_t flags[4] = {1, 0, 1, 1};
    float bucket = 0.25f;
    int32_t layer = 7;
    int16_t order = -3;
    int8_t display = 2;
};

// The bytes of a canvas that is on no game object: the behaviour part
// (m_GameObject 4 + 8 bytes, m_Enabled, aligned), then the canvas's fields.
std::vector<uint8_t> CanvasBytes(const StoredCanvas& c, bool bigEndian)
{
    settingstest::StreamBuilder b(bigEndian);
    // The null game object reference takes 12 bytes and the enabled byte is padded to 4, so the
    // canvas's own fields start at byte 16.
    b.Reference(0);
    b.Bool(true);
    b.Pad();
    b.Int(c.mode);
    b.Reference(c.camera);
    b.Float(c.plane);
    for (uint8_t flag : c.flags)
        b.Byte(flag);
    b.Float(c.bucket);
    // The fields so far end at byte 44, already a multiple of 4, so this adds nothing. It mirrors
    // the alignment the format asks for after the bucket size.
    b.Pad();
    b.Int(c.layer);
    // Converted to unsigned so that the shift works on the plain bit pattern: -3 is 0xFFFD,
    // written as FD FF in little-endian and FF FD in big-endian order.
    const uint16_t order = static_cast<uint16_t>(c.order);
    b.Byte(static_cast<uint8_t>(bigEndian ? order >> 8 : order));
    b.Byte(static_cast<uint8_t>(bigEndian ? order : order >> 8));
    // No padding follows, so the stream ends on an odd length.
    b.Byte(static_cast<uint8_t>(c.display));
    return b.bytes;
}

// Compares through the stored getters where there are any, because the plain ones can answer for
// the root or the sorting owner instead of this canvas.
void ExpectFields(Canvas& canvas, const StoredCanvas& c)
{
    EXPECT_EQ(canvas.GetStoredRenderMode(), c.mode);
    EXPECT_EQ(canvas.GetCameraID(), c.camera);
    EXPECT_EQ(canvas.GetPlaneDistance(), c.plane);
    EXPECT_EQ(canvas.GetStoredPixelPerfect(), c.flags[0] != 0);
    EXPECT_EQ(canvas.GetReceivesEvents(), c.flags[1] != 0);
    EXPECT_EQ(canvas.GetOverrideSorting(), c.flags[2] != 0);
    EXPECT_EQ(canvas.GetOverridePixelPerfect(), c.flags[3] != 0);
    EXPECT_EQ(canvas.GetSortingBucketNormalizedSize(), c.bucket);
    EXPECT_EQ(canvas.GetStoredSortingLayerID(), c.layer);
    EXPECT_EQ(canvas.GetStoredSortingOrder(), c.order);
    EXPECT_EQ(canvas.GetStoredTargetDisplay(), c.display);
}

// Records each reference in the order visited and answers with the ID plus 2, which makes it
// visible whether the new ID was written back. A null reference stays null.
struct RemapRecord : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags flags) override
    {
        seen.push_back({id, flags});
        return id != kInstanceIDNone ? id + 2 : id;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};
}  // namespace

TEST_F(UI_CanvasTransfer, ANewCanvasIsAWorldPlaneAtOneHundredUnitsThatReceivesEvents)
{
    Canvas* canvas = Make<Canvas>();
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderModeWorldPlane);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_FALSE(canvas->GetOverrideSorting());
    EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), 0.0f);
    EXPECT_EQ(canvas->GetOrderIndex(), -1.0f);
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_Canvas);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "Canvas");
    // As a behaviour the canvas also stores m_Enabled; the renderer below derives from the
    // component directly and has no such field.
    EXPECT_EQ(record->base->classID, CLASS_Behaviour);
    EXPECT_FALSE(record->isAbstract);
    const ClassRecord* renderer = ClassRegistry::FindClass(CLASS_CanvasRenderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(renderer->name, "CanvasRenderer");
    EXPECT_EQ(renderer->base->classID, CLASS_Component);
}

TEST_F(UI_CanvasTransfer, StoredBytesAreExactInBothByteOrdersAndUnalignedAtTheEnd)
{
    StoredCanvas stored;
    // A real camera is used so that the reference is not null and its bytes take part in the
    // comparison.
    stored.camera = MakeCamera("Eye")->GetInstanceID();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<uint8_t> bytes = CanvasBytes(stored, bigEndian);
        // Canvas part: mode 4, camera 12, plane 4, flags 4, bucket 4, layer 4, order 2 and display
        // 1 make 35; with the 16 of behaviour that is 51.
        ASSERT_EQ(bytes.size(), 51u) << "16 bytes of behaviour, 35 of canvas, nothing aligned after the last byte";
        Canvas* read = Make<Canvas>();
        const serializetest::ReadResult result = bigEndian
                                                     ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, *read)
                                                     : serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the last byte shows that the read neither skipped a field nor looked
        // for padding after the display.
        EXPECT_EQ(result.endPosition, bytes.size());
        ExpectFields(*read, stored);
        // The expected bytes are little-endian in both rounds: the order of the source affects
        // only the read, not what is written later.
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), CanvasBytes(stored, false)) << "written back byte for byte";
    }
}

TEST_F(UI_CanvasTransfer, TypeTreeNamesTypesFlagsAndVersionAndGuidesARead)
{
    Canvas* canvas = Make<Canvas>();
    TypeTree tree;
    BuildObjectTypeTree(*canvas, tree, kNoTransferOptions);
    EXPECT_STREQ(tree.Root().Type(), "Canvas");
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    // The order matters as much as the names, since it is the order of the fields in the stream.
    // The checks below also pick fields by index: 3 is the camera, 9 the bucket size and 12 the
    // display.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_GameObject", "PPtr<GameObject>"},
        {"m_Enabled", "UInt8"},
        {"m_RenderMode", "int"},
        {"m_Camera", "PPtr<Camera>"},
        {"m_PlaneDistance", "float"},
        {"m_PixelPerfect", "bool"},
        {"m_ReceivesEvents", "bool"},
        {"m_OverrideSorting", "bool"},
        {"m_OverridePixelPerfect", "bool"},
        {"m_SortingBucketNormalizedSize", "float"},
        {"m_SortingLayerID", "int"},
        {"m_SortingOrder", "SInt16"},
        {"m_TargetDisplay", "SInt8"}};
    // Fatal, because the loop and the later checks index both lists by position.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_STREQ(fields[i].Name(), expected[i].first);
        EXPECT_STREQ(fields[i].Type(), expected[i].second);
    }
    // A reference is a 4-byte file ID and an 8-byte path ID, the 12 bytes that CanvasBytes counts
    // for each one.
    const std::vector<TypeTreeIterator> camera = settingstest::ChildrenOf(fields[3]);
    ASSERT_EQ(camera.size(), 2u);
    EXPECT_STREQ(camera[0].Name(), "m_FileID");
    EXPECT_STREQ(camera[0].Type(), "int");
    EXPECT_STREQ(camera[1].Name(), "m_PathID");
    EXPECT_STREQ(camera[1].Type(), "SInt64");
    EXPECT_EQ(fields[3].GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_NE(fields[9].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "aligned after the bucket size";
    EXPECT_EQ(fields[12].GetNode()->m_MetaFlag & kAlignBytesFlag, 0u) << "nothing aligned after the last byte";
    for (size_t i : {10u, 11u, 12u})
        EXPECT_EQ(fields[i].GetNode()->m_MetaFlag & 0x1u, 0x1u) << expected[i].first;

    // The tree guides a read of the same bytes in both byte orders.
    StoredCanvas stored;
    // The tree is built once from a live canvas and serves both rounds; only the swap option
    // differs.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<uint8_t> bytes = CanvasBytes(stored, bigEndian);
        Canvas* read = Make<Canvas>();
        MemoryCacheReader source(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()),
                                      bigEndian ? kSwapEndianess : kNoTransferOptions);
        // The reader has to be given its source and range before the transfer starts.
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        read->Transfer_TypeTreeRead(transfer);
        EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
        // As in the binary test, the tree-guided read must stop exactly after the last byte.
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
        ExpectFields(*read, stored);
    }
}

TEST_F(UI_CanvasTransfer, TheRemapVisitsTheCameraAsNotAnimatable)
{
    Canvas* canvas = Make<Canvas>();
    const InstanceID camera = MakeCamera("Eye")->GetInstanceID();
    canvas->SetCamera(camera);
    RemapRecord remap;
    ReferenceRemapTransfer transfer(&remap, kNoTransferOptions, true);
    canvas->Transfer_ReferenceRemap(transfer);
    // The game object reference is passed on even though this canvas has none, so the camera is
    // the second entry.
    ASSERT_EQ(remap.seen.size(), 2u) << "the game object, then the camera";
    EXPECT_EQ(remap.seen[1].first, camera);
    // The same flag that the type tree test finds on the camera field.
    EXPECT_EQ(remap.seen[1].second & 0x800u, 0x800u);
    // The functor's answer replaces the stored ID, so the canvas now refers to the old ID plus 2.
    EXPECT_EQ(canvas->GetCameraID(), camera + 2);
}

TEST_F(UI_CanvasTransfer, ReadValuesOutsideTheirRangesAreRepaired)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float plane;
        float bucket;
        int32_t readMode;
        float readPlane;
        float readBucket;
        bool warns;
    };
    // A NaN plane distance falls back to the 100 of a new canvas. The bucket size is held between
    // 0 and 1, with NaN taken as 0. A mode outside 0 to 2 becomes 2 and is the only repair that
    // logs a warning.
    const Case cases[] = {
        {"in range", 0, 5.0f, 0.5f, 0, 5.0f, 0.5f, false},
        {"NaN plane distance", 1, NAN, 0.5f, 1, 100.0f, 0.5f, false},
        {"bucket above 1", 2, 5.0f, 1.5f, 2, 5.0f, 1.0f, false},
        {"negative bucket", 2, 5.0f, -0.5f, 2, 5.0f, 0.0f, false},
        {"NaN bucket", 2, 5.0f, NAN, 2, 5.0f, 0.0f, false},
        {"mode 3", 3, 5.0f, 0.0f, 2, 5.0f, 0.0f, true},
        {"mode -1", -1, 5.0f, 0.0f, 2, 5.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredCanvas stored;
        stored.mode = c.mode;
        stored.plane = c.plane;
        stored.bucket = c.bucket;
        Canvas* read = Make<Canvas>();
        LogCapture log;
        // A repaired value does not make the read fail; the rest of the canvas is still read.
        EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(CanvasBytes(stored, false), *read).failed);
        EXPECT_EQ(read->GetStoredRenderMode(), c.readMode);
        EXPECT_EQ(read->GetPlaneDistance(), c.readPlane);
        EXPECT_EQ(read->GetSortingBucketNormalizedSize(), c.readBucket);
        EXPECT_EQ(log.Size(), c.warns ? 1u : 0u);
        // The size is tested again because the expectation above does not stop the test, and the
        // first message is read next.
        if (c.warns && log.Size() == 1)
            EXPECT_NE(log.Messages()[0].find("is not a render mode"), std::string::npos) << log.Messages()[0];
    }
}

TEST_F(UI_CanvasTransfer, TheRendererStoresOnlyItsComponentPart)
{
    Transform* node = MakeNode("Item");
    CanvasRenderer* renderer = AddRenderer(*node);
    settingstest::StreamBuilder expected(false);
    // One reference is the whole stored form. Colour, mesh, materials and clipping are not
    // written, so they have to be set again after a load.
    expected.Reference(node->GetGameObject().GetInstanceID());
    EXPECT_EQ(serializetest::WriteObjectBytes(*renderer), expected.bytes);

    TypeTree tree;
    BuildObjectTypeTree(*renderer, tree, kNoTransferOptions);
    EXPECT_STREQ(tree.Root().Type(), "CanvasRenderer");
    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(tree.Root());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_STREQ(fields[0].Name(), "m_GameObject");

    CanvasRenderer* read = Make<CanvasRenderer>();
    settingstest::StreamBuilder big(true);
    big.Reference(0);
    const serializetest::ReadResult result = serializetest::ReadBytes<SwappedBinaryReadTransfer>(big.bytes, *read);
    EXPECT_FALSE(result.failed);
    // The single reference of 12 bytes is all that is read, in swapped order as well.
    EXPECT_EQ(result.endPosition, 12u);
}
