// The core managed class table: every class and method of the engine's API
// assembly ("QuarnEngine.dll") that native code calls or compares against by
// identity, looked up once instead of at each use. The record is built on
// the first request and rebuilt each time the scripting manager sets up its
// common classes (the managed-classes setup list, ManagedClassLookup.h).
//
// Every entry may be null: a class or method the loaded assemblies lack stays
// null, and every user tests its entry before use. Entries marked optional in
// the table are looked up silently; the others log "Unable to find type
// [%s]%s.%s" or "Unable to find method %s in [%s]%s.%s" once per build.
//
// Main thread only: the build runs during the scripting manager's set-up or
// on the first request.
#pragma once

#include <cstddef>
#include <cstdint>

struct ManagedClass;
struct ManagedMethod;

// 128 entries in table order: class entries and method entries interleaved,
// a class's own entry before its methods.
struct CoreManagedClasses
{
    ManagedClass* androidJNIHelperInternal;    // _AndroidJNIHelper (optional)
    ManagedClass* androidJNIHelper;            // (optional)
    ManagedClass* animationCurve;
    ManagedClass* animator;                    // (optional)
    ManagedMethod* applicationCallLogCallback;
    ManagedClass* assemblyIsEditorAssembly;
    ManagedClass* assetBundleCreateRequest;
    ManagedClass* assetBundleRequest;
    ManagedClass* asyncOperation;
    ManagedMethod* checkIsEditorScript;
    ManagedMethod* getParentTypeDisallowingMultipleInclusion;
    ManagedMethod* getRequiredComponents;
    ManagedMethod* invokeOnAudioConfigurationChanged;
    ManagedClass* bitStream;
    ManagedClass* boneWeight;                  // (optional)
    ManagedClass* bounds;                      // (optional)
    ManagedClass* cacheIndex;                  // (optional)
    ManagedClass* camera;                      // (optional)
    ManagedMethod* cameraFireOnPostRender;
    ManagedMethod* cameraFireOnPreCull;
    ManagedMethod* cameraFireOnPreRender;
    ManagedClass* color;                       // (optional)
    ManagedClass* color32;                     // (optional)
    ManagedClass* component;
    ManagedClass* coroutine;
    ManagedMethod* cullingGroupSendEvents;
    ManagedClass* display;                     // (optional)
    ManagedMethod* displayFireDisplaysUpdated;
    ManagedMethod* displayRecreateDisplayList;
    ManagedClass* genericMixerPlayable;
    ManagedClass* playable;                    // (optional)
    ManagedClass* scriptPlayable;
    ManagedClass* gradient;
    ManagedClass* gradientAlphaKey;            // (optional)
    ManagedClass* gradientColorKey;            // (optional)
    ManagedClass* hideInInspector;             // (optional)
    ManagedClass* hostData;
    ManagedClass* imageEffectOpaque;           // (optional)
    ManagedClass* imageEffectTransformsToLDR;  // (optional)
    ManagedClass* adBannerView;
    ManagedMethod* adBannerViewFireBannerFailedToLoad;
    ManagedMethod* adBannerViewFireBannerWasClicked;
    ManagedMethod* adBannerViewFireBannerWasLoaded;
    ManagedClass* adInterstitialAd;
    ManagedMethod* adInterstitialAdFireInterstitialWasLoaded;
    ManagedMethod* adInterstitialAdFireInterstitialWasViewed;
    ManagedClass* localNotification;
    ManagedClass* onDemandResourcesRequest;    // (optional)
    ManagedClass* remoteNotification;
    ManagedClass* iSerializationCallbackReceiver;
    ManagedMethod* onAfterDeserialize;         // (optional)
    ManagedMethod* onBeforeSerialize;          // (optional)
    ManagedClass* keyframe;
    ManagedClass* layerMask;                   // (optional)
    ManagedClass* lod;                         // (optional)
    ManagedClass* matrix4x4;                   // (optional)
    ManagedClass* monoBehaviour;
    ManagedClass* networkMessageInfo;
    ManagedClass* networkPlayer;
    ManagedClass* networkViewID;
    ManagedClass* object;                      // QuarnEngine.Object
    ManagedClass* proceduralPropertyDescription;  // (optional)
    ManagedClass* quaternion;                  // (optional)
    ManagedClass* rect;                        // (optional)
    ManagedClass* rectOffset;                  // (optional)
    ManagedMethod* rectTransformSendReapplyDrivenProperties;
    ManagedClass* commandBuffer;               // (optional)
    ManagedClass* graphicsDeviceType;          // (optional)
    ManagedClass* reflectionProbeBlendInfo;    // (optional)
    ManagedClass* sphericalHarmonicsL2;        // (optional)
    ManagedClass* renderTexture;               // (optional)
    ManagedClass* resolution;                  // (optional)
    ManagedClass* resourceRequest;
    ManagedClass* rpc;
    ManagedClass* sceneManager;
    ManagedMethod* sceneManagerActiveSceneChanged;
    ManagedMethod* sceneManagerSceneLoaded;
    ManagedMethod* sceneManagerSceneUnloaded;
    ManagedClass* scriptableObject;
    ManagedMethod* doSendMouseEvents;
    ManagedMethod* setMouseMoved;
    ManagedClass* formerlySerializedAsAttribute;
    ManagedClass* serializeField;
    ManagedClass* serializePrivateVariables;
    ManagedClass* setupCoroutine;
    ManagedMethod* setupCoroutineInvokeMember;
    ManagedMethod* setupCoroutineInvokeMoveNext;
    ManagedClass* sharedBetweenAnimatorsAttribute;
    ManagedClass* gameCenterPlatform;
    ManagedMethod* gameCenterAchievementCallbackWrapper;
    ManagedMethod* gameCenterAuthenticateCallbackWrapper;
    ManagedMethod* gameCenterClearAchievementDescriptions;
    ManagedMethod* gameCenterClearFriends;
    ManagedMethod* gameCenterClearUsers;
    ManagedMethod* gameCenterLeaderboardCallbackWrapper;
    ManagedMethod* gameCenterPopulateLocalUser;
    ManagedMethod* gameCenterProgressCallbackWrapper;
    ManagedMethod* gameCenterSafeSetUserImage;
    ManagedMethod* gameCenterScoreCallbackWrapper;
    ManagedMethod* gameCenterScoreLoaderCallbackWrapper;
    ManagedMethod* gameCenterSetAchievementDescription;
    ManagedMethod* gameCenterSetAchievementDescriptionImage;
    ManagedMethod* gameCenterSetFriendImage;
    ManagedMethod* gameCenterSetFriends;
    ManagedMethod* gameCenterSetUser;
    ManagedMethod* gameCenterSetUserImage;
    ManagedMethod* gameCenterTriggerAchievementDescriptionCallback;
    ManagedMethod* gameCenterTriggerFriendsCallbackWrapper;
    ManagedMethod* gameCenterTriggerResetAchievementCallback;
    ManagedMethod* gameCenterTriggerUsersCallbackWrapper;
    ManagedClass* gcAchievementData;
    ManagedClass* gcAchievementDescriptionData;
    ManagedClass* gcScoreData;
    ManagedClass* gcUserProfileData;
    ManagedMethod* extractStackTrace;
    ManagedMethod* postprocessStacktrace;
    ManagedMethod* extractStringFromExceptionInternal;
    ManagedMethod* setProjectFolder;
    ManagedClass* stateMachineBehaviour;
    ManagedMethod* registerUECatcher;
    ManagedClass* quarnException;
    ManagedClass* vector2;                     // (optional)
    ManagedClass* vector3;                     // (optional)
    ManagedClass* vector4;                     // (optional)
    ManagedClass* waitForEndOfFrame;
    ManagedClass* waitForFixedUpdate;
    ManagedClass* waitForSeconds;
    ManagedClass* www;                         // (optional)
};

