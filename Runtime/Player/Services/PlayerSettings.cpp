/*
 * Holds the player's build settings: their defaults, their stored layout and the few that act on
 * the running engine. Reset sets the defaults, Transfer moves the fields in a fixed order,
 * CheckConsistency brings some values back into range, and AwakeFromLoad then passes the cursor
 * and the stack trace types on. The cursor is applied from two places, on load when a graphics
 * device exists and once more after class start-up. Other code reaches the object through the
 * accessors at the end, which return null when the manager context holds no such object.
 */
#include "Runtime/Player/Services/PlayerSettings.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Player/Services/DefaultCursor.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

// A texture reference is a PPtr in every transfer: (m_FileID, m_PathID).
template<>
struct SerializeTraits<Texture2DReference>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = true;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }

    template<class TransferFunction>
    static void Transfer(Texture2DReference& data, TransferFunction& transfer)
    {
        // Only the instance ID is kept in memory; TransferPPtr stands between it and the stored
        // pair.
        transfer.TransferPPtr(data.instanceID);
    }
};

namespace
{
// productGUID as a "GUID" of four "unsigned int" words.
struct PlayerSettingsGUIDField
{
    // The wrapper gives the value its stored type name and field names without changing the GUID
    // type itself.
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->data[0], "data[0]");
        transfer.Transfer(value->data[1], "data[1]");
        transfer.Transfer(value->data[2], "data[2]");
        transfer.Transfer(value->data[3], "data[3]");
    }
    // Not owned. It points at the settings object's own member, so a read writes straight into it,
    // and the wrapper need live only for the one Transfer call.
    GUID* value;
};

// cursorHotspot as a "Vector2f" of "x" and "y" floats.
struct PlayerSettingsVector2fField
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};

const char kClassName[] = "PlayerSettings";

// Expects low <= high. With the range 0 to 3, -2 gives 0, 7 gives 3 and 2 stays 2.
int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}
}  // namespace

// ---------------------------------------------------------------------------
// AspectRatios

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // The labels are the stored field names; they differ from the members because a C++ identifier
    // cannot hold a colon.
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    // One pad serves all five flags, so a structure that contains this one needs no Align of its
    // own after it.
    transfer.Align();
}

// The template body is visible in this source file alone, so its instantiations have to be made
// here.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(AspectRatios)

// ---------------------------------------------------------------------------
// PlayerSettings

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StackTraceTypes(label)
{
    // Must run before the two clear calls, because it writes the very identifier and version that
    // they remove. A call from a constructor does not reach an override in a subclass.
    Reset();
    // Construction leaves the texts empty; Reset gives the build's defaults.
    bundleIdentifier.clear();
    bundleVersion.clear();
}

PlayerSettings::~PlayerSettings() = default;

// Covers each field that this class's Transfer moves. A new setting belongs in both places, or a
// reset object would keep its earlier value.
void PlayerSettings::Reset()
{
    Super::Reset();
    productGUID = GUID();
    AndroidProfiler = false;
    // The default 4 lies outside the orientations 0 to 3 that GetAutorotationAllowed answers for.
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    companyName.clear();
    productName.clear();
    defaultCursor = Texture2DReference();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    unusedInt = 0;
    unusedFlag0 = false;
    m_VirtualRealitySplashScreen = Texture2DReference();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    // 0 is also what GetDesiredColorSpace falls back to on a device without sRGB support.
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Emptied first, so that the resize creates every entry with the value 1 instead of keeping
    // entries from before.
    m_StackTraceTypes.clear();
    m_StackTraceTypes.resize_initialized(kStackTraceTypeCount, 1);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    overrideIPodMusic = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    unusedFlag1 = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    // Not 0, so the replacement of 0 in Transfer leaves this default alone.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    ps3SplashScreen = Texture2DReference();
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    // These two defaults last only after an explicit Reset, since the constructor clears them
    // again.
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroEnableIndependentInputSource = false;
    xboxOneDisableKinectGpuReservation = false;
    singlePassStereoRendering = false;
    protectGraphicsMemory = false;
    cloudProjectId.clear();
    projectName.clear();
    organizationId.clear();
    cloudEnabled = false;
}

