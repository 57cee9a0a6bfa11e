// Player settings: defaults, the stored form byte by byte in both byte orders
// and through type trees (old field names included), the repairs after
// loading, the orientation and colour-space queries, the default cursor and
// the references the settings report.
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/DefaultCursor.h"
#include "Runtime/Player/Services/Testing/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace
{
// A plain member object, not one made through Create and not put in the manager context, so these
// tests reach the settings directly and never through GetPlayerSettings. The test framework builds
// a new fixture per test, so values one test sets do not reach the next.
class Player_PlayerSettings : public ::testing::Test
{
protected:
    void SetUp() override { basetest::EnsureObjectCore(); }

    PlayerSettings settings{kMemBaseObject, ObjectCreationMode::CreateDefault};
};

// Every field set to a value of its own, bools alternating by their number
// in the stored order, so that any two fields swapped change the bytes.
void FillPlayerSample(PlayerSettings& s, int32_t macFullscreenMode = 3)
{
    // Each word repeats a single byte, so it reads the same in either byte order. These four
    // values show that the words keep their places; byte order is shown by fields such as
    // xboxSpeechDB, whose bytes differ.
    s.productGUID.data[0] = 0x11111111u;
    s.productGUID.data[1] = 0x22222222u;
    s.productGUID.data[2] = 0x33333333u;
    s.productGUID.data[3] = 0x44444444u;
    s.AndroidProfiler = true;
    s.defaultScreenOrientation = 3;
    s.targetDevice = 1;
    s.useOnDemandResources = true;
    s.accelerometerFrequency = 30;
    s.companyName = "Quarn Ltd";
    s.productName = "Game";
    // The five references in the sample get the IDs 12, 14, 16, 18 and 20 in stored order, which
    // is the list the reference pass test expects back. Changing one means changing
    // PlayerSampleStream and that test as well.
    s.defaultCursor.instanceID = 12;
    // Both numbers have an exact binary form, so the tests can compare the hotspot for equality
    // without a tolerance. The negative one also carries a sign bit through the transfer.
    s.cursorHotspot = Vector2f(1.5f, -2.25f);
    s.unusedInt = 77;
    s.unusedFlag0 = true;
    s.m_VirtualRealitySplashScreen.instanceID = 14;
    s.defaultScreenWidth = 2048;
    s.defaultScreenHeight = 1536;
    s.defaultScreenWidthWeb = 800;
    s.defaultScreenHeightWeb = 480;
    s.m_RenderingPath = 2;
    s.m_MobileRenderingPath = 3;
    s.m_ActiveColorSpace = 1;
    s.m_MTRendering = false;
    s.m_MobileMTRendering = true;
    // Construction already leaves six entries in the list. Without the clear, the pushes would
    // make it twelve long and the stored count of 6 in PlayerSampleStream would no longer match.
    s.m_StackTraceTypes.clear();
    for (int32_t kind : {0, 1, 2, 2, 1, 0})
        s.m_StackTraceTypes.push_back(kind);
    s.iosShowActivityIndicatorOnLoading = 5;
    s.androidShowActivityIndicatorOnLoading = 6;
    s.tizenShowActivityIndicatorOnLoading = 7;
    s.iosAppInBackgroundBehavior = 2;
    s.displayResolutionDialog = 0;
    // 29-36
    s.iosAllowHTTPDownload = false;
    // Fields 29 to 36 are true where the field number is even: 30 is true, 31 false, and so on up
    // to 36. The loop in PlayerSampleStream computes the same pattern, so a field inserted here
    // shifts both.
    s.allowedAutorotateToPortrait = true;
    s.allowedAutorotateToPortraitUpsideDown = false;
    s.allowedAutorotateToLandscapeRight = true;
    s.allowedAutorotateToLandscapeLeft = false;
    s.useOSAutorotation = true;
    s.use32BitDisplayBuffer = false;
    s.disableDepthAndStencilBuffers = true;
    // 37-58
    s.defaultIsFullScreen = true;
    // From field 37 the rule turns round and odd numbers are true, so 36 and 37 are both true.
    // Field 58, allowFullscreenSwitch, therefore ends the run as false.
    s.defaultIsNativeResolution = false;
    s.runInBackground = true;
    s.captureSingleScreen = false;
    s.overrideIPodMusic = true;
    s.muteOtherAudioSources = false;
    s.prepareIOSForRecording = true;
    s.submitAnalytics = false;
    s.usePlayerLog = true;
    s.bakeCollisionMeshes = false;
    s.forceSingleInstance = true;
    s.resizableWindow = false;
    s.unusedFlag1 = true;
    s.gpuSkinning = false;
    s.graphicsJobs = true;
    s.xboxPIXTextureCapture = false;
    s.xboxEnableAvatar = true;
    s.xboxEnableKinect = false;
    s.xboxEnableKinectAutoTracking = true;
    s.xboxEnableFitness = false;
    s.visibleInBackground = true;
    s.allowFullscreenSwitch = false;
    // A parameter because 0 is the one value a transfer replaces in the object. The default of 3
    // passes through unchanged, so ordinary round trips can compare bytes without allowing for
    // that replacement.
    s.macFullscreenMode = macFullscreenMode;
    s.d3d9FullscreenMode = 4;
    s.d3d11FullscreenMode = 5;
    // Four different bytes with the top bit set: a missed byte swap gives 0xEFBEADDE, and the
    // unsigned type keeps the value from being taken as negative.
    s.xboxSpeechDB = 0xDEADBEEFu;
    s.xboxEnableHeadOrientation = true;
    s.xboxEnableGuest = true;
    s.xboxEnablePIXSampling = true;
    // 66-70
    s.n3dsDisableStereoscopicView = true;
    s.n3dsEnableSharedListOpt = false;
    s.n3dsEnableVSync = true;
    s.uiUse16BitDepthBuffer = false;
    s.ignoreAlphaClear = true;
    s.xboxOneResolution = 8;
    s.xboxOneMonoLoggingLevel = 9;
    s.xboxOneLoggingLevel = 10;
    s.ps3SplashScreen.instanceID = 16;
    s.videoMemoryForVertexBuffers = 11;
    s.psp2PowerMode = 12;
    s.psp2AcquireBGM = false;
    s.wiiUTVResolution = 13;
    s.wiiUGamePadMSAA = 14;
    // 80-85
    s.wiiUSupportsNunchuk = true;
    s.wiiUSupportsClassicController = false;
    s.wiiUSupportsBalanceBoard = true;
    s.wiiUSupportsMotionPlus = false;
    s.wiiUSupportsProController = true;
    s.wiiUAllowScreenCapture = false;
    s.wiiUControllerCount = 15;
    s.m_SupportedAspectRatios.others = false;
    s.m_SupportedAspectRatios.ratio4x3 = true;
    s.m_SupportedAspectRatios.ratio5x4 = false;
    s.m_SupportedAspectRatios.ratio16x10 = true;
    s.m_SupportedAspectRatios.ratio16x9 = true;
    s.bundleIdentifier = "com.quarn.game";
    s.bundleVersion = "2.1.0";
    s.preloadedAssets = {PPtr<Object>::FromInstanceID(18), PPtr<Object>::FromInstanceID(20)};
    s.metroEnableIndependentInputSource = true;
    s.xboxOneDisableKinectGpuReservation = false;
    s.singlePassStereoRendering = false;
    s.protectGraphicsMemory = true;
    s.cloudProjectId = "cloud-1";
    s.projectName = "";
    s.organizationId = "org";
    s.cloudEnabled = true;
}

// The sample's stored form, written from the field table of the stored
// layout (numbers are the fields' places in it).
std::vector<uint8_t> PlayerSampleStream(bool bigEndian, int32_t macFullscreenMode = 3)
{
    // Built by hand rather than by the transfer code, so that a mistake in the class cannot hide
    // by appearing on both sides of a comparison. The Pad calls belong to the layout as much as
    // the values do: they mark where the stored form aligns, and one dropped or misplaced can
    // shift the bytes that follow. FillPlayerSample must change together with this function.
    settingstest::StreamBuilder s(bigEndian);
    s.UInt(0x11111111u);  // 1 productGUID
    s.UInt(0x22222222u);
    s.UInt(0x33333333u);
    s.UInt(0x44444444u);
    s.Bool(true);  // 2 AndroidProfiler
    s.Pad();
    s.Int(3);      // 3 defaultScreenOrientation
    s.Int(1);      // 4 targetDevice
    s.Bool(true);  // 5 useOnDemandResources
    s.Pad();
    s.Int(30);  // 6 accelerometerFrequency
    s.Pad();
    s.String("Quarn Ltd");  // 7 companyName
    s.String("Game");       // 8 productName
    s.Reference(12);        // 9 defaultCursor
    s.Float(1.5f);          // 10 cursorHotspot
    s.Float(-2.25f);
    s.Int(77);     // 11 unnamed int
    s.Bool(true);  // 12 unnamed flag
    s.Pad();
    s.Reference(14);  // 13 m_VirtualRealitySplashScreen
    s.Int(2048);      // 14-17 screen sizes
    s.Int(1536);
    s.Int(800);
    s.Int(480);
    s.Int(2);       // 18 m_RenderingPath
    s.Int(3);       // 19 m_MobileRenderingPath
    s.Int(1);       // 20 m_ActiveColorSpace
    s.Bool(false);  // 21 m_MTRendering
    s.Bool(true);   // 22 m_MobileMTRendering
    s.Pad();
    // A list is stored as its element count followed by the elements, so this 6 must equal the
    // number of values in the loop below. The preloaded assets further down follow the same form
    // with a count of 2.
    s.Int(6);  // 23 m_StackTraceTypes
    for (int32_t kind : {0, 1, 2, 2, 1, 0})
        s.Int(kind);
    s.Int(5);  // 24-26 activity indicators
    s.Int(6);
    s.Int(7);
    s.Int(2);  // 27 iosAppInBackgroundBehavior
    s.Int(0);  // 28 displayResolutionDialog
    // The bools of this run lie next to each other with one Pad after the last, not one each.
    // Field 29 gives 29 % 2 == 0, which is false, matching iosAllowHTTPDownload in the sample.
    for (int field = 29; field <= 36; ++field)
        s.Bool(field % 2 == 0);
    s.Pad();
    for (int field = 37; field <= 58; ++field)
        s.Bool(field % 2 == 1);
    s.Pad();
    s.Int(macFullscreenMode);  // 59
    s.Int(4);                  // 60 d3d9FullscreenMode
    s.Int(5);                  // 61 d3d11FullscreenMode
    s.Pad();
    s.UInt(0xDEADBEEFu);  // 62 xboxSpeechDB
    // Unlike the long runs above, these three bools are each followed by their own Pad. Joining
    // them into one run would change the length of the stream.
    s.Bool(true);         // 63 xboxEnableHeadOrientation
    s.Pad();
    s.Bool(true);  // 64 xboxEnableGuest
    s.Pad();
    s.Bool(true);  // 65 xboxEnablePIXSampling
    s.Pad();
    // Even numbers are true again here, as in 29 to 36: 66, 68 and 70 are true, 67 and 69 false.
    for (int field = 66; field <= 70; ++field)
        s.Bool(field % 2 == 0);
    s.Pad();
    s.Int(8);  // 71-73 xbox one
    s.Int(9);
    s.Int(10);
    s.Reference(16);  // 74 ps3SplashScreen
    s.Int(11);        // 75 videoMemoryForVertexBuffers
    s.Int(12);        // 76 psp2PowerMode
    s.Bool(false);    // 77 psp2AcquireBGM
    s.Pad();
    s.Int(13);  // 78 wiiUTVResolution
    s.Int(14);  // 79 wiiUGamePadMSAA
    for (int field = 80; field <= 85; ++field)
        s.Bool(field % 2 == 0);
    s.Pad();
    s.Int(15);     // 86 wiiUControllerCount
    // The stored order is not the memory order, where "Others" comes first. The sample holds
    // false, true, false, true, true in memory and must come out as true, false, true, true,
    // false, so a transfer in memory order would fail the byte comparison.
    s.Bool(true);  // 87 m_SupportedAspectRatios: 4:3, 5:4, 16:10, 16:9, Others
    s.Bool(false);
    s.Bool(true);
    s.Bool(true);
    s.Bool(false);
    s.Pad();
    s.String("com.quarn.game");  // 88 bundleIdentifier
    s.String("2.1.0");           // 89 bundleVersion
    s.Int(2);                    // 90 preloadedAssets
    s.Reference(18);
    s.Reference(20);
    // Two pairs of bools, each closed by its own Pad. Fields 93 and 94 start after that alignment
    // and do not directly follow 92.
    s.Bool(true);   // 91 metroEnableIndependentInputSource
    s.Bool(false);  // 92 xboxOneDisableKinectGpuReservation
    s.Pad();
    s.Bool(false);  // 93 singlePassStereoRendering
    s.Bool(true);   // 94 protectGraphicsMemory
    s.Pad();
    s.String("cloud-1");  // 95 cloudProjectId
    s.String("");         // 96 projectName
    s.String("org");      // 97 organizationId
    // Nothing is padded after the last field. The write test compares sizes and the read test
    // compares the end position with the stream length, so a trailing alignment added to the class
    // would show up in them.
    s.Bool(true);         // 98 cloudEnabled
    return s.bytes;
}

// The stored field names in order.
const char* const kPlayerFieldNames[98] = {
    "productGUID", "AndroidProfiler", "defaultScreenOrientation", "targetDevice", "useOnDemandResources",
    "accelerometerFrequency", "companyName", "productName", "defaultCursor", "cursorHotspot", "unusedInt",
    "unusedFlag0", "m_VirtualRealitySplashScreen", "defaultScreenWidth", "defaultScreenHeight",
    "defaultScreenWidthWeb", "defaultScreenHeightWeb", "m_RenderingPath", "m_MobileRenderingPath",
    "m_ActiveColorSpace", "m_MTRendering", "m_MobileMTRendering", "m_StackTraceTypes",
    "iosShowActivityIndicatorOnLoading", "androidShowActivityIndicatorOnLoading",
    "tizenShowActivityIndicatorOnLoading", "iosAppInBackgroundBehavior", "displayResolutionDialog",
    "iosAllowHTTPDownload", "allowedAutorotateToPortrait", "allowedAutorotateToPortraitUpsideDown",
    "allowedAutorotateToLandscapeRight", "allowedAutorotateToLandscapeLeft", "useOSAutorotation",
    "use32BitDisplayBuffer", "disableDepthAndStencilBuffers", "defaultIsFullScreen", "defaultIsNativeResolution",
    "runInBackground", "captureSingleScreen", "Override IPod Music", "muteOtherAudioSources",
    "Prepare IOS For Recording", "submitAnalytics", "usePlayerLog", "bakeCollisionMeshes", "forceSingleInstance",
    "resizableWindow", "unusedFlag1", "gpuSkinning", "graphicsJobs", "xboxPIXTextureCapture", "xboxEnableAvatar",
    "xboxEnableKinect", "xboxEnableKinectAutoTracking", "xboxEnableFitness", "visibleInBackground",
    "allowFullscreenSwitch", "macFullscreenMode", "d3d9FullscreenMode", "d3d11FullscreenMode", "xboxSpeechDB",
    "xboxEnableHeadOrientation", "xboxEnableGuest", "xboxEnablePIXSampling", "n3dsDisableStereoscopicView",
    "n3dsEnableSharedListOpt", "n3dsEnableVSync", "uiUse16BitDepthBuffer", "ignoreAlphaClear", "xboxOneResolution",
    "xboxOneMonoLoggingLevel", "xboxOneLoggingLevel", "ps3SplashScreen", "videoMemoryForVertexBuffers",
    "psp2PowerMode", "psp2AcquireBGM", "wiiUTVResolution", "wiiUGamePadMSAA", "wiiUSupportsNunchuk",
    "wiiUSupportsClassicController", "wiiUSupportsBalanceBoard", "wiiUSupportsMotionPlus",
    "wiiUSupportsProController", "wiiUAllowScreenCapture", "wiiUControllerCount", "m_SupportedAspectRatios",
    "bundleIdentifier", "bundleVersion", "preloadedAssets", "metroEnableIndependentInputSource",
    "xboxOneDisableKinectGpuReservation", "singlePassStereoRendering", "protectGraphicsMemory", "cloudProjectId",
    "projectName", "organizationId", "cloudEnabled",
};

// The type names of the fields that are not "bool" or "int".
std::string PlayerFieldType(int index)
{
    // The index counts from 0, as in kPlayerFieldNames, while the cases use the field numbers of
    // the stored layout, which count from 1. Index 22 is m_StackTraceTypes, for example, and
    // selects case 23. A field inserted in the middle moves the number of each field after it, so
    // the cases must move too.
    switch (index + 1)
    {
    case 1:
        return "GUID";
    case 7:
    case 8:
    case 88:
    case 89:
    case 95:
    case 96:
    case 97:
        return "string";
    case 9:
    case 13:
    case 74:
        return "PPtr<Texture2D>";
    case 10:
        return "Vector2f";
    case 23:
    case 90:
        return "vector";
    case 62:
        return "unsigned int";
    case 87:
        return "AspectRatios";
    // The int fields have to be listed because whatever is not listed falls to "bool". A new int
    // field without a case here makes the type tree test report a type mismatch.
    case 3:
    case 4:
    case 6:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 59:
    case 60:
    case 61:
    case 71:
    case 72:
    case 73:
    case 75:
    case 76:
    case 78:
    case 79:
    case 86:
        return "int";
    default:
        return "bool";
    }
}

// Restores the logger's stack-trace kinds a test changes.
class SavedStackTraceKinds
{
public:
    // Copies the kinds of all logger slots at construction and puts them back on destruction.
    // Declare it before the first AwakeFromLoad call of a test, since that call overwrites the
    // logger's kinds.
    SavedStackTraceKinds()
    {
        for (int type = 0; type < kStackTraceLogTypeSlots; ++type)
            m_Kinds[type] = GetStackTraceLogType(type);
    }
    // Being a destructor, the restore also runs when a failed ASSERT returns early from the test,
    // so changed kinds do not carry over into later tests.
    ~SavedStackTraceKinds()
    {
        for (int type = 0; type < kStackTraceLogTypeSlots; ++type)
            SetStackTraceLogType(type, m_Kinds[type]);
    }

private:
    int m_Kinds[kStackTraceLogTypeSlots];
};
}  // namespace

