// The classes of the engine's API assembly ("QuarnEngine.dll") that native
// code names by identity (the core managed class table), with the bases they
// need. Each is a C++ struct written to the rules of managed code
// (Kits/ManagedRuntime/ManagedClassBuilder.h): reference classes derive from
// their managed base, value types are plain structs, enums C++ enums.
//
// Only what native code relies on is here so far: the layouts it reads (the
// native pointer first in every QuarnEngine.Object and handle class, the
// fields of the math value types) and the methods it calls by name, whose
// bodies belong to the scripting API and raise MissingMethodException until
// it gives them (MissingMethodBody.h). The scripting API extends these
// structs and descriptions in place.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"

namespace QuarnEngine
{
// --- Engine objects: the native pointer is the first field ---

struct Object : ManagedObject
{
    void* m_CachedPtr;
};
struct Component : Object {};
struct Behaviour : Component {};
struct MonoBehaviour : Behaviour {};
struct ScriptableObject : Object {};
struct StateMachineBehaviour : ScriptableObject {};
struct Transform : Component {};
struct RectTransform : Transform {};
struct Camera : Behaviour {};
struct Animator : Behaviour {};
struct Texture : Object {};
struct Texture2D : Texture {};
struct RenderTexture : Texture {};

// --- Classes holding a native record: its pointer is the first field ---

struct Keyframe;
struct AnimationCurve : ManagedObject
{
    void* m_Ptr;

    // The constructor taking keys (null allowed), as the parameterless one
    // with none (NativeHandles.h).
    void Construct(ManagedArrayOf<Keyframe>* keys);
};
struct Gradient : ManagedObject
{
    void* m_Ptr;
};
struct BitStream : ManagedObject
{
    void* m_Ptr;
};
struct RectOffset : ManagedObject
{
    void* m_Ptr;
};
struct CullingGroup : ManagedObject
{
    void* m_Ptr;
};
struct Display : ManagedObject
{
    void* nativeDisplay;
};
struct WWW : ManagedObject
{
    void* m_Ptr;
};
struct HostData : ManagedObject {};

// --- Yield instructions and asynchronous operations ---

struct YieldInstruction : ManagedObject {};
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;
};
struct AssetBundleCreateRequest : AsyncOperation {};
struct AssetBundleRequest : AsyncOperation {};
struct ResourceRequest : AsyncOperation {};
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
};
struct WaitForEndOfFrame : YieldInstruction {};
struct WaitForFixedUpdate : YieldInstruction {};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
};

// --- Attributes ---

struct AssemblyIsEditorAssembly : System::Attribute {};
struct HideInInspector : System::Attribute {};
struct ImageEffectOpaque : System::Attribute {};
struct ImageEffectTransformsToLDR : System::Attribute {};
struct RPC : System::Attribute {};
struct SerializeField : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};
struct SharedBetweenAnimatorsAttribute : System::Attribute {};

// --- Values ---

struct Vector2
{
    float x;
    float y;
};
struct Vector3
{
    float x;
    float y;
    float z;
};
struct Vector4
{
    float x;
    float y;
    float z;
    float w;
};
struct Quaternion
{
    float x;
    float y;
    float z;
    float w;
};
struct Color
{
    float r;
    float g;
    float b;
    float a;
};
struct Color32
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
struct Rect
{
    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;
};
// Column by column: m00 m10 m20 m30 m01 ...
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;
};
struct LayerMask
{
    int32_t m_Mask;
};
// As the engine's curves store a key: time, value, in slope, out slope.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
};
struct BoneWeight
{
    float m_Weight0;
    float m_Weight1;
    float m_Weight2;
    float m_Weight3;
    int32_t m_BoneIndex0;
    int32_t m_BoneIndex1;
    int32_t m_BoneIndex2;
    int32_t m_BoneIndex3;
};
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;
};
struct GradientColorKey
{
    Color color;
    float time;
};
struct GradientAlphaKey
{
    float alpha;
    float time;
};
struct CacheIndex
{
    ManagedString* name;
    int32_t bytesUsed;
    int32_t expires;
};
struct LOD
{
    float screenRelativeTransitionHeight;
    float fadeTransitionWidth;
};
struct NetworkPlayer
{
    int32_t index;
};
struct NetworkViewID
{
    int32_t a;
    int32_t b;
    int32_t c;
};
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
};

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// --- Classes whose static methods the engine calls ---