// The stored layout (version 8). Strings pad after themselves; the explicit
// Align calls are the stored layout's other pads.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the layout. From here on, the order of the calls is
    // the format: a binary stream carries no names, so a field is found by its position alone.
    // Moving, dropping or inserting a line, an Align included, makes every later field read the
    // wrong bytes of existing data.
    Super::Transfer(transfer);
    transfer.SetVersion(8);

    // A temporary wrapper is enough, as the words travel through its pointer into productGUID.
    PlayerSettingsGUIDField guid{&productGUID};
    transfer.Transfer(guid, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // Pads after the lone flag. Without it the next integer would be taken from the bytes directly
    // behind the flag.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    PlayerSettingsVector2fField hotspot{&cursorHotspot};
    transfer.Transfer(hotspot, "cursorHotspot");
    // Two values the build stores for other players; the names are ours.
    transfer.Transfer(unusedInt, "unusedInt");
    transfer.Transfer(unusedFlag0, "unusedFlag0");
    transfer.Align();
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // The list carries its own length, so data may bring more or fewer entries than expected;
    // CheckConsistency corrects that afterwards.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    // The eight flags from here to disableDepthAndStencilBuffers lie one behind the other and
    // share the single pad after the last.
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    // Another unbroken run, of 22 flags up to allowFullscreenSwitch, with one pad at its end. A
    // flag added in the middle would shift all those behind it.
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name contains spaces and differs from the member. It has to stay as written for
    // transfers that match fields by name; the same goes for "Prepare IOS For Recording" below.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(unusedFlag1, "unusedFlag1");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // A 0 found in the data becomes 1 right after the read, while 1 and 2 pass unchanged. Transfer
    // does this itself, so it does not depend on a later CheckConsistency.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // Unlike the runs above, this flag and the next two each have a pad of their own. Gathering
    // them under one Align would shorten the layout and displace what follows.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    // The nested structure ends with its own Align, so the string after it starts at an aligned
    // position.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(singlePassStereoRendering, "singlePassStereoRendering");
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    // Adds no bytes, because the Align before it has already brought the position to a boundary.
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The last field of the layout; no field of this class follows that would need a pad.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values are moved to the nearest limit rather than to the default: a stored 7
    // becomes 3, not the 1 that Reset sets.
    m_RenderingPath = ClampInt(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = ClampInt(m_ActiveColorSpace, 0, 1);
    // A list of four entries grows to six, the two new ones holding 1, and a list of nine is cut
    // to six. The entries that remain keep their loaded values.
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        m_StackTraceTypes.resize_initialized(kStackTraceTypeCount, 1);
}

// Pushes the loaded values out to the engine. The cursor depends on the load mode and on a
// graphics device, while the stack trace types are set in every mode.
void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 1 || mode == 2)
    {
        GraphicsDeviceQueryInterface* device = GetGraphicsDeviceQueryInterface();
        // Without a device the cursor is skipped, not queued; OnClassPostStartup applies it later
        // in the start-up.
        if (device != nullptr && device->HasGfxDevice())
            ApplyDefaultCursor();
    }
    // The list has six entries after CheckConsistency; an unchecked shorter
    // one sets what it has.
    for (size_t type = 0; type < kStackTraceTypeCount && type < m_StackTraceTypes.size(); ++type)
        SetStackTraceLogType(static_cast<int>(type), m_StackTraceTypes[type]);
}

// Looks the texture up by its ID on each call and keeps no pointer, so a call after a reload uses
// the current reference. The hotspot goes along with it.
void PlayerSettings::ApplyDefaultCursor()
{
    Object* texture = DereferenceInstanceIDOfClass(defaultCursor.instanceID, CLASS_Texture2D);
    SetDefaultCursor(texture, cursorHotspot);
}

// Answers from the four stored flags alone and does not consult useOSAutorotation. Note the order
// of the last two: 2 is landscape right and 3 is landscape left.
bool PlayerSettings::GetAutorotationAllowed(int32_t orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        // Any other number, such as the default screen orientation 4, logs an error and counts as
        // not allowed.
        DebugLog("orientation out of range", 0, "", 0, kLogModeError);
        return false;
    }
}

// Gives the colour space the device can deliver, not simply the one configured. With
// m_ActiveColorSpace at 1 the result is 1 on a device with sRGB support, and 0 without that
// support or without a device interface. The stored setting is not changed.
int32_t PlayerSettings::GetDesiredColorSpace() const
{
    GraphicsDeviceQueryInterface* device = GetGraphicsDeviceQueryInterface();
    if (device != nullptr && device->HasSRGBSupport())
        return m_ActiveColorSpace;
    return 0;
}

void PlayerSettings::RegisterClass()
{
    RegisterObjectClass<PlayerSettings>(false);
}

// Each line pairs an older field name with the present one, so that data stored under the older
// name still finds its field. The present names must match the strings in Transfer exactly;
// renaming a field there means changing it here as well.
void PlayerSettings::OnClassStartup()
{
    RegisterAllowedNameConversion(kClassName, "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowedNameConversion(kClassName, "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowedNameConversion(kClassName, "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowedNameConversion(kClassName, "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowedNameConversion(kClassName, "enableHWStatistics", "submitAnalytics");
}

void PlayerSettings::OnClassPostStartup()
{
    // Makes up for a load that happened before the graphics device existed. When no settings are
    // present there is nothing to apply, and the call does nothing.
    if (PlayerSettings* settings = TryGetPlayerSettings())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::OnClassCleanup()
{
}

// Gives the same answer as TryGetPlayerSettings, null included, so callers have to test the result
// here too.
PlayerSettings* GetPlayerSettings()
{
    return TryGetPlayerSettings();
}

// The checked cast yields null both for an empty index and for an object of another class, so a
// non-null result really is a PlayerSettings.
PlayerSettings* TryGetPlayerSettings()
{
    // Tools and tests may keep another class of the same ID at the index.
    return dynamic_cast<PlayerSettings*>(GetManagerContext().GetManager(ManagerContext::kPlayerSettings));
}
