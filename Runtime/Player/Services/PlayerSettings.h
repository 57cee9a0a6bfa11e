// PlayerSettings (class 129): the project-wide player options chosen when the
// game was built: identity, screen and orientation defaults, rendering,
// logging and audio options, the default cursor, preloaded assets, and many
// options only other platforms use (stored and written back unchanged).
//
// Loaded once from the global managers file and kept at manager-context
// index 0; its presence there is what the player takes as "the global
// managers are loaded". Only the graphics start-up writes a field
// (graphicsJobs); everything else is read. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Serialize/SerializeMacros.h"

// A reference to a texture (class Texture2D, which belongs to the texture
// layer above), kept as an instance ID and stored as "PPtr<Texture2D>".
struct Texture2DReference
{
    InstanceID instanceID = kInstanceIDNone;
};

// The supported aspect ratios: "Others" first in memory; stored as "4:3",
// "5:4", "16:10", "16:9", "Others", then pad.
struct AspectRatios
{
    QUARN_DECLARE_SERIALIZE(AspectRatios)
    static constexpr bool kMightContainPPtr = false;

    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
};

class PlayerSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, CLASS_PlayerSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        // Entries of m_StackTraceTypes: one per log type slot.
        kStackTraceTypeCount = 6,
    };

    // Empty strings, null references, a zero GUID, no preloaded assets, all
    // aspect ratios; every other field as Reset sets it.
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Mode 1 or 2 with a graphics device: applies the default cursor. Always:
    // hands m_StackTraceTypes to the logger.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the rendering path to 0..3 and the colour space to 0..1, and
    // makes m_StackTraceTypes six entries long (new entries 1).
    void CheckConsistency() override;
    // The defaults of every field.
    void Reset() override;

    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape
    // left; any other orientation logs "orientation out of range" and gives
    // false.
    bool GetAutorotationAllowed(int32_t orientation) const;
    // m_ActiveColorSpace when the device supports sRGB rendering; otherwise
    // 0 (gamma).
    int32_t GetDesiredColorSpace() const;
    int32_t GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }

    static void RegisterClass();
    // Class start-up: the old names of renamed fields.
    static void OnClassStartup();
    // Class post-start-up: applies the default cursor when the settings are
    // loaded.
    static void OnClassPostStartup();
    static void OnClassCleanup();

    GUID productGUID;
    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    std::string companyName;
    std::string productName;
    Texture2DReference defaultCursor;
    Vector2f cursorHotspot;
    // Stored by the build and ignored by the player.
    int32_t unusedInt;
    bool unusedFlag0;
    Texture2DReference m_VirtualRealitySplashScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_RenderingPath;
    int32_t m_MobileRenderingPath;
    // 0 gamma, 1 linear.
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    // Stack-trace kind per log type: 0 None, 1 ScriptOnly, 2 Full.
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t tizenShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    // Stored as "Override IPod Music".
    bool overrideIPodMusic;
    bool muteOtherAudioSources;
    // Stored as "Prepare IOS For Recording".
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    // Stored by the build and ignored by the player.
    bool unusedFlag1;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    // Never 0 after a transfer (0 becomes 1).
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool uiUse16BitDepthBuffer;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    Texture2DReference ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    std::string bundleIdentifier;
    std::string bundleVersion;
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool xboxOneDisableKinectGpuReservation;
    bool singlePassStereoRendering;
    bool protectGraphicsMemory;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled;

private:
    void ApplyDefaultCursor();
};

// The instance at manager-context index 0; null before the global managers
// are loaded. TryGetPlayerSettings performs the same read for callers that
// must handle that case.
PlayerSettings* GetPlayerSettings();
PlayerSettings* TryGetPlayerSettings();
