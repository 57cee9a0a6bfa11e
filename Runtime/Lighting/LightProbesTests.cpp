/*
 * Tests the stored form of light probes and the runtime state built on it. Most cases start from
 * one small consistent asset, whose bytes are also spelled out by hand so that writer and readers
 * are checked against something independent of the Transfer methods. Other cases damage one
 * property or hand-write unusual counts, then look at what the read leaves behind. The fixture
 * counts calls of the global changed list, and tests reset that counter before the steps they
 * measure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightingTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using lightingtest::ByteWriter;
using lightingtest::MakeHash;

namespace
{
// At file scope because the callback is a plain function without arguments and cannot reach the
// fixture.
int s_ProbesChangedCount = 0;
void CountProbesChanged()
{
    ++s_ProbesChangedCount;
}

class Lighting_LightProbes : public lightingtest::LightingTest
{
protected:
    // Registering comes last, so the count starts from 0 whatever the base set-up does.
    void SetUp() override
    {
        LightingTest::SetUp();
        s_ProbesChangedCount = 0;
        GetLightProbesChangedCallbacks().Register(&CountProbesChanged);
    }
    void TearDown() override
    {
        // The list is global and outlives the fixture; a callback left behind would go on counting
        // in later tests and be registered again by the next SetUp.
        GetLightProbesChangedCallbacks().Unregister(&CountProbesChanged);
        LightingTest::TearDown();
    }

    // One inner cell, one hull cell, two probe sets, three positions, one
    // map pair, coefficients and occlusion: every array with distinct values.
    LightProbes* MakeSmallAsset()
    {
        LightProbes* probes = Create<LightProbes>();
        LightProbeData& data = probes->GetData();
        Tetrahedron inner;
        for (int i = 0; i < 4; ++i)
        {
            // Gives corners 0, 1, 2, 0: four corners over three positions. Validation asks only
            // that they are in range, not that they differ or form a solid.
            inner.indices[i] = i % 3;
            inner.neighbors[i] = 1;
        }
        // The value encodes its place: row 1, column 0 holds 10 and row 0, column 1 holds 1, so a
        // transposed matrix shows at once.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                inner.matrix.Get(r, c) = static_cast<float>(10 * r + c);
        // Shares corners 0, 1, 2 with the inner cell. The -1 marks it as a hull cell, and
        // neighbour 3 points back to cell 0; the other three neighbours remain 1, the hull cell
        // itself.
        Tetrahedron hull = inner;
        hull.indices[3] = -1;
        hull.neighbors[3] = 0;
        data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
        data.m_Tetrahedralization.m_Tetrahedra.push_back(hull);
        // One ray per position, so corners 0 to 2 of the hull cell each find their ray.
        for (int i = 0; i < 3; ++i)
        {
            data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0.5f * i, 1.5f, -2.0f));
            data.m_Positions.push_back(Vector3f(static_cast<float>(i), 2.0f, 3.0f));
        }
        // The two slices, offset 0 with size 2 and offset 2 with size 1, cover the three
        // positions.
        data.m_ProbeSets.push_back(ProbeSetIndex{MakeHash(0x10), 0, 2});
        data.m_ProbeSets.push_back(ProbeSetIndex{MakeHash(0x40), 2, 1});
        data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetHashIndexPair{MakeHash(0x80), 5});
        // Both baked arrays must be as long as the positions or the read would empty the asset.
        // The values are multiples of 0.25, which floats hold exactly, so bytes can be compared.
        for (int i = 0; i < 3; ++i)
        {
            SphericalHarmonicsL2 sh;
            for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
                sh[k] = 0.25f * k + i;
            probes->GetBakedCoefficients().push_back(sh);
            LightProbeOcclusion occlusion;
            occlusion.m_BakedLightIndex[0] = i;
            occlusion.m_Occlusion[0] = 0.5f;
            probes->GetBakedLightOcclusion().push_back(occlusion);
        }
        return probes;
    }

    // The stored bytes of MakeSmallAsset, written by hand.
    static std::vector<uint8_t> SmallAssetBytes(bool bigEndian)
    {
        // Must follow MakeSmallAsset and the order of the Transfer methods. A change to either
        // needs the same change here, by hand.
        ByteWriter w(bigEndian);
        w.EmptyName();
        w.I32(2);
        for (int cell = 0; cell < 2; ++cell)
        {
            for (int i = 0; i < 4; ++i)
                w.I32(cell == 1 && i == 3 ? -1 : i % 3);
            for (int i = 0; i < 4; ++i)
                w.I32(cell == 1 && i == 3 ? 0 : 1);
            // Matrix elements are stored row by row, unlike their order in memory.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    w.F32(static_cast<float>(10 * r + c));
        }
        w.I32(3);
        for (int i = 0; i < 3; ++i)
            w.F32(0.5f * i).F32(1.5f).F32(-2.0f);
        // A count of 2, then hash, offset and size for each set.
        w.I32(2).Hash(0x10).I32(0).I32(2).Hash(0x40).I32(2).I32(1);
        w.I32(3);
        for (int i = 0; i < 3; ++i)
            w.F32(static_cast<float>(i)).F32(2.0f).F32(3.0f);
        w.I32(1).Hash(0x80).I32(5);
        w.I32(3);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 27; ++k)
                w.F32(0.25f * k + i);
        w.I32(3);
        // A count of 1 stands before the light index and another before the occlusion, which makes
        // 16 bytes per probe.
        for (int i = 0; i < 3; ++i)
            w.I32(1).I32(i).I32(1).F32(0.5f);
        return w.bytes;
    }

    // Reads through the object's own entry point, not the bare template, so validation and the
    // changed callback run as well.
    template<class ReadTransfer>
    static void ReadObject(Object& object, const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        ReadTransfer transfer;
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // Each entry point takes its own transfer type, so the branch not chosen would not
        // compile; it has to be discarded at compile time.
        if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
            object.Transfer_BinaryRead(transfer);
        else
            object.Transfer_SwappedBinaryRead(transfer);
    }

    // The tree must describe exactly these bytes, because the reader takes the layout from it.
    static void ReadObjectWithTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        object.Transfer_TypeTreeRead(transfer);
    }
};
}  // namespace

TEST(Lighting_SphericalHarmonics, StoredAsTwentySevenNamedFloatsInEveryTransferKind)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh[i] = 1.0f + 0.5f * i;
    // 27 floats of 4 bytes and no count in front: 108 bytes. The values run from 1.0 to 14.0 in
    // steps of 0.5.
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(sh);
    ASSERT_EQ(bytes.size(), 108u);
    ByteWriter expected;
    for (int i = 0; i < 27; ++i)
        expected.F32(1.0f + 0.5f * i);
    EXPECT_EQ(bytes, expected.bytes);

    TypeTree tree;
    serializetest::BuildTypeTree(sh, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        names.push_back(child.Name());
        EXPECT_STREQ(child.Type(), "float");
        EXPECT_EQ(child.GetNode()->m_ByteSize, 4);
    }
    ASSERT_EQ(names.size(), 27u);
    // The index is padded with a space to two characters. The padding is part of the field name,
    // so "sh[0]" would be a different field.
    EXPECT_EQ(names[0], "sh[ 0]");
    EXPECT_EQ(names[9], "sh[ 9]");
    EXPECT_EQ(names[10], "sh[10]");
    EXPECT_EQ(names[26], "sh[26]");
    EXPECT_STREQ(tree.Root().Type(), "SphericalHarmonicsL2");

    SphericalHarmonicsL2 binary, swapped, typed;
    serializetest::ReadBytes<BinaryReadTransfer>(bytes, binary);
    // The same values with the byte order reversed, as input for the swapping reader.
    ByteWriter big(true);
    for (int i = 0; i < 27; ++i)
        big.F32(1.0f + 0.5f * i);
    serializetest::ReadBytes<SwappedBinaryReadTransfer>(big.bytes, swapped);
    serializetest::ReadWithTypeTree(tree, bytes, typed);
    // Compares the bits of all 27 floats, which is stricter than comparing values.
    for (const SphericalHarmonicsL2* read : {&binary, &swapped, &typed})
        EXPECT_EQ(std::memcmp(read->sh, sh.sh, sizeof(sh.sh)), 0);
}

TEST_F(Lighting_LightProbes, StoredBytesMatchTheHandBuiltFormAndRoundTripInEveryReader)
{
    LightProbes* probes = MakeSmallAsset();
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*probes);
    // Checked against the hand-written form first. A round trip alone would miss a mistake that
    // the writer and the readers share.
    EXPECT_EQ(bytes, SmallAssetBytes(false));
    // 4 + (4 + 160) + (4 + 36) + (4 + 48) + (4 + 36) + (4 + 20) + (4 + 324) + (4 + 48)
    EXPECT_EQ(bytes.size(), 704u);

    TypeTree tree;
    BuildObjectTypeTree(*probes, tree, kNoTransferOptions);
    // Writing the asset and building the tree both invoke the list, so the count restarts here and
    // covers the three reads alone.
    s_ProbesChangedCount = 0;

    LightProbes* binary = Create<LightProbes>();
    ReadObject<BinaryReadTransfer>(*binary, bytes);
    LightProbes* swapped = Create<LightProbes>();
    ReadObject<SwappedBinaryReadTransfer>(*swapped, SmallAssetBytes(true));
    LightProbes* typed = Create<LightProbes>();
    ReadObjectWithTree(*typed, tree, bytes);
    EXPECT_EQ(s_ProbesChangedCount, 3);

    for (LightProbes* read : {binary, swapped, typed})
    {
        // Writing each object again compares every stored field in one step. It also invokes the
        // list, so it has to come after the count has been checked.
        EXPECT_EQ(serializetest::WriteObjectBytes(*read), bytes);
        // Matrix elements sit column by column in memory.
        EXPECT_EQ(read->GetData().m_Tetrahedralization.m_Tetrahedra[0].matrix.m_Data[1], 10.0f);
        // With three rows per column, element (r, c) sits at r + 3 * c: index 1 is (1, 0) and
        // index 3 is (0, 1).
        EXPECT_EQ(read->GetData().m_Tetrahedralization.m_Tetrahedra[0].matrix.m_Data[3], 1.0f);
        EXPECT_EQ(read->GetBakedLightOcclusion()[2].m_BakedLightIndex[0], 2);
    }
}

TEST_F(Lighting_LightProbes, TypeTreeNamesTheFieldsWithTheirTypesAndFlags)
{
    LightProbes* probes = MakeSmallAsset();
    TypeTree tree;
    BuildObjectTypeTree(*probes, tree, kNoTransferOptions);
    std::vector<std::string> lines;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        // One leading space per level, so the expected strings below check depth as well as type
        // and name.
        lines.push_back(std::string(node.GetNode()->m_Level, ' ') + node.Type() + " " + node.Name());
    }
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_EQ(lines[0], "LightProbes Base");
    EXPECT_TRUE(has(" LightProbeData m_Data"));
    EXPECT_TRUE(has("  ProbeSetTetrahedralization m_Tetrahedralization"));
    // Six levels deep: m_Data is 1, m_Tetrahedralization 2, m_Tetrahedra 3, its array node 4, the
    // element 5 and the field 6.
    EXPECT_TRUE(has("      int neighbors[3]"));
    EXPECT_TRUE(has("      Matrix3x4f matrix"));
    // The last matrix element, row 2 and column 3, named by its two indices.
    EXPECT_TRUE(has("       float e23"));
    EXPECT_TRUE(has("  map m_NonTetrahedralizedProbeSetIndexMap"));
    EXPECT_TRUE(has("    pair data"));
    EXPECT_TRUE(has("     Hash128 first"));
    EXPECT_TRUE(has("    ProbeSetIndex data"));
    EXPECT_TRUE(has("   SphericalHarmonicsL2 data"));
    EXPECT_TRUE(has("    staticvector m_BakedLightIndex"));
    EXPECT_TRUE(has("    staticvector m_Occlusion"));
    // The Vector3f element nodes carry the flow-style flag.
    int flagged = 0;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.Type(), "Vector3f") == 0)
        {
            EXPECT_NE(node.GetNode()->m_MetaFlag & 0x200000u, 0u);
            ++flagged;
        }
    }
    // One element node each for m_HullRays and m_Positions. The tree describes an element once,
    // however many the array holds.
    EXPECT_EQ(flagged, 2);
}

TEST_F(Lighting_LightProbes, OcclusionStaticVectorsKeepTheFirstValueOrTheDefaults)
{
    // One position; the occlusion element stores counts of 2 for both values
    // of the first probe and 0 for the second: the following fields still
    // read correctly.
    ByteWriter w;
    // An empty name, then no cells, no hull rays and no probe sets.
    w.EmptyName().I32(0).I32(0).I32(0);
    // Two positions, (1, 2, 3) and (4, 5, 6), so the two occlusion records below match the probe
    // count and pass validation.
    w.I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    // The map is empty, and so are the coefficients after it.
    w.I32(0);
    w.I32(0);
    // Two records follow. The first takes 24 bytes and the second 8, so the reader has to go by
    // the stored counts and not by a fixed 16 bytes. The surplus 8 and 0.75 must be consumed and
    // dropped.
    w.I32(2).I32(2).I32(9).I32(8).I32(2).F32(0.25f).F32(0.75f);
    w.I32(0).I32(0);
    LightProbes* probes = Create<LightProbes>();
    ReadObject<BinaryReadTransfer>(*probes, w.bytes);
    ASSERT_EQ(probes->GetBakedLightOcclusion().size(), 2u);
    EXPECT_EQ(probes->GetBakedLightOcclusion()[0].m_BakedLightIndex[0], 9);
    EXPECT_EQ(probes->GetBakedLightOcclusion()[0].m_Occlusion[0], 0.25f);
    EXPECT_EQ(probes->GetBakedLightOcclusion()[1].m_BakedLightIndex[0], -2);
    EXPECT_EQ(probes->GetBakedLightOcclusion()[1].m_Occlusion[0], 1.0f);
    EXPECT_EQ(probes->GetProbeCount(), 2);
    // Arrays that held no storage took the reader's label (the asset's own).
    EXPECT_EQ(probes->GetBakedLightOcclusion().get_memory_label(), kMemBaseObject);
    EXPECT_EQ(probes->GetData().m_Positions.get_memory_label(), kMemBaseObject);
    EXPECT_EQ(probes->GetData().m_ProbeSets.get_memory_label(), kMemBaseObject);
}

TEST_F(Lighting_LightProbes, InconsistentStoredDataIsLoggedAndLoadsWithoutProbes)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(LightProbes&);
        const char* reason;
    };
    // Each entry breaks one rule of an otherwise consistent asset with 3 positions, 2 cells and 3
    // hull rays, so the reason logged identifies the check that fired. Index 3 and neighbour 2 are
    // the first values out of range. With one ray left, hull corner 0 still passes and corner 1
    // fails. The lambdas capture nothing, which lets them convert to plain function pointers.
    const Case cases[] = {
        {"probe index", [](LightProbes& p) { p.GetData().m_Tetrahedralization.m_Tetrahedra[0].indices[1] = 3; },
         "names a probe"},
        {"negative inner index", [](LightProbes& p) { p.GetData().m_Tetrahedralization.m_Tetrahedra[1].indices[0] = -1; },
         "names a probe"},
        {"neighbour", [](LightProbes& p) { p.GetData().m_Tetrahedralization.m_Tetrahedra[1].neighbors[2] = 2; },
         "neighbour"},
        {"hull ray", [](LightProbes& p) { p.GetData().m_Tetrahedralization.m_HullRays.resize_initialized(1); },
         "hull ray"},
        {"coefficients", [](LightProbes& p) { p.GetBakedCoefficients().resize_initialized(2); }, "coefficients"},
        {"occlusion", [](LightProbes& p) { p.GetBakedLightOcclusion().resize_initialized(4); }, "occlusion"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightProbes* source = MakeSmallAsset();
        c.corrupt(*source);
        // Writing does not validate, so the damaged asset reaches the bytes unchanged.
        const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
        LogCapture log;
        LightProbes* read = Create<LightProbes>();
        ReadObject<BinaryReadTransfer>(*read, bytes);
        EXPECT_EQ(log.Count("is inconsistent"), 1);
        // Matches part of the reason text, so rewording a message in Validate may need a change
        // here.
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_EQ(read->GetProbeCount(), 0);
        EXPECT_TRUE(read->GetData().m_Tetrahedralization.m_Tetrahedra.empty());
        EXPECT_TRUE(read->GetBakedCoefficients().empty());
    }
    // Empty baked arrays are fine.
    LightProbes* source = MakeSmallAsset();
    // Length 0 stands for "not baked" and is accepted beside three positions.
    source->GetBakedCoefficients().clear();
    source->GetBakedLightOcclusion().clear();
    LightProbes* read = Create<LightProbes>();
    LogCapture log;
    ReadObject<BinaryReadTransfer>(*read, serializetest::WriteObjectBytes(*source));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(read->GetProbeCount(), 3);
}

TEST_F(Lighting_LightProbes, CountsBeyondTheBytesLeftFailBeforeAnythingIsAllocated)
{
    // A count of coefficients that would need 108 bytes each: 100 of them in
    // a few hundred bytes.
    ByteWriter w;
    w.EmptyName().I32(0).I32(0).I32(0).I32(0).I32(0);
    // 100 records of 108 bytes need 10800 bytes, but only 404 follow: 100 floats and the count
    // after them.
    w.I32(100);
    for (int i = 0; i < 100; ++i)
        w.F32(0.0f);
    w.I32(0);
    LogCapture log;
    LightProbes* probes = Create<LightProbes>();
    ReadObject<BinaryReadTransfer>(*probes, w.bytes);
    EXPECT_TRUE(probes->GetBakedCoefficients().empty());
    EXPECT_EQ(probes->GetProbeCount(), 0);
}

TEST_F(Lighting_LightProbes, ProbeSetIndexFindsOffsetsOnlyAfterItIsRebuilt)
{
    LightProbes* probes = MakeSmallAsset();
    // The set is in the data, but the index is still empty, so the lookup finds nothing.
    EXPECT_EQ(probes->FindProbeSetOffset(MakeHash(0x40)), -1);
    probes->RebuildProbeSetIndex();
    EXPECT_EQ(probes->FindProbeSetOffset(MakeHash(0x40)), 2);
    EXPECT_EQ(probes->FindProbeSetOffset(MakeHash(0x10)), 0);
    // A hash in no set: the search may stop at a neighbouring entry, and the equality test turns
    // that into -1.
    EXPECT_EQ(probes->FindProbeSetOffset(MakeHash(0x11)), -1);
    // Ordered by the first little-endian word: 0x..01 sorts before 0x..02
    // although its high bytes are larger.
    Hash128 a, b;
    // As little-endian 64-bit words a is 2 and b has 0xFF in its top byte, so a is the smaller.
    // Comparing byte by byte from byte 0 would give the opposite order.
    a.bytes[0] = 2;
    b.bytes[0] = 1;
    b.bytes[7] = 0xFF;
    EXPECT_TRUE(Hash128Less(a, b));
    EXPECT_FALSE(Hash128Less(b, a));
    // Two sets with one hash: either offset.
    probes->GetData().m_ProbeSets.push_back(ProbeSetIndex{MakeHash(0x40), 7, 1});
    probes->RebuildProbeSetIndex();
    // The sort does not fix the order of equal hashes, so accepting a single offset would tie the
    // test to one library's std::sort.
    const int32_t offset = probes->FindProbeSetOffset(MakeHash(0x40));
    EXPECT_TRUE(offset == 2 || offset == 7);
    probes->GetData().m_ProbeSets.clear();
    // The index holds copies; without the rebuild the removed sets would still be found.
    probes->RebuildProbeSetIndex();
    EXPECT_EQ(probes->FindProbeSetOffset(MakeHash(0x40)), -1);
}

TEST_F(Lighting_LightProbes, RealtimeCoefficientsOfTheProbeCountAreAttachedAfterTheDeviceJobs)
{
    RecordingGfxDevice device;
    // Makes the recording device the global one, so HasGfxDevice holds and the wait can be
    // counted.
    ScopedGlobalGfxDevice scope(device);
    LightProbes* probes = MakeSmallAsset();
    dynamic_array<SphericalHarmonicsL2> wrong(2);
    dynamic_array<SphericalHarmonicsL2> right(3);
    s_ProbesChangedCount = 0;

    // Two entries against three positions: nothing is attached, nothing waits and no callback
    // runs.
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_WaitAsyncJobFences), 0);
    EXPECT_EQ(s_ProbesChangedCount, 0);

    probes->SetRealtimeCoefficients(&right);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    EXPECT_EQ(device.CountCalls(kGfxOp_WaitAsyncJobFences), 1);
    EXPECT_EQ(s_ProbesChangedCount, 1);
    // A refusal is not a detach; the array attached before stays.
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);

    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    // The attach and the detach count once each, the refused call in between not at all.
    EXPECT_EQ(s_ProbesChangedCount, 2);

    // No positions: detaching is accepted, a non-empty array refused.
    LightProbes* empty = Create<LightProbes>();
    empty->SetRealtimeCoefficients(&right);
    EXPECT_EQ(empty->GetRealtimeCoefficients(), nullptr);
    dynamic_array<SphericalHarmonicsL2> none;
    // Length 0 equals the probe count 0, so the pointer is stored. An attached empty array is not
    // the same as null.
    empty->SetRealtimeCoefficients(&none);
    EXPECT_EQ(empty->GetRealtimeCoefficients(), &none);
}

TEST_F(Lighting_LightProbes, EveryTransferKindEndsByInvokingTheChangedList)
{
    LightProbes* probes = MakeSmallAsset();
    s_ProbesChangedCount = 0;
    serializetest::WriteObjectBytes(*probes);
    TypeTree tree;
    BuildObjectTypeTree(*probes, tree, kNoTransferOptions);
    // One call from the write and one from the tree build. The three readers are counted in the
    // round-trip test above.
    EXPECT_EQ(s_ProbesChangedCount, 2);
}
