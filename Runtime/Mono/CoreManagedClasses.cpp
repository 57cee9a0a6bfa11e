/*
 * Looks up the managed engine classes and methods that native code needs and keeps the results in
 * one heap record. A constant table pairs each name with the offset of a record member, and
 * BuildCoreManagedClasses walks it to fill a new record. GetCoreManagedClasses builds the record
 * on first use and then registers the build and release functions as callbacks, so that later
 * set-ups replace it. The record is owned through s_Current, which is null while none exists and
 * may point to a partly filled record during a build.
 */
#include "Runtime/Mono/CoreManagedClasses.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Mono/ManagedClassLookup.h"

// The builder passes this one assembly name to every lookup, so a class that lives in another
// assembly cannot be added as a table row.
const char* const kEngineAssemblyName = "QuarnEngine.dll";

namespace
{
// A null method name marks a class row; the builder branches on it. The offset ties the row to its
// record member by name, so members can be reordered without touching the table, while a misspelt
// member does not compile.
#define QUARN_CORE_CLASS(NS, NAME, MEMBER, OPTIONAL) {NS, NAME, nullptr, OPTIONAL, offsetof(CoreManagedClasses, MEMBER)}
// The same entry with a method name, which makes the builder store a method instead of a class.
// Nothing here checks that the member's type agrees with the kind of row, because the builder
// writes through an untyped pointer.
#define QUARN_CORE_METHOD(NS, NAME, METHOD, MEMBER, OPTIONAL) {NS, NAME, METHOD, OPTIONAL, offsetof(CoreManagedClasses, MEMBER)}

// Namespaces shared by the rows below. The rows for SceneManagement and Serialization spell theirs
// out in place.
const char* const kEngine = "QuarnEngine";
const char* const kDirector = "QuarnEngine.Experimental.Director";
const char* const kIOS = "QuarnEngine.iOS";
const char* const kRendering = "QuarnEngine.Rendering";
const char* const kGameCenter = "QuarnEngine.SocialPlatforms.GameCenter";

// The last argument of a row chooses the lookup: true takes the plain one, false the logged one.
// Class and method rows are independent, so Camera itself is optional while its three Fire methods
// are not. Keep kCoreManagedClassEntryCount in step with the rows: one row too many does not
// compile, and one too few leaves a zeroed entry, which the builder would take for a class with
// null names and store at offset 0.
const CoreManagedClassEntry kEntries[kCoreManagedClassEntryCount] = {
    QUARN_CORE_CLASS(kEngine, "_AndroidJNIHelper", androidJNIHelperInternal, true),
    QUARN_CORE_CLASS(kEngine, "AndroidJNIHelper", androidJNIHelper, true),
    QUARN_CORE_CLASS(kEngine, "AnimationCurve", animationCurve, false),
    QUARN_CORE_CLASS(kEngine, "Animator", animator, true),
    QUARN_CORE_METHOD(kEngine, "Application", "CallLogCallback", applicationCallLogCallback, false),
    QUARN_CORE_CLASS(kEngine, "AssemblyIsEditorAssembly", assemblyIsEditorAssembly, false),
    QUARN_CORE_CLASS(kEngine, "AssetBundleCreateRequest", assetBundleCreateRequest, false),
    QUARN_CORE_CLASS(kEngine, "AssetBundleRequest", assetBundleRequest, false),
    QUARN_CORE_CLASS(kEngine, "AsyncOperation", asyncOperation, false),
    QUARN_CORE_METHOD(kEngine, "AttributeHelperEngine", "CheckIsEditorScript", checkIsEditorScript, false),
    QUARN_CORE_METHOD(kEngine, "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", getParentTypeDisallowingMultipleInclusion, false),
    QUARN_CORE_METHOD(kEngine, "AttributeHelperEngine", "GetRequiredComponents", getRequiredComponents, false),
    QUARN_CORE_METHOD(kEngine, "AudioSettings", "InvokeOnAudioConfigurationChanged", invokeOnAudioConfigurationChanged, false),
    QUARN_CORE_CLASS(kEngine, "BitStream", bitStream, false),
    QUARN_CORE_CLASS(kEngine, "BoneWeight", boneWeight, true),
    QUARN_CORE_CLASS(kEngine, "Bounds", bounds, true),
    QUARN_CORE_CLASS(kEngine, "CacheIndex", cacheIndex, true),
    QUARN_CORE_CLASS(kEngine, "Camera", camera, true),
    QUARN_CORE_METHOD(kEngine, "Camera", "FireOnPostRender", cameraFireOnPostRender, false),
    QUARN_CORE_METHOD(kEngine, "Camera", "FireOnPreCull", cameraFireOnPreCull, false),
    QUARN_CORE_METHOD(kEngine, "Camera", "FireOnPreRender", cameraFireOnPreRender, false),
    QUARN_CORE_CLASS(kEngine, "Color", color, true),
    QUARN_CORE_CLASS(kEngine, "Color32", color32, true),
    QUARN_CORE_CLASS(kEngine, "Component", component, false),
    QUARN_CORE_CLASS(kEngine, "Coroutine", coroutine, false),
    QUARN_CORE_METHOD(kEngine, "CullingGroup", "SendEvents", cullingGroupSendEvents, false),
    QUARN_CORE_CLASS(kEngine, "Display", display, true),
    QUARN_CORE_METHOD(kEngine, "Display", "FireDisplaysUpdated", displayFireDisplaysUpdated, false),
    QUARN_CORE_METHOD(kEngine, "Display", "RecreateDisplayList", displayRecreateDisplayList, false),
    QUARN_CORE_CLASS(kDirector, "GenericMixerPlayable", genericMixerPlayable, false),
    QUARN_CORE_CLASS(kDirector, "Playable", playable, true),
    QUARN_CORE_CLASS(kDirector, "ScriptPlayable", scriptPlayable, false),
    QUARN_CORE_CLASS(kEngine, "Gradient", gradient, false),
    QUARN_CORE_CLASS(kEngine, "GradientAlphaKey", gradientAlphaKey, true),
    QUARN_CORE_CLASS(kEngine, "GradientColorKey", gradientColorKey, true),
    QUARN_CORE_CLASS(kEngine, "HideInInspector", hideInInspector, true),
    QUARN_CORE_CLASS(kEngine, "HostData", hostData, false),
    QUARN_CORE_CLASS(kEngine, "ImageEffectOpaque", imageEffectOpaque, true),
    QUARN_CORE_CLASS(kEngine, "ImageEffectTransformsToLDR", imageEffectTransformsToLDR, true),
    QUARN_CORE_CLASS(kIOS, "ADBannerView", adBannerView, false),
    QUARN_CORE_METHOD(kIOS, "ADBannerView", "FireBannerFailedToLoad", adBannerViewFireBannerFailedToLoad, false),
    QUARN_CORE_METHOD(kIOS, "ADBannerView", "FireBannerWasClicked", adBannerViewFireBannerWasClicked, false),
    QUARN_CORE_METHOD(kIOS, "ADBannerView", "FireBannerWasLoaded", adBannerViewFireBannerWasLoaded, false),
    QUARN_CORE_CLASS(kIOS, "ADInterstitialAd", adInterstitialAd, false),
    QUARN_CORE_METHOD(kIOS, "ADInterstitialAd", "FireInterstitialWasLoaded", adInterstitialAdFireInterstitialWasLoaded, false),
    QUARN_CORE_METHOD(kIOS, "ADInterstitialAd", "FireInterstitialWasViewed", adInterstitialAdFireInterstitialWasViewed, false),
    QUARN_CORE_CLASS(kIOS, "LocalNotification", localNotification, false),
    QUARN_CORE_CLASS(kIOS, "OnDemandResourcesRequest", onDemandResourcesRequest, true),
    QUARN_CORE_CLASS(kIOS, "RemoteNotification", remoteNotification, false),
    QUARN_CORE_CLASS(kEngine, "ISerializationCallbackReceiver", iSerializationCallbackReceiver, false),
    QUARN_CORE_METHOD(kEngine, "ISerializationCallbackReceiver", "OnAfterDeserialize", onAfterDeserialize, true),
    QUARN_CORE_METHOD(kEngine, "ISerializationCallbackReceiver", "OnBeforeSerialize", onBeforeSerialize, true),
    QUARN_CORE_CLASS(kEngine, "Keyframe", keyframe, false),
    QUARN_CORE_CLASS(kEngine, "LayerMask", layerMask, true),
    QUARN_CORE_CLASS(kEngine, "LOD", lod, true),
    QUARN_CORE_CLASS(kEngine, "Matrix4x4", matrix4x4, true),
    QUARN_CORE_CLASS(kEngine, "MonoBehaviour", monoBehaviour, false),
    QUARN_CORE_CLASS(kEngine, "NetworkMessageInfo", networkMessageInfo, false),
    QUARN_CORE_CLASS(kEngine, "NetworkPlayer", networkPlayer, false),
    QUARN_CORE_CLASS(kEngine, "NetworkViewID", networkViewID, false),
    QUARN_CORE_CLASS(kEngine, "Object", object, false),
    QUARN_CORE_CLASS(kEngine, "ProceduralPropertyDescription", proceduralPropertyDescription, true),
    QUARN_CORE_CLASS(kEngine, "Quaternion", quaternion, true),
    QUARN_CORE_CLASS(kEngine, "Rect", rect, true),
    QUARN_CORE_CLASS(kEngine, "RectOffset", rectOffset, true),
    QUARN_CORE_METHOD(kEngine, "RectTransform", "SendReapplyDrivenProperties", rectTransformSendReapplyDrivenProperties, false),
    QUARN_CORE_CLASS(kRendering, "CommandBuffer", commandBuffer, true),
    QUARN_CORE_CLASS(kRendering, "GraphicsDeviceType", graphicsDeviceType, true),
    QUARN_CORE_CLASS(kRendering, "ReflectionProbeBlendInfo", reflectionProbeBlendInfo, true),
    QUARN_CORE_CLASS(kRendering, "SphericalHarmonicsL2", sphericalHarmonicsL2, true),
    QUARN_CORE_CLASS(kEngine, "RenderTexture", renderTexture, true),
    QUARN_CORE_CLASS(kEngine, "Resolution", resolution, true),
    QUARN_CORE_CLASS(kEngine, "ResourceRequest", resourceRequest, false),
    QUARN_CORE_CLASS(kEngine, "RPC", rpc, false),
    QUARN_CORE_CLASS("QuarnEngine.SceneManagement", "SceneManager", sceneManager, false),
    QUARN_CORE_METHOD("QuarnEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", sceneManagerActiveSceneChanged, false),
    QUARN_CORE_METHOD("QuarnEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", sceneManagerSceneLoaded, false),
    QUARN_CORE_METHOD("QuarnEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", sceneManagerSceneUnloaded, false),
    QUARN_CORE_CLASS(kEngine, "ScriptableObject", scriptableObject, false),
    QUARN_CORE_METHOD(kEngine, "SendMouseEvents", "DoSendMouseEvents", doSendMouseEvents, false),
    QUARN_CORE_METHOD(kEngine, "SendMouseEvents", "SetMouseMoved", setMouseMoved, false),
    QUARN_CORE_CLASS("QuarnEngine.Serialization", "FormerlySerializedAsAttribute", formerlySerializedAsAttribute, false),
    QUARN_CORE_CLASS(kEngine, "SerializeField", serializeField, false),
    QUARN_CORE_CLASS(kEngine, "SerializePrivateVariables", serializePrivateVariables, false),
    QUARN_CORE_CLASS(kEngine, "SetupCoroutine", setupCoroutine, false),
    QUARN_CORE_METHOD(kEngine, "SetupCoroutine", "InvokeMember", setupCoroutineInvokeMember, false),
    QUARN_CORE_METHOD(kEngine, "SetupCoroutine", "InvokeMoveNext", setupCoroutineInvokeMoveNext, false),
    QUARN_CORE_CLASS(kEngine, "SharedBetweenAnimatorsAttribute", sharedBetweenAnimatorsAttribute, false),
    QUARN_CORE_CLASS(kGameCenter, "GameCenterPlatform", gameCenterPlatform, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "AchievementCallbackWrapper", gameCenterAchievementCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "AuthenticateCallbackWrapper", gameCenterAuthenticateCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ClearAchievementDescriptions", gameCenterClearAchievementDescriptions, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ClearFriends", gameCenterClearFriends, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ClearUsers", gameCenterClearUsers, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "LeaderboardCallbackWrapper", gameCenterLeaderboardCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "PopulateLocalUser", gameCenterPopulateLocalUser, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ProgressCallbackWrapper", gameCenterProgressCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SafeSetUserImage", gameCenterSafeSetUserImage, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ScoreCallbackWrapper", gameCenterScoreCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "ScoreLoaderCallbackWrapper", gameCenterScoreLoaderCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetAchievementDescription", gameCenterSetAchievementDescription, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetAchievementDescriptionImage", gameCenterSetAchievementDescriptionImage, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetFriendImage", gameCenterSetFriendImage, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetFriends", gameCenterSetFriends, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetUser", gameCenterSetUser, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "SetUserImage", gameCenterSetUserImage, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "TriggerAchievementDescriptionCallback", gameCenterTriggerAchievementDescriptionCallback, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "TriggerFriendsCallbackWrapper", gameCenterTriggerFriendsCallbackWrapper, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "TriggerResetAchievementCallback", gameCenterTriggerResetAchievementCallback, false),
    QUARN_CORE_METHOD(kGameCenter, "GameCenterPlatform", "TriggerUsersCallbackWrapper", gameCenterTriggerUsersCallbackWrapper, false),
    QUARN_CORE_CLASS(kGameCenter, "GcAchievementData", gcAchievementData, false),
    QUARN_CORE_CLASS(kGameCenter, "GcAchievementDescriptionData", gcAchievementDescriptionData, false),
    QUARN_CORE_CLASS(kGameCenter, "GcScoreData", gcScoreData, false),
    QUARN_CORE_CLASS(kGameCenter, "GcUserProfileData", gcUserProfileData, false),
    QUARN_CORE_METHOD(kEngine, "StackTraceUtility", "ExtractStackTrace", extractStackTrace, false),
    QUARN_CORE_METHOD(kEngine, "StackTraceUtility", "PostprocessStacktrace", postprocessStacktrace, false),
    QUARN_CORE_METHOD(kEngine, "StackTraceUtility", "ExtractStringFromExceptionInternal", extractStringFromExceptionInternal, false),
    QUARN_CORE_METHOD(kEngine, "StackTraceUtility", "SetProjectFolder", setProjectFolder, false),
    QUARN_CORE_CLASS(kEngine, "StateMachineBehaviour", stateMachineBehaviour, false),
    QUARN_CORE_METHOD(kEngine, "UnhandledExceptionHandler", "RegisterUECatcher", registerUECatcher, false),
    QUARN_CORE_CLASS(kEngine, "QuarnException", quarnException, false),
    QUARN_CORE_CLASS(kEngine, "Vector2", vector2, true),
    QUARN_CORE_CLASS(kEngine, "Vector3", vector3, true),
    QUARN_CORE_CLASS(kEngine, "Vector4", vector4, true),
    QUARN_CORE_CLASS(kEngine, "WaitForEndOfFrame", waitForEndOfFrame, false),
    QUARN_CORE_CLASS(kEngine, "WaitForFixedUpdate", waitForFixedUpdate, false),
    QUARN_CORE_CLASS(kEngine, "WaitForSeconds", waitForSeconds, false),
    QUARN_CORE_CLASS(kEngine, "WWW", www, true),
};

#undef QUARN_CORE_CLASS
#undef QUARN_CORE_METHOD

// The one owning pointer to the record. Building and releasing both change it before they free the
// old memory, so it does not point to a freed record in between.
CoreManagedClasses* s_Current = nullptr;
// The builder joins the callback lists once: the clean-up list is never run,
// and a second registration would only build the record twice per set-up.
bool s_CallbacksAdded = false;

// The record's memory goes back before the memory manager shuts down.
void FreeRecordAtShutdown(void*)
{
    // The release also sets the pointer to null, so GetCoreManagedClassesIfBuilt answers null from
    // here on instead of returning freed memory.
    ReleaseCoreManagedClasses();
}
// The value itself is not used. Initialising this variable during static initialisation is what
// registers the shutdown function, so the line must stay even though nothing reads it.
[[maybe_unused]] const int s_RecordCleanupRegistered = RegisterRuntimeInitCleanupStatic(0, nullptr, &FreeRecordAtShutdown, 0, nullptr);
}  // namespace

// The table has no end marker, so a caller has to bound its loop with kCoreManagedClassEntryCount.
const CoreManagedClassEntry* GetCoreManagedClassEntries()
{
    return kEntries;
}

// Serves both the first build and later rebuilds. Every member is looked up again and nothing is
// carried over from the previous record, which is freed here. A reference obtained from
// GetCoreManagedClasses before a rebuild is therefore no longer valid after it, and callers should
// fetch the record anew rather than keep it.
void BuildCoreManagedClasses()
{
    CoreManagedClasses* record =
        static_cast<CoreManagedClasses*>(QUARN_MALLOC_ALIGNED(kMemScriptManager, sizeof(CoreManagedClasses), 16));
    // The memory comes without a constructor call, so this is what gives the members a defined
    // value. Null then stands for an entry that has not been looked up yet, which matters because
    // the record can be read while the loop below is still running. It also limits the record to
    // plain data.
    std::memset(record, 0, sizeof(CoreManagedClasses));
    // Current at once: a lookup below may log, and the log's stack-trace
    // call-back reads the record. It then sees the entries filled so far.
    CoreManagedClasses* previous = s_Current;
    s_Current = record;
    // The old record goes only after s_Current has moved on, so a reader that comes through the
    // pointer does not meet freed memory. On the first build previous is null, so QUARN_FREE has
    // to accept null, as it must in a release without a record.
    QUARN_FREE(kMemScriptManager, previous);

    // Rows are resolved in table order, which decides what a log call during the build can see.
    // The StackTraceUtility rows stand near the end, so a failed lookup of an early row such as
    // AnimationCurve is logged while extractStackTrace is still null. Code that runs from a log
    // call has to cope with null members.
    for (const CoreManagedClassEntry& entry : kEntries)
    {
        // One untyped pointer holds either a class or a method, and it is written at the row's
        // byte offset as a single pointer. A member named in the table must therefore be a plain
        // pointer; a smaller or wrapped type would be overwritten wrongly.
        void* found;
        if (entry.methodName == nullptr)
        {
            // Both lookups take the same names, and whatever they return is stored without a
            // check. A class that is not found does not stop the build, so users of a member,
            // above all an optional one, need to be ready for null.
            found = entry.optional ? FindManagedClass(kEngineAssemblyName, entry.nameSpace, entry.className)
                                   : FindManagedClassLogged(kEngineAssemblyName, entry.nameSpace, entry.className);
        }
        else
        {
            // A method is sought by class and name, with no parameter list, so a row has no means
            // of choosing between overloads of the same name.
            found = entry.optional ? FindManagedMethod(kEngineAssemblyName, entry.nameSpace, entry.className, entry.methodName)
                                   : FindManagedMethodLogged(kEngineAssemblyName, entry.nameSpace, entry.className, entry.methodName);
        }
        *reinterpret_cast<void**>(reinterpret_cast<char*>(record) + entry.offset) = found;
    }
}

// Runs as the clean-up callback and at shutdown. The pointer is cleared before the memory is
// freed, and a second call finds null there, so the same record is not freed twice. After a
// release the next call of GetCoreManagedClasses builds a new record.
void ReleaseCoreManagedClasses()
{
    CoreManagedClasses* record = s_Current;
    s_Current = nullptr;
    QUARN_FREE(kMemScriptManager, record);
}

// For code that must not set off the lookups itself. The answer is null before the first build and
// after a release, and during a build it is the record as filled so far.
const CoreManagedClasses* GetCoreManagedClassesIfBuilt()
{
    return s_Current;
}

const CoreManagedClasses& GetCoreManagedClasses()
{
    // A build sets s_Current before its first lookup. A call that comes back here from a log
    // message during the build therefore returns the partly filled record instead of starting
    // another build without end.
    if (s_Current == nullptr)
    {
        BuildCoreManagedClasses();
        // A record can be built here more than once, for example when it is asked for again after
        // a release. The flag outlives the record, so the callbacks are still added a single time.
        if (!s_CallbacksAdded)
        {
            // The flag is set before the registration, so a call that re-enters this function from
            // there would not register a second time.
            s_CallbacksAdded = true;
            AddManagedClassesCallbacks(&BuildCoreManagedClasses, &ReleaseCoreManagedClasses);
        }
    }
    // The build has set the pointer by now, so there is a record to refer to, though single
    // members may still be null.
    return *s_Current;
}