TEST_F(Player_PlayerSettings, ResetGivesTheBuildDefaultsAndConstructionLeavesTheTextsEmpty)
{
    // These checks must stay ahead of Reset. Construction leaves both texts empty, while Reset
    // fills them with "com.Company.ProductName" and "1.0", so afterwards the difference could no
    // longer be seen.
    EXPECT_TRUE(settings.bundleIdentifier.empty());
    EXPECT_TRUE(settings.bundleVersion.empty());
    EXPECT_EQ(settings.GetClassID(), 129);

    settings.Reset();
    EXPECT_FALSE(settings.productGUID.IsValid());
    // The default of 4 lies outside the 0 to 3 that GetAutorotationAllowed answers for. Passing
    // this field straight to that query would log an error and give false.
    EXPECT_EQ(settings.defaultScreenOrientation, 4);
    EXPECT_EQ(settings.targetDevice, 2);
    EXPECT_EQ(settings.accelerometerFrequency, 60);
    EXPECT_EQ(settings.defaultCursor.instanceID, kInstanceIDNone);
    EXPECT_EQ(settings.defaultScreenWidth, 1024);
    EXPECT_EQ(settings.defaultScreenHeight, 768);
    EXPECT_EQ(settings.defaultScreenWidthWeb, 960);
    EXPECT_EQ(settings.defaultScreenHeightWeb, 600);
    EXPECT_EQ(settings.m_RenderingPath, 1);
    EXPECT_EQ(settings.m_MobileRenderingPath, 1);
    EXPECT_EQ(settings.m_ActiveColorSpace, 0);
    EXPECT_TRUE(settings.m_MTRendering);
    EXPECT_FALSE(settings.m_MobileMTRendering);
    // The size is asserted first because the loop below would pass without checking anything if
    // the list were empty.
    ASSERT_EQ(settings.m_StackTraceTypes.size(), 6u);
    for (int32_t kind : settings.m_StackTraceTypes)
        EXPECT_EQ(kind, 1);
    EXPECT_EQ(settings.iosShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(settings.iosAppInBackgroundBehavior, 0);
    EXPECT_EQ(settings.displayResolutionDialog, 1);
    EXPECT_TRUE(settings.allowedAutorotateToPortrait && settings.allowedAutorotateToPortraitUpsideDown &&
                settings.allowedAutorotateToLandscapeRight && settings.allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(settings.useOSAutorotation);
    EXPECT_FALSE(settings.disableDepthAndStencilBuffers);
    EXPECT_TRUE(settings.submitAnalytics);
    EXPECT_FALSE(settings.gpuSkinning);
    EXPECT_FALSE(settings.graphicsJobs);
    EXPECT_TRUE(settings.allowFullscreenSwitch);
    EXPECT_EQ(settings.macFullscreenMode, 2);
    EXPECT_EQ(settings.d3d9FullscreenMode, 1);
    EXPECT_TRUE(settings.n3dsEnableSharedListOpt);
    EXPECT_EQ(settings.xboxOneLoggingLevel, 1);
    EXPECT_TRUE(settings.psp2AcquireBGM);
    EXPECT_EQ(settings.wiiUGamePadMSAA, 1);
    EXPECT_TRUE(settings.wiiUAllowScreenCapture);
    const AspectRatios& ratios = settings.m_SupportedAspectRatios;
    EXPECT_TRUE(ratios.others && ratios.ratio4x3 && ratios.ratio5x4 && ratios.ratio16x10 && ratios.ratio16x9);
    EXPECT_EQ(settings.bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings.bundleVersion, "1.0");
    EXPECT_TRUE(settings.preloadedAssets.empty());
    EXPECT_TRUE(settings.cloudProjectId.empty());
    EXPECT_FALSE(settings.cloudEnabled);
}

TEST_F(Player_PlayerSettings, WritesTheStoredFormFieldByField)
{
    FillPlayerSample(settings);
    const std::vector<uint8_t> expected = PlayerSampleStream(false);
    const std::vector<uint8_t> written = serializetest::WriteObjectBytes(settings);
    // Stops the test on a length mismatch, because the loop indexes both arrays up to the expected
    // size and would otherwise read past the end of a shorter result. The loop asserts as well:
    // one shifted field makes many later bytes differ, and the first differing byte is the useful
    // one.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
}

TEST_F(Player_PlayerSettings, ReadsBothByteOrdersIntoTheSameFields)
{
    // The comparison target for both passes. WriteObjectBytes gives the little-endian form
    // whichever order the object was read from, so the big-endian pass is also compared with these
    // bytes.
    const std::vector<uint8_t> little = PlayerSampleStream(false);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // A new object for each byte order, so that values left by the first pass cannot make the
        // second one succeed.
        PlayerSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        const std::vector<uint8_t> bytes = PlayerSampleStream(bigEndian);
        const serializetest::ReadResult result =
            bigEndian ? serializetest::ReadBytes<SwappedBinaryReadTransfer>(bytes, read)
                      : serializetest::ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_FALSE(result.failed);
        // Reaching the exact end shows that the reader took as many bytes as the layout holds. A
        // missed field or alignment step could leave some unread even when no failure is reported.
        EXPECT_EQ(result.endPosition, bytes.size());
        EXPECT_EQ(read.productGUID.data[2], 0x33333333u);
        EXPECT_EQ(read.companyName, "Quarn Ltd");
        EXPECT_EQ(read.defaultCursor.instanceID, 12);
        EXPECT_EQ(read.cursorHotspot, Vector2f(1.5f, -2.25f));
        EXPECT_EQ(read.xboxSpeechDB, 0xDEADBEEFu);
        EXPECT_TRUE(read.disableDepthAndStencilBuffers);
        // These two flags reveal a read in memory order. The stored flags true, false, true, true,
        // false would then go to others, 4:3, 5:4, 16:10 and 16:9 in turn, leaving both others and
        // 5:4 true.
        EXPECT_FALSE(read.m_SupportedAspectRatios.others);
        EXPECT_FALSE(read.m_SupportedAspectRatios.ratio5x4);
        EXPECT_EQ(read.preloadedAssets.size(), 2u);
        EXPECT_EQ(read.organizationId, "org");
        EXPECT_TRUE(read.cloudEnabled);
        // Every other field: written back, the read object gives the sample.
        EXPECT_EQ(serializetest::WriteObjectBytes(read), little);
    }
}

TEST_F(Player_PlayerSettings, MacFullscreenModeZeroBecomesOneInEveryTransfer)
{
    // Written: the stream keeps the 0, the object holds 1 afterwards.
    FillPlayerSample(settings, 0);
    // The value is written first and replaced afterwards, so a write changes the object it writes.
    // Writing the same object a second time would therefore store 1 and no longer match this
    // stream.
    EXPECT_EQ(serializetest::WriteObjectBytes(settings), PlayerSampleStream(false, 0));
    EXPECT_EQ(settings.macFullscreenMode, 1);

    PlayerSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(PlayerSampleStream(false, 0), read).failed);
    EXPECT_EQ(read.macFullscreenMode, 1);

    PlayerSettings swapped(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(serializetest::ReadBytes<SwappedBinaryReadTransfer>(PlayerSampleStream(true, 0), swapped).failed);
    EXPECT_EQ(swapped.macFullscreenMode, 1);

    PlayerSettings other(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // Building a type tree and remapping references carry no stored values, yet both run the same
    // replacement. Code that runs such a pass over live settings must expect this field to change.
    other.macFullscreenMode = 0;
    TypeTree tree;
    BuildObjectTypeTree(other, tree, kNoTransferOptions);
    EXPECT_EQ(other.macFullscreenMode, 1);

    // Set back to 0 because the type tree pass has just made it 1. Without this line the next
    // check would hold even if the remap pass did nothing.
    other.macFullscreenMode = 0;
    // No functor is needed: the pass is run here for its effect on macFullscreenMode, not for the
    // references it meets.
    ReferenceRemapTransfer remap(nullptr);
    other.Transfer_ReferenceRemap(remap);
    EXPECT_EQ(other.macFullscreenMode, 1);

    PlayerSettings viaTree(kMemBaseObject, ObjectCreationMode::CreateDefault);
    // The tree was built from another object with default values. That works because a tree
    // describes names, types and layout, not the contents of the object it came from.
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(tree, PlayerSampleStream(false, 0), viaTree));
    EXPECT_EQ(viaTree.macFullscreenMode, 1);
}

TEST_F(Player_PlayerSettings, TypeTreeNamesEveryStoredFieldInOrder)
{
    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kNoTransferOptions);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    // The version belongs to the stored layout. The older data further down carries version 6,
    // which is how the two layouts are told apart in these tests.
    EXPECT_EQ(root.GetNode()->m_Version, 8);

    const std::vector<TypeTreeIterator> fields = settingstest::ChildrenOf(root);
    // Asserted because the code below indexes the list directly. A field added to or removed from
    // the class changes this count, both loop bounds, kPlayerFieldNames, PlayerFieldType and the
    // sample stream together.
    ASSERT_EQ(fields.size(), 98u);
    for (int i = 0; i < 98; ++i)
    {
        EXPECT_STREQ(fields[i].Name(), kPlayerFieldNames[i]) << "field " << i + 1;
        // PlayerFieldType returns a std::string, so this compares the text of the names and not
        // two pointers.
        EXPECT_EQ(fields[i].Type(), PlayerFieldType(i)) << kPlayerFieldNames[i];
    }

    const std::vector<TypeTreeIterator> guid = settingstest::ChildrenOf(fields[0]);
    ASSERT_EQ(guid.size(), 4u);
    EXPECT_STREQ(guid[3].Name(), "data[3]");
    EXPECT_STREQ(guid[3].Type(), "unsigned int");
    // Indexes here are one less than the field numbers: 8 is defaultCursor, field 9. A texture
    // reference is stored as a file ID and a 64-bit path ID, although the class keeps just an
    // instance ID in memory.
    const std::vector<TypeTreeIterator> cursor = settingstest::ChildrenOf(fields[8]);
    ASSERT_EQ(cursor.size(), 2u);
    EXPECT_STREQ(cursor[0].Name(), "m_FileID");
    EXPECT_STREQ(cursor[1].Name(), "m_PathID");
    EXPECT_STREQ(cursor[1].Type(), "SInt64");
    const std::vector<TypeTreeIterator> hotspot = settingstest::ChildrenOf(fields[9]);
    ASSERT_EQ(hotspot.size(), 2u);
    EXPECT_STREQ(hotspot[1].Name(), "y");
    EXPECT_STREQ(hotspot[1].Type(), "float");
    const std::vector<TypeTreeIterator> ratios = settingstest::ChildrenOf(fields[86]);
    const char* const ratioNames[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
    ASSERT_EQ(ratios.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(ratios[i].Name(), ratioNames[i]);
    // A vector has one child named "Array", and the array's child at index 1 describes the
    // element. This is how the test reaches the element type of preloadedAssets, field 90.
    TypeTreeIterator assets = settingstest::ChildrenOf(fields[89])[0];
    EXPECT_STREQ(assets.Name(), "Array");
    EXPECT_STREQ(settingstest::ChildrenOf(assets)[1].Type(), "PPtr<Object>");

    // Read through its own tree, the sample comes back whole.
    FillPlayerSample(settings);
    PlayerSettings read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    EXPECT_TRUE(settingstest::ReadObjectWithTypeTree(tree, PlayerSampleStream(false), read));
    EXPECT_EQ(serializetest::WriteObjectBytes(read), PlayerSampleStream(false));
}

namespace
{
// Older stored player settings: a few fields, five of them under their old
// names, and a stack-trace list of four.
struct OlderPlayerSettings
{
    // The same type name the tree test expects for the current class, so the stored tree describes
    // older data of PlayerSettings and not of some other type.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        transfer.Transfer(companyName, "companyName");
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
        transfer.Transfer(macFullscreenMode, "macFullscreenMode");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // Follows the single bool so that the string after it starts aligned. The tree and the
        // bytes both come from this one method, so they agree on where the alignment lies.
        transfer.Align();
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
    }
    // The values differ from what Reset sets, so a field that fails to map is visible: the web
    // size is 640 by 400 against 960 by 600, enableHWStatistics is false against a submitAnalytics
    // of true, and the fullscreen mode is 0 against 2.
    std::string companyName = "Old Company";
    int32_t defaultWebScreenWidth = 640;
    int32_t defaultWebScreenHeight = 400;
    std::vector<int32_t> m_StackTraceTypes{2, 2, 0, 0};
    int32_t macFullscreenMode = 0;
    bool enableHWStatistics = false;
    std::string iPhoneBundleIdentifier = "com.old.game";
    std::string iPhoneBundleVersion = "0.9";
};
}  // namespace

TEST_F(Player_PlayerSettings, OlderDataFillsRenamedFieldsAndLeavesTheRestAtTheirDefaults)
{
    // Has to run before the read, as it supplies the old names. Without them enableHWStatistics
    // would not be matched to submitAnalytics, and the renamed fields would keep their Reset
    // values, such as 960 for the web width.
    PlayerSettings::OnClassStartup();
    OlderPlayerSettings older;
    TypeTree storedTree;
    serializetest::BuildTypeTree(older, storedTree);

    // As the loader does for a layout that differs: reset, read, check.
    settings.Reset();
    ASSERT_TRUE(settingstest::ReadObjectWithTypeTree(storedTree, serializetest::WriteBytes(older), settings));
    // The read leaves the list with the four entries of the older data. This call adds two entries
    // of 1, turning 2, 2, 0, 0 into 2, 2, 0, 0, 1, 1; code that indexes the list by log type
    // relies on that length.
    settings.CheckConsistency();
    EXPECT_EQ(settings.companyName, "Old Company");
    EXPECT_EQ(settings.defaultScreenWidthWeb, 640);
    EXPECT_EQ(settings.defaultScreenHeightWeb, 400);
    EXPECT_FALSE(settings.submitAnalytics);
    EXPECT_EQ(settings.bundleIdentifier, "com.old.game");
    EXPECT_EQ(settings.bundleVersion, "0.9");
    // Neither the stored 0 nor the Reset value of 2. The 0 was read over the 2 and the transfer
    // then replaced it with 1.
    EXPECT_EQ(settings.macFullscreenMode, 1);
    EXPECT_EQ(std::vector<int32_t>(settings.m_StackTraceTypes.begin(), settings.m_StackTraceTypes.end()),
              (std::vector<int32_t>{2, 2, 0, 0, 1, 1}));
    // Not in the older data: the defaults.
    EXPECT_EQ(settings.defaultScreenWidth, 1024);
    EXPECT_EQ(settings.accelerometerFrequency, 60);
    EXPECT_EQ(settings.d3d11FullscreenMode, 1);
    EXPECT_TRUE(settings.allowedAutorotateToLandscapeLeft);
}

TEST_F(Player_PlayerSettings, ConsistencyCheckClampsAndRepairsTheStackTraceList)
{
    struct Case
    {
        int32_t renderingPath, colorSpace;
        std::vector<int32_t> kinds;
        int32_t expectedPath, expectedColorSpace;
        std::vector<int32_t> expectedKinds;
    };
    // The first row goes out of range on one side for each number (-3 becomes 0, 5 becomes 1) and
    // has a short list; the second takes the other sides (4 becomes 3, -1 becomes 0) and a list of
    // eight, which loses its last two entries. An empty list becomes six ones, and the last row is
    // already valid and stays as it is.
    const Case cases[] = {
        {-3, 5, {2, 2, 0, 0}, 0, 1, {2, 2, 0, 0, 1, 1}},
        {4, -1, {0, 1, 2, 0, 1, 2, 2, 2}, 3, 0, {0, 1, 2, 0, 1, 2}},
        {2, 1, {}, 2, 1, {1, 1, 1, 1, 1, 1}},
        {3, 0, {2, 2, 2, 2, 2, 2}, 3, 0, {2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        // One object serves all rows, so each row sets both numbers and rebuilds the list;
        // otherwise the repaired values of the previous row would be tested again.
        settings.m_RenderingPath = c.renderingPath;
        settings.m_ActiveColorSpace = c.colorSpace;
        settings.m_StackTraceTypes.clear();
        for (int32_t kind : c.kinds)
            settings.m_StackTraceTypes.push_back(kind);
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_RenderingPath, c.expectedPath);
        EXPECT_EQ(settings.m_ActiveColorSpace, c.expectedColorSpace);
        EXPECT_EQ(std::vector<int32_t>(settings.m_StackTraceTypes.begin(), settings.m_StackTraceTypes.end()),
                  c.expectedKinds);
    }
}

TEST_F(Player_PlayerSettings, AutorotationAnswersPerOrientationAndRefusesOthers)
{
    settings.allowedAutorotateToPortrait = true;
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeRight = true;
    settings.allowedAutorotateToLandscapeLeft = false;
    // Created before the first query so that the check for zero entries covers the four valid
    // orientations.
    LogCapture capture;
    EXPECT_TRUE(settings.GetAutorotationAllowed(0));
    EXPECT_FALSE(settings.GetAutorotationAllowed(1));
    EXPECT_TRUE(settings.GetAutorotationAllowed(2));
    EXPECT_FALSE(settings.GetAutorotationAllowed(3));
    EXPECT_EQ(capture.Entries().size(), 0u);

    // Orientation 3 gave false above, which is also what a refused value gives. Turning its flag
    // on and asking again shows that the answer comes from the flag.
    settings.allowedAutorotateToLandscapeLeft = true;
    EXPECT_TRUE(settings.GetAutorotationAllowed(3));
    EXPECT_FALSE(settings.GetAutorotationAllowed(4));
    EXPECT_FALSE(settings.GetAutorotationAllowed(-1));
    // One message for 4 and one for -1. The count spans the whole capture, so it also confirms
    // that the second query for 3 logged nothing of this kind.
    EXPECT_EQ(capture.Count("orientation out of range"), 2);
    for (LogType type : capture.Types())
        EXPECT_EQ(type, LogType_Error);
}

TEST_F(Player_PlayerSettings, DesiredColorSpaceNeedsADeviceWithSRGBSupport)
{
    settings.m_ActiveColorSpace = 1;
    // Must come before the layers object exists, because this line checks the answer with no
    // graphics layer in place. Linear is stored at this point, so the 0 comes from the missing
    // layer and not from the setting.
    EXPECT_EQ(settings.GetDesiredColorSpace(), 0) << "no graphics device layer";
    settingstest::ScopedGraphicsLayers layers;
    layers.srgb = false;
    EXPECT_EQ(settings.GetDesiredColorSpace(), 0) << "OpenGL ES";
    layers.srgb = true;
    EXPECT_EQ(settings.GetDesiredColorSpace(), 1);
    // Support for sRGB permits linear but does not force it: with gamma stored, the answer stays 0
    // on the same device that gave 1 a moment ago.
    settings.m_ActiveColorSpace = 0;
    EXPECT_EQ(settings.GetDesiredColorSpace(), 0);
}

TEST_F(Player_PlayerSettings, AwakeHandsTheStackTraceKindsToTheLogger)
{
    SavedStackTraceKinds saved;
    settings.m_StackTraceTypes.clear();
    // Neighbouring kinds differ and the list is not the default of six ones, so a hand-over
    // shifted by one slot, or one that did not happen, gives different values.
    for (int32_t kind : {2, 0, 1, 2, 0, 1})
        settings.m_StackTraceTypes.push_back(kind);
    // This mode does not apply the default cursor, even with a device, so the call exercises the
    // logger part of AwakeFromLoad alone.
    settings.AwakeFromLoad(kAwakeFromLoadFromFile);
    const int expected[] = {2, 0, 1, 2, 0, 1};
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), expected[type]) << type;
}

