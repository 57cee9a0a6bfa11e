#pragma once

// Lens flares: rows of screen-facing textured quads laid along the line from
// a light's point on screen through the centre of the screen. Lights that
// name a Flare asset keep one record each in the process-wide FlareManager
// (through the light services installed with the halos); a camera whose game
// object carries an enabled FlareLayer keeps one brightness per record. Once
// the camera's scene (and its halos) are drawn, RenderFlares updates the
// camera's brightness values (jobs of 10 flares: on screen, not hidden from
// the camera by physics geometry, fading in at fadeSpeed per second and out
// at half of it) and draws the visible ones: jobs of up to 64 elements write
// four vertices an element straight into one dynamic-VBO chunk, and every run
// of consecutive flares with the same texture is one draw of the graphics
// settings' lens-flare shader, the texture given as "_FlareTexture".
//
// Flare (the asset) and FlareLayer (class 124) are this system's classes;
// see their comments for what they store. A flare of more than 64 elements
// cannot fit a geometry job: it is not drawn, with one warning per asset.
// Camera entries are keyed by the camera's instance ID; an entry whose
// camera is gone is dropped at the next RenderFlares.
//
// Main thread, except the jobs, which read copies and write only their own
// flares' brightness values (visibility) or their part of the chunk
// (geometry).

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Camera;
class IRaycast;
class Texture;

// The flare asset's class ID (no other class of this system uses it).
enum { CLASS_Flare = 121 };

enum FlareTextureLayout : int32_t
{
    // One large image on the upper half, then 2 x 4 small ones.
    kFlareLayoutLargeRestSmall = 0,
    // One large image, two medium ones, then 4 x 8 small ones.
    kFlareLayoutMixed = 1,
    // n + 1: a grid of n x n equal images (n from 1 on).
    kFlareLayoutOneImage = 2,
};

// One quad of a flare. Stored as "m_ImageIndex", "m_Position", "m_Size",
// "m_Color", "m_UseLightColor", "m_Rotate", "m_Zoom", "m_Fade".
struct FlareElement
{
    QUARN_DECLARE_SERIALIZE(FlareElement)
public:
    // Which image of the texture.
    int32_t imageIndex = 0;
    // 0 at the light, 1 at the screen centre, 2 mirrored through it.
    float linePosition = 0.0f;
    float size = 10.0f;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool tintWithLightColor = true;
    bool rotate = false;
    bool scaleWithBrightness = true;
    bool fadeWithBrightness = true;
};

// The flare asset: "m_Name", "m_FlareTexture" (PPtr<Texture>),
// "m_TextureLayout", "m_Elements", "m_UseFog".
class Flare : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Flare, NamedObject, CLASS_Flare)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Flare(MemoryLabel label, ObjectCreationMode mode);
    ~Flare() override;

    InstanceID texture = kInstanceIDNone;
    int32_t textureLayout = kFlareLayoutLargeRestSmall;
    std::vector<FlareElement> elements;
    // The flare is weakened by the scene's fog.
    bool fadeWithFog = true;

    static void RegisterClass();
};

// FlareLayer (class 124): put on a camera's game object, it gives the camera
// its own brightness for every flare while it is enabled on an active game
// object. It stores nothing of its own (the behaviour's fields only).
class FlareLayer : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, CLASS_FlareLayer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode);
    ~FlareLayer() override;

    // The manager's entry of the game object's Camera (exact class; 0 when
    // there is none): made (from dark) or removed.
    void AddToManager() override;
    void RemoveFromManager() override;

    static void RegisterClass();
};

struct FlareRecord
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // World position; for a directional flare the direction stored.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    InstanceID flare = kInstanceIDNone;
    uint32_t layers = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// What drawing a flare reads of its asset and texture.
struct FlareDrawSource
{
    const FlareElement* elements = nullptr;
    uint32_t elementCount = 0;
    int32_t textureLayout = 0;
    bool fadeWithFog = false;
    InstanceID texture = kInstanceIDNone;
    // Half-texel insets: 0.5 / width and 0.5 / height.
    float halfTexelX = 0.0f;
    float halfTexelY = 0.0f;
};

// Position, colour and first texture coordinate (channel mask 13).
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

enum : uint32_t
{
    kFlaresPerVisibilityJob = 10,
    kFlareElementsPerJob = 64,
    kFlareVertexChannels = 13,
};