enum { kCoreManagedClassEntryCount = 128 };
static_assert(sizeof(CoreManagedClasses) == kCoreManagedClassEntryCount * sizeof(void*), "one pointer per table entry");

// The current record, built first when there is none; then the builder and
// the clean-up join the managed-classes callback lists, so that every later
// set-up of the common classes rebuilds it. Never null; entries may be.
const CoreManagedClasses& GetCoreManagedClasses();
// The current record without building one; null when there is none (for
// paths that must not build it, such as raising an exception).
const CoreManagedClasses* GetCoreManagedClassesIfBuilt();
// The builder: a fresh record (label ScriptManager, 16-byte aligned) becomes
// current at once, so that a reader during the build sees the entries filled
// so far, and is filled in table order; the record it replaces is freed.
void BuildCoreManagedClasses();
// Frees the current record; the next request builds it again.
void ReleaseCoreManagedClasses();

// What one entry of the table names, for the code that builds it and for
// tests. A method entry names its method; a class entry has none.
struct CoreManagedClassEntry
{
    const char* nameSpace;
    const char* className;
    const char* methodName;  // null for a class entry
    bool optional;           // looked up without logging
    size_t offset;           // of its pointer in CoreManagedClasses
};
// The 128 entries in table order.
const CoreManagedClassEntry* GetCoreManagedClassEntries();
// The entry's pointer in a record (a ManagedClass* or ManagedMethod*).
inline void* GetCoreManagedClassEntryValue(const CoreManagedClasses& record, const CoreManagedClassEntry& entry)
{
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(&record) + entry.offset);
}

// The assembly name every entry is looked up with.
extern const char* const kEngineAssemblyName; // "QuarnEngine.dll"