TEST_F(Player_PlayerSettings, ReferencePassReportsTheTexturesAndPreloadedAssets)
{
    class Collector : public GenerateIDFunctor
    {
    public:
        // Records each ID in the order the pass meets it and returns it unchanged, so the settings
        // keep their references while being listed.
        InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id;
        }
        std::vector<InstanceID> seen;
    } collector;
    FillPlayerSample(settings);
    ReferenceRemapTransfer transfer(&collector);
    settings.Transfer_ReferenceRemap(transfer);
    // The order is that of the stored fields: default cursor, virtual reality splash screen, PS3
    // splash screen, then the two preloaded assets. A new reference field must appear here at its
    // stored place.
    EXPECT_EQ(collector.seen, (std::vector<InstanceID>{12, 14, 16, 18, 20}));
}

namespace
{
// A texture for the default cursor: any object of class ID 28.
class CursorTestTexture : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(CursorTestTexture, Object, CLASS_Texture2D)
public:
    CursorTestTexture(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CursorTestTexture>(false); }
};

// Used where an object must be found by its instance ID or through the manager context, which the
// stand-alone member of the first fixture does not offer. It swaps in an empty context for the
// duration of each test.
class Player_PlayerSettingsCursor : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        CursorTestTexture::RegisterClass();
        PlayerSettings::RegisterClass();
        // Comes after both registrations so that the class ranges include the texture and the
        // settings. The cursor test depends on telling a texture from another object.
        ClassRegistry::BuildDerivedRanges();
        // The context is copied out and then replaced by an empty one, so each test starts with
        // the player settings not loaded whatever ran before it.
        m_SavedContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        // The state may not exist yet, hence the null check. If it does, an earlier test may have
        // left changed set, which would defeat the checks that nothing was applied.
        if (DefaultCursorState* state = GetDefaultCursorState())
            *state = DefaultCursorState();
    }
    void TearDown() override
    {
        // Done before the base class tears down, so that the context no longer points at a test's
        // settings object while the object core is being taken apart.
        GetManagerContext() = m_SavedContext;
        ObjectCoreTest::TearDown();
    }

    ManagerContext m_SavedContext;
};
}  // namespace