struct Application : ManagedObject {};
struct AttributeHelperEngine : ManagedObject {};
struct AudioSettings : ManagedObject {};
struct SendMouseEvents : ManagedObject {};
struct SetupCoroutine : ManagedObject {};
struct StackTraceUtility : ManagedObject {};
struct UnhandledExceptionHandler : ManagedObject {};

// The engine's own exception class.
struct QuarnException : System::Exception {};

// Implemented by script classes that want to hear about their serialization.
struct ISerializationCallbackReceiver : ManagedObject {};
struct ISerializationCallbackReceiverVTable
{
    void (*OnBeforeSerialize)(ManagedObject* self);
    void (*OnAfterDeserialize)(ManagedObject* self);
};

namespace Experimental
{
namespace Director
{
// A handle of a node of a playable graph: the engine's handle record and the
// version it had when the handle was made.
struct Playable
{
    void* m_Handle;
    int32_t m_Version;
};
struct GenericMixerPlayable
{
    Playable handle;
};
struct ScriptPlayable : ManagedObject {};
}
}

namespace iOS
{
struct ADBannerView : ManagedObject
{
    void* _bannerView;
};
struct ADInterstitialAd : ManagedObject
{
    void* interstitialView;
};
struct LocalNotification : ManagedObject
{
    void* notificationWrapper;
};
struct RemoteNotification : ManagedObject
{
    void* notificationWrapper;
};
}

namespace Rendering
{
struct CommandBuffer : ManagedObject
{
    void* m_Ptr;
};
// The values belong to the graphics bindings.
enum class GraphicsDeviceType : int32_t
{
};
struct ReflectionProbeBlendInfo
{
    ManagedObject* probe;
    float weight;
};
struct SphericalHarmonicsL2
{
    float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
    float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
    float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
};
}

namespace SceneManagement
{
struct Scene
{
    int32_t m_Handle;
};
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
struct SceneManager : ManagedObject {};
}

namespace Serialization
{
struct FormerlySerializedAsAttribute : System::Attribute
{
    ManagedString* m_oldName;
};
}

namespace SocialPlatforms
{
namespace GameCenter
{
struct GcAchievementData
{
    ManagedString* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};
struct GcAchievementDescriptionData
{
    ManagedString* m_Identifier;
    ManagedString* m_Title;
    Texture2D* m_Image;
    ManagedString* m_AchievedDescription;
    ManagedString* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
struct GcScoreData
{
    ManagedString* m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ManagedString* m_FormattedValue;
    ManagedString* m_PlayerID;
    int32_t m_Rank;
};
struct GcUserProfileData
{
    ManagedString* userName;
    ManagedString* userID;
    int32_t isFriend;
    Texture2D* image;
};
struct GameCenterPlatform : ManagedObject {};
}
}
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Object);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Component);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Behaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::MonoBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ScriptableObject);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::StateMachineBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Transform);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectTransform);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Camera);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Animator);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Texture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Texture2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RenderTexture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimationCurve);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Gradient);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BitStream);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectOffset);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CullingGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Display);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WWW);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HostData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::YieldInstruction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AsyncOperation);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssetBundleCreateRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssetBundleRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ResourceRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Coroutine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForEndOfFrame);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForFixedUpdate);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForSeconds);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssemblyIsEditorAssembly);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HideInInspector);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ImageEffectOpaque);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ImageEffectTransformsToLDR);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RPC);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SerializeField);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SerializePrivateVariables);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SharedBetweenAnimatorsAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector2);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector3);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector4);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Quaternion);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Color);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Color32);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rect);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Bounds);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Matrix4x4);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LayerMask);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Keyframe);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BoneWeight);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Resolution);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GradientColorKey);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GradientAlphaKey);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CacheIndex);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LOD);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkPlayer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkViewID);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkMessageInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LogType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Application);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AttributeHelperEngine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioSettings);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SendMouseEvents);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SetupCoroutine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::StackTraceUtility);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UnhandledExceptionHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::QuarnException);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ISerializationCallbackReceiver);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::Playable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::GenericMixerPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::ScriptPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::ADBannerView);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::ADInterstitialAd);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::LocalNotification);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::RemoteNotification);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::CommandBuffer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::GraphicsDeviceType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::ReflectionProbeBlendInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::SphericalHarmonicsL2);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::Scene);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::LoadSceneMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::SceneManager);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Serialization::FormerlySerializedAsAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcScoreData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcUserProfileData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GameCenterPlatform);

namespace quarnapi
{
// Adds every class above to the assembly being built.
void AddCoreClasses(mr::AssemblyBuilder& assembly);
}
