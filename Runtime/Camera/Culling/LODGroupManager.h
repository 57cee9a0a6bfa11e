#pragma once

// LODGroupManager: one LODGroupRecord per LOD group and, per culling camera,
// a CameraLODState (the set of levels each group shows and its fade value).
// Camera culling updates the camera's state once per culling (UpdateCamera,
// then ExpireCameras); the scene-culling jobs hide renderers whose levels
// are not shown (IsNodeLODVisible, CullingTypes.h) and the node fill turns
// state and fade into each renderer's LOD fade (ComputeLODFade).
//
// No operation of this system adds LOD group records (there is no LOD group
// component): the manager holds only its reserved record 0, every scene
// node's lodMask stays 0 and every renderer is visible with fade 0. Records
// can be supplied through AddRecord (tests).
//
// States are 16 bits per group (bit i: level i shown; bit n of a group of n
// levels: an animated fade out to nothing), fades one float per group.
// Camera states live until 0.5 s of the monotonic clock pass without an
// update, or the camera forgets them; they are recomputed at most once per
// 0.001 s.
//
// Main thread; jobs read a camera's arrays between its updates.

#include <cstdint>

#include "Runtime/Camera/Culling/CullingTypes.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"

class Camera;
struct LODParameters;

// Fade parameter codes (bit patterns of the fade word). A positive float is
// a cross-fade width in metric units; anything not listed means no fade.
enum LODFadeCode : uint32_t
{
    kLODFadePercentage = 0x80000000u,          // -0.0
    kLODFadeAnimatedFromCoarser = 0x80000001u,
    kLODFadeAnimatedBothNeighbours = 0x80000003u,
};

enum { kMaximumLODLevels = 8 };

// One LOD group as its component writes it (26 words).
struct LODGroupRecord
{
    float referencePoint[3];
    // Lower bound of level 0 (the percentage fade of level 0).
    float lowerBound;
    // Metric at or beyond which the group shows nothing.
    float cullThreshold;
    int32_t levelCount;
    // Level i is used while the metric is below threshold i.
    float thresholds[kMaximumLODLevels];
    // Bit patterns: a float width or a LODFadeCode.
    uint32_t fadeParameters[kMaximumLODLevels];
    uint32_t reserved22[2];
    // Non-zero: its low byte replaces the selection.
    int32_t forcedState;
    uint32_t reserved25;
};
static_assert(sizeof(LODGroupRecord) == 26 * 4, "LODGroupRecord is 26 words");

struct CameraLODState
{
    InstanceID camera;
    // Monotonic seconds; 0 until the first update.
    double lastUpdate;
    dynamic_array<uint16_t> states;
    dynamic_array<float> fades;
};

class LODGroupManager : public LODGroupManagerInterface
{
public:
    typedef double (*Clock)();

    // Label Renderer; record 0 exists, all zero.
    LODGroupManager();
    ~LODGroupManager() override;

    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    void SetLODBias(float bias) override { m_LODBias = bias; }
    void SetMaximumLODLevel(int32_t level) override { m_MaximumLODLevel = level; }
    float GetLODBias() const { return m_LODBias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }

    // Appends a record and returns its index. Every camera state is dropped
    // (the next culling rebuilds it with the new count).
    uint32_t AddRecord(const LODGroupRecord& record);
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    LODGroupRecord& GetRecord(uint32_t index) { return m_Records[index]; }

    // The camera's state (made with the current record count on first use)
    // as a LOD data entry; recomputed only when more than 0.001 s passed
    // since its last update, with fade step = delta time / 0.5 s.
    LODDataEntry UpdateCamera(const LODParameters& parameters, InstanceID camera, float deltaTime);
    // Drops every camera state not updated within the last 0.5 s (the last
    // state moves into the hole).
    void ExpireCameras();
    // Drops the camera's state (the camera's clean-up).
    void ForgetCamera(InstanceID camera);
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }
    const CameraLODState* FindCameraState(InstanceID camera) const;

    // The monotonic clock the states are timed with (GetMonotonicSeconds
    // unless replaced; tests replace it).
    void SetClock(Clock clock) { m_Clock = clock; }

    // The managers a camera culls with: the list gets one entry per entry of
    // the manager table (here only the global manager, entry 0; null before
    // start-up). No terrain module adds managers.
    static void CollectManagers(const Camera* camera, dynamic_array<LODGroupManager*>& outManagers, uint32_t flags);

    enum { kTimeConstantMilliseconds = 500 };
    static constexpr float kTimeConstant = 0.5f;

private:
    void ComputeLODs(const LODParameters& parameters, CameraLODState& state, float fadeStep);

    uint32_t m_HandleIndex;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias;
    int32_t m_MaximumLODLevel;
    dynamic_array<CameraLODState*> m_CameraStates;
    Clock m_Clock;
};

// The selection for one record: first level a with its bit m (1 << a, or
// 128 from level 8 on), the group's state and fade (updated), metric b and
// fade step c.
void SelectLOD(const LODGroupRecord& record, int32_t firstLevel, uint32_t firstBit, uint16_t& state, float& fade,
               float metric, float fadeStep);
// The animated cross-fade of a level (code 0x80000001 or 0x80000003) with
// bit m; false when it declines (step <= 0 or a state it does not know).
bool AnimateCrossFade(uint32_t code, uint32_t bit, uint16_t& state, float& fade, float fadeStep);

// A renderer's LOD fade from its group's state s and fade f and its lodMask
// r: 0 without a group; -f (or 0) when one level shows; 0 when the renderer
// is in every shown level or three or more levels show; else the share of a
// two-level cross-fade, clamped to [0.0001, 0.4999] or [0.5001, 0.9999].
float ComputeLODFade(uint32_t state, float fade, uint32_t rendererMask);
// The same from the LOD data of a culling and a scene node (manager
// lodSetIndex, group lodGroupIndex, mask lodMask); 0 outside the data.
float ComputeLODFade(const LODDataArray& lodData, const RendererSceneNode& node);

// The global manager: made at start-up (label Renderer, alignment 16) and
// installed as the settings' LOD group manager; null outside.
LODGroupManager* GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();