TEST_F(Player_PlayerSettingsCursor, TheDefaultCursorIsAppliedAfterStartUpAndOnAwakeWithADevice)
{
    // Needed because the AwakeFromLoad calls in the loop at the end hand the stack-trace kinds to
    // the logger each time, whether or not the cursor is applied.
    SavedStackTraceKinds saved;
    CursorTestTexture* texture = Create<CursorTestTexture>();
    basetest::TestOther* notATexture = Create<basetest::TestOther>();
    ASSERT_NE(texture, nullptr);
    PlayerSettings* player = Create<PlayerSettings>();
    ASSERT_NE(player, nullptr);
    player->cursorHotspot = Vector2f(3.0f, 4.0f);

    // Not loaded yet: nothing to apply.
    PlayerSettings::OnClassPostStartup();
    // A missing state and an unchanged one both count as nothing applied, since the state need not
    // exist before the first cursor is set.
    EXPECT_TRUE(GetDefaultCursorState() == nullptr || !GetDefaultCursorState()->changed);

    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, player);
    EXPECT_EQ(TryGetPlayerSettings(), player);
    EXPECT_EQ(GetPlayerSettings(), player);
    // A live object with a valid ID but of the wrong class. The cursor must stay unapplied, which
    // shows that having some object behind the ID is not enough.
    player->defaultCursor.instanceID = notATexture->GetInstanceID();
    PlayerSettings::OnClassPostStartup();
    EXPECT_TRUE(GetDefaultCursorState() == nullptr || !GetDefaultCursorState()->changed) << "not a texture";

    player->defaultCursor.instanceID = texture->GetInstanceID();
    PlayerSettings::OnClassPostStartup();
    // Asserted because the lines below, and the loop at the end, dereference the state without
    // checking it again. The cursor was applied here before any graphics layers were set up, so
    // the post-start-up path does not wait for a device as AwakeFromLoad does.
    ASSERT_NE(GetDefaultCursorState(), nullptr);
    EXPECT_TRUE(GetDefaultCursorState()->changed);
    EXPECT_EQ(GetDefaultCursorState()->texture, texture->GetInstanceID());
    EXPECT_EQ(GetDefaultCursorState()->hotspot, Vector2f(3.0f, 4.0f));

    // Awake applies it for modes 1 and 2 only, and only with a device.
    struct Case
    {
        AwakeFromLoadMode mode;
        bool device;
        bool applied;
    };
    // The first two rows are the ones that apply the cursor. The others each break one condition:
    // a load from file or mode 0 with a device present, and mode 1 without a device.
    const Case cases[] = {
        {1, true, true}, {2, true, true}, {kAwakeFromLoadFromFile, true, false}, {1, false, false}, {0, true, false},
    };
    settingstest::ScopedGraphicsLayers layers;
    for (const Case& c : cases)
    {
        *GetDefaultCursorState() = DefaultCursorState();
        // The state is cleared and the device set anew for each row, so a cursor applied by an
        // earlier row cannot pass for the result of this one.
        layers.hasDevice = c.device;
        player->AwakeFromLoad(c.mode);
        EXPECT_EQ(GetDefaultCursorState()->changed, c.applied) << "mode " << c.mode << " device " << c.device;
    }
}