// One geometry job: up to 64 elements with what each needs.
struct FlareGeometrySlot
{
    FlareElement element;
    float value = 0.0f;
    ColorRGBAf sourceColor;
    int32_t textureLayout = 0;
    Vector3f cameraPoint;
    float halfTexelX = 0.0f;
    float halfTexelY = 0.0f;
};
struct FlareGeometryBatch
{
    FlareGeometrySlot slots[kFlareElementsPerJob];
    Matrix4x4f cameraToWorld;
    uint32_t count = 0;
};

// The texture rectangle of an image: u from uMin to uMax, v from vMin to
// vMax.
struct FlareImageRect
{
    float uMin, uMax, vMin, vMax;
};
FlareImageRect GetFlareImageRect(int32_t layout, int32_t imageIndex, float halfTexelX, float halfTexelY);

// The four vertices of each slot of the batch; linear: the active colour
// space is linear.
void WriteFlareGeometry(const FlareGeometryBatch& batch, bool linear, FlareVertex* out);

// One camera's view of its flares for the visibility update.
struct FlareCameraView
{
    float farClip = 1000.0f;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // World point to viewport (x, y 0..1 over the pixel rect, z the distance
    // in front).
    std::function<Vector3f(const Vector3f&)> worldToViewport;
};

// Which visible flares a camera draws and how: the geometry batches (a flare
// never split, at most 64 elements each) and the texture runs (consecutive
// flares with the same texture) with their vertex counts.
struct FlareDrawPlan
{
    std::vector<FlareGeometryBatch> batches;
    struct Run
    {
        InstanceID texture;
        uint32_t vertices;
    };
    std::vector<Run> runs;
    // Records drawn, in order.
    std::vector<uint32_t> drawn;
};

class FlareManager
{
public:
    // The first unused record (dark for every camera), else a new one with
    // the defaults of FlareRecord (0 appended to every camera's values).
    int32_t AddFlare();
    // Overwrites the fields; `used` is kept. Nothing for an unknown index.
    void UpdateFlare(int32_t index, InstanceID flare, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, uint32_t layers, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // The record is no longer used; its slot waits for reuse.
    void DeleteFlare(int32_t index);

    // The camera's entry restarts from dark (made when missing); removing an
    // unknown camera does nothing.
    void AddCamera(InstanceID camera);
    void RemoveCamera(InstanceID camera);
    bool HasCamera(InstanceID camera) const { return m_Cameras.count(camera) != 0; }
    // The camera's values (null without an entry).
    const std::vector<float>* GetBrightness(InstanceID camera) const;

    const std::vector<FlareRecord>& GetRecords() const { return m_Records; }

    // The visibility update of one camera with a frame delta of dt: jobs of
    // 10 used records (on screen, occlusion through the ray-cast interface
    // when one is given, the fade). Nothing without an entry.
    void UpdateVisibility(InstanceID camera, const FlareCameraView& view, float dt, IRaycast* raycast);

    // The draw plan of one camera (see FlareDrawPlan): the used records it
    // sees (value above 0) whose source resolves, with near the camera's
    // near plane and worldToCamera its view; fogFactor the fog at a depth.
    // A flare of more than 64 elements is left out with one warning per
    // asset.
    void PlanDraws(InstanceID camera, float nearClip, const Matrix4x4f& worldToCamera,
                   const std::function<bool(const FlareRecord&, FlareDrawSource&)>& resolve,
                   const std::function<float(float)>& fogFactor, FlareDrawPlan& out);

    // The current camera's visibility update and its flares' draws
    // (nothing without the lens-flare material, a current camera or its
    // entry).
    void RenderFlares(const Matrix4x4f& worldToCamera);

    // What the last RenderFlares did (tests).
    struct RenderReport
    {
        uint32_t batches = 0;
        uint32_t draws = 0;
        uint32_t vertices = 0;
    };
    const RenderReport& GetLastRender() const { return m_LastRender; }

private:
    std::vector<FlareRecord> m_Records;
    std::map<InstanceID, std::vector<float>> m_Cameras;
    std::set<InstanceID> m_WarnedFlares;
    RenderReport m_LastRender;
};

// The process-wide manager, made on first use and destroyed at the runtime
// clean-up (or by UninstallFlares).
FlareManager& GetFlareManager();
FlareManager* GetFlareManagerPtr();

// The camera's flare pass: its game object's enabled FlareLayer (exact
// class) makes the manager render the flares.
void RenderCameraFlares(Camera& camera, const Matrix4x4f& worldToCamera);

// The player's start-up: the camera's flare hook (the lights' flare services
// come with the halos' light services). Uninstall removes it and the
// manager.
void InstallFlares();
void UninstallFlares();
