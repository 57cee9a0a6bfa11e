// The level's camera set-up and the screen anchors:
//
// - CameraBoundsTrigger: at start the main camera and the background camera
//   (the one its ComponentRefs publishes) each get a camera rig (the one on
//   the camera, added when there is none), bounded from (0, 0) to the
//   level's size beyond one screen of 2048 x 1536 pixels, in world units of
//   100 pixels; the background rig scrolls over 0.3 of that range and
//   follows 0.3 of its target's position (parallax), the main one keeps its
//   own factor. Both get the trigger's offset and start following. Level
//   scripts pause and resume the rigs, put either camera back at the origin
//   and glide the main camera to a point over 2 s (easing 14), or over any
//   time with any easing, which pauses the rigs until they are resumed.
// - ScreenEdgeAnchor: places its object once, in its parent's space (a
//   camera's), at one of nine points of the screen: index 0 the top-left
//   corner, 4 the centre, 8 the bottom-right corner, row by row, plus its
//   offset. Each frame until it is placed it tries again, so an anchor that
//   gets its parent late is placed then; an anchor without a parent stays
//   unplaced.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct CameraRig;

// The screen the level size is measured against, in pixels, and the
// pixels of a world unit.
inline constexpr float kBoundsScreenWidth = 2048.0f;
inline constexpr float kBoundsScreenHeight = 1536.0f;
inline constexpr float kBoundsPixelsPerUnit = 100.0f;
// The background camera's share of the main camera's range and of its
// target's position.
inline constexpr float kBackCameraShare = 0.3f;
// The main camera's glide: its seconds and easing kind.
inline constexpr float kMainCameraMoveSeconds = 2.0f;
inline constexpr int32_t kMainCameraMoveEasing = 14;

struct CameraBoundsTrigger : QuarnEngine::MonoBehaviour
{
    float levelWidth;
    float levelHeight;
    QuarnEngine::Vector3 cameraOffset;
    QuarnEngine::Camera* mainCamera;
    QuarnEngine::Camera* backCamera;
    CameraRig* mainRig;
    CameraRig* backRig;

    // The level size 2048 x 1536.
    static void Construct(ManagedObject* self);
    void Start();
    // Both rigs found or added, enabled, bounded, offset and activated. A
    // missing camera raises NullReferenceException.
    void SetupRigs();
    void ResetMainCamera();
    void ResetBackCamera();
    void PauseRigs();
    void ResumeRigs();
    void MoveMainCameraTo(float x, float y);
    // The same glide over the seconds with the easing kind (the rigs
    // paused); MoveMainCameraTo is this with 2 s and easing 14.
    void PanMainCameraTo(float x, float y, float seconds, int32_t easing);
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};

struct ScreenEdgeAnchor : QuarnEngine::MonoBehaviour
{
    int32_t anchorIndex;
    QuarnEngine::Vector3 anchorOffset;
    Bool placed;

    void Update();
    void Awake();
    void Start();
    // Places the anchor once it has a parent; later calls change nothing.
    void TryPlace();
    void Place();
    QuarnEngine::Vector3 GetAnchorPoint();
    // The point of an index on the current screen, in world units: column
    // i mod 3, row i div 3; each half of the screen truncated to whole
    // pixels before it is divided by 100.
    static QuarnEngine::Vector3 AnchorPoint(int32_t index);
    // The same on a screen of the given size.
    static QuarnEngine::Vector3 AnchorPointOn(int32_t index, int32_t width, int32_t height);
};

QUARN_DECLARE_MANAGED_TYPE(CameraBoundsTrigger);
QUARN_DECLARE_MANAGED_TYPE(ScreenEdgeAnchor);

void AddCameraBoundsClasses(mr::AssemblyBuilder& assembly);