TEST_F(Player_PlayerSettingsCursor, ActiveColorSpaceFollowsTheLoadedSettingsAndTheDevice)
{
    PlayerSettings* player = Create<PlayerSettings>();
    ASSERT_NE(player, nullptr);
    player->m_ActiveColorSpace = 1;
    // The cached value outlives a single test and may hold whatever an earlier caller left, so the
    // check below compares with this reading and not with a fixed number.
    const int32_t before = GetCachedColorSpace();
    // With no settings loaded the function answers -1 and returns without storing it, so users of
    // the cached value do not receive -1 from this call.
    EXPECT_EQ(GetActiveColorSpace(), -1) << "player settings not loaded";
    EXPECT_EQ(GetCachedColorSpace(), before) << "the stored value is left alone";

    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, player);
    settingstest::ScopedGraphicsLayers layers;
    layers.srgb = false;
    // This call also stores its result, which the next line reads back. The stored setting is
    // linear, so the 0 comes from the lack of sRGB support.
    EXPECT_EQ(GetActiveColorSpace(), 0) << "no sRGB rendering: gamma";
    EXPECT_EQ(GetCachedColorSpace(), 0);
    layers.srgb = true;
    // The device now supports sRGB, but the cached value does not follow by itself.
    // GetActiveColorSpace has to be called again after such a change, as the next line does,
    // before GetCachedColorSpace gives 1.
    EXPECT_EQ(GetCachedColorSpace(), 0) << "cached until computed again";
    EXPECT_EQ(GetActiveColorSpace(), 1);
    EXPECT_EQ(GetCachedColorSpace(), 1);
}
