// Small camera components that scenes place on cameras, UI elements and
// background layers. The game is laid out for a view 20.48 units wide and
// 2 x 7.68 units high (2048 x 1536 pixels at 100 pixels a unit).
//
// OrthoSizeFitter narrows its camera's orthographic size so that a screen
// wider than the layout shows at most its max width (never widens);
// CameraSizeUiFitter scales (and moves) a UI element by the main camera's
// size over 7.68, 0.1 s after start; CameraOffsetByLevel picks one of three
// layouts by the level's group; CameraFollow moves background layers
// against the main camera's horizontal travel (parallax); CameraDragPan
// drags its object with the mouse in test scenes; ImageEffectBase is the
// full-screen image effect (a copy without a shader, else its material's
// passes).
//
// The UI element's rect is reached through the interface table
// (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Shader;
struct Material;
struct Texture;
struct RenderTexture;
}  // namespace QuarnEngine

extern const char* const kFitScaleMethod;       // "FitScale"
extern const char* const kFitPositionMethod;    // "FitPosition"
extern const char* const kEffectTextureProperty; // "_EffectTex"

struct OrthoSizeFitter : QuarnEngine::MonoBehaviour
{
    float maxWidth;

    static void Construct(ManagedObject* self);
    void Start();
    // The start step, callable again (the preferences refit after a
    // display change).
    void Fit();
    // The narrowed size for a screen: unchanged unless 2 x size x aspect
    // exceeds the width (a screen without height keeps the size).
    static float FittedSize(float size, float maxWidth, int32_t screenWidth, int32_t screenHeight);
    // The fitter on the camera's object fits it; nothing without one.
    static void FitCamera(QuarnEngine::Camera* camera);
};

struct CameraSizeUiFitter : QuarnEngine::MonoBehaviour
{
    Bool fitPosition;
    Bool fitScale;

    static void Construct(ManagedObject* self);
    void Start();
    void FitScale();
    void FitPosition();
    // The main camera's orthographic size over 7.68.
    static float SizeFactor();
};

struct CameraOffsetByLevel : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<QuarnEngine::Transform*>* layoutSetA;
    ManagedArrayOf<QuarnEngine::Transform*>* layoutSetB;
    QuarnEngine::Transform* targetA;
    QuarnEngine::Transform* targetB;

    void Start();
    // 0 below group 4, 1 for 4-6, 2 for 7-9, 0 from 10.
    static int32_t LayoutIndex(int32_t group);
};

struct CameraFollow : QuarnEngine::MonoBehaviour
{
    ManagedArrayOf<QuarnEngine::Transform*>* layers;
    float factor;
    float layerStep;
    float speed;
    QuarnEngine::Transform* cameraTransform;
    QuarnEngine::Vector3 lastPosition;

    void Start();
    void LateUpdate();
    // One frame: each layer eased towards its share of the camera's
    // horizontal travel since the last frame.
    void StepLayers(float deltaTime);
};

struct CameraDragPan : QuarnEngine::MonoBehaviour
{
    float horizontalFactor;
    float verticalFactor;
    float depthFactor;
    QuarnEngine::Vector3 dragStart;
    Bool dragging;

    static void Construct(ManagedObject* self);
    void Update();
};

struct ImageEffectBase : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Shader* shader;
    QuarnEngine::Texture* texture;
    QuarnEngine::Material* material;

    void Start();
    // Made from the shader on first use, hidden and never saved.
    QuarnEngine::Material* GetMaterial();
    void OnRenderImage(QuarnEngine::RenderTexture* source, QuarnEngine::RenderTexture* destination);
    void OnDisable();
};

QUARN_DECLARE_MANAGED_TYPE(OrthoSizeFitter);
QUARN_DECLARE_MANAGED_TYPE(CameraSizeUiFitter);
QUARN_DECLARE_MANAGED_TYPE(CameraOffsetByLevel);
QUARN_DECLARE_MANAGED_TYPE(CameraFollow);
QUARN_DECLARE_MANAGED_TYPE(CameraDragPan);
QUARN_DECLARE_MANAGED_TYPE(ImageEffectBase);
