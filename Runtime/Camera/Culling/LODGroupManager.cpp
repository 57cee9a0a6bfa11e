/*
 * Turns the size of a camera's view at each LOD group into a set of shown levels and a fade value,
 * and keeps both per camera between updates. UpdateCamera finds or makes the camera's state and
 * lets ComputeLODs derive one metric per record; SelectLOD maps that metric to level bits and
 * hands animated levels to AnimateCrossFade. Culling and node fill then read the arrays through
 * the returned entry. Animated fades continue from the previous state and fade, so the arrays are
 * input as well as output of each update.
 */
#include "Runtime/Camera/Culling/LODGroupManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Width and percentage fades follow from the metric alone; these two codes also need the group's
// previous state.
bool IsAnimatedCode(uint32_t code)
{
    return code == kLODFadeAnimatedFromCoarser || code == kLODFadeAnimatedBothNeighbours;
}

void DestroyState(CameraLODState* state)
{
    QUARN_DELETE(state, kMemRenderer);
}

const double kMinimumUpdateInterval = 0.001;
}  // namespace

// ---------------------------------------------------------------------------
// Selection

bool AnimateCrossFade(uint32_t code, uint32_t bit, uint16_t& state, float& fade, float fadeStep)
{
    // Declining leaves state and fade untouched, and SelectLOD then shows the level at once.
    if (fadeStep <= 0.0f)
        return false;
    const uint32_t finer = bit >> 1;
    // Coming from the finer level. The fade is the share of the pair's lower bit, which is the
    // finer level, so it runs from 1 down to 0 before the new level stands alone.
    if ((code & 2u) != 0)
    {
        if (state == finer)
        {
            state = static_cast<uint16_t>(bit | finer);
            fade = 1.0f;
            return true;
        }
        if (state == (bit | finer))
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                state = static_cast<uint16_t>(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    const uint32_t coarser = (bit << 1) & 0xFEu;
    // Coming from the coarser level, the finer one's share rises from 0 to 1. A selection that
    // turns back in mid-fade keeps the pair and reverses the value: pair 3 at fade 0.75 with level
    // 0 chosen again and step 0.25 reaches 1 and ends as state 1.
    if (state == coarser)
    {
        state = static_cast<uint16_t>((bit | (bit << 1)) & 0xFFu);
        fade = 0.0f;
        return true;
    }
    if (state == (bit | coarser))
    {
        fade += fadeStep;
        if (fade >= 1.0f)
        {
            state = static_cast<uint16_t>(bit);
            fade = 0.0f;
        }
        return true;
    }
    // A jump across a level, such as from state 1 to bit 4, matches no pair here, so the caller
    // switches without a fade.
    return false;
}

void SelectLOD(const LODGroupRecord& record, int32_t firstLevel, uint32_t firstBit, uint16_t& state, float& fade,
               float metric, float fadeStep)
{
    if (record.forcedState != 0)
    {
        state = static_cast<uint16_t>(record.forcedState & 0xFF);
        fade = 0.0f;
        return;
    }
    int32_t n = record.levelCount;
    // Keeps the array indices below in range and the "nothing" bit at 1 << 8 or lower.
    if (n > kMaximumLODLevels)
        n = kMaximumLODLevels;
    if (n <= firstLevel || record.cullThreshold <= metric)
    {
        // The last level's code decides how the whole group disappears. Its fade-out needs a
        // previous state that shows just that level, or a fade-out already running; otherwise the
        // group goes straight to nothing.
        if (n > 0 && IsAnimatedCode(record.fadeParameters[n - 1]))
        {
            if (fadeStep <= 0.0f)
            {
                state = static_cast<uint16_t>(1u << n);
                fade = 0.0f;
                return;
            }
            const uint32_t nothing = 1u << n;
            const uint32_t lastLevel = 1u << (n - 1);
            if (state == lastLevel)
            {
                state = static_cast<uint16_t>(lastLevel | nothing);
                fade = 1.0f;
            }
            else if (state == (lastLevel | nothing))
            {
                fade -= fadeStep;
                if (fade <= 0.0f)
                {
                    state = static_cast<uint16_t>(nothing);
                    fade = 0.0f;
                }
            }
            else
            {
                state = static_cast<uint16_t>(nothing);
                fade = 0.0f;
            }
            return;
        }
        state = 0;
        fade = 0.0f;
        return;
    }

    int32_t level = firstLevel;
    uint32_t bit = firstBit;
    // A metric equal to a threshold already belongs to the next level. With thresholds 1, 2, 3, a
    // metric of 1.0 gives level 1.
    while (level < n && metric >= record.thresholds[level])
    {
        ++level;
        bit <<= 1;
    }
    // The metric lies between the last threshold and the cull threshold, so no level covers it.
    if (level >= n)
    {
        state = 0;
        fade = 0.0f;
        return;
    }
    const float threshold = record.thresholds[level];
    const uint32_t code = record.fadeParameters[level];
    const float width = BitsFloat(code);
    if ((code & 0x80000000u) == 0 && width > 0.0f)
    {
        // The last stretch of the level, `width` long, blends into the next one. With threshold 1,
        // width 0.1 and metric 0.95 the fade is 0.05 / 0.1 = 0.5, and it reaches 0 where the next
        // level takes over.
        if (threshold - metric < width)
        {
            state = static_cast<uint16_t>(bit | (bit << 1));
            fade = (threshold - metric) / width;
        }
        else
        {
            state = static_cast<uint16_t>(bit);
            fade = 0.0f;
        }
    }
    else if (code == kLODFadePercentage)
    {
        // The fade is the position inside the level's own range: metric 1.5 between thresholds 1
        // and 2 gives 0.5. One bit stays set, so ComputeLODFade passes it on negated.
        const float previous = level > 0 ? record.thresholds[level - 1] : record.lowerBound;
        state = static_cast<uint16_t>(bit);
        fade = (metric - previous) / (threshold - previous);
    }
    else if (IsAnimatedCode(code))
    {
        if (!AnimateCrossFade(code, bit, state, fade, fadeStep))
        {
            state = static_cast<uint16_t>(bit);
            fade = 0.0f;
        }
    }
    else
    {
        state = static_cast<uint16_t>(bit);
        fade = 0.0f;
    }
}

float ComputeLODFade(uint32_t state, float fade, uint32_t rendererMask)
{
    if (rendererMask == 0)
        return 0.0f;
    const int bits = __builtin_popcount(state);
    if (bits == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    // State 0 also returns here, since an empty set is contained in any mask. Past this line
    // exactly two levels show and the renderer misses at least one of them.
    if ((rendererMask & state) == state || bits >= 3)
        return 0.0f;
    // Isolates the lowest set bit, the finer level: state 6 gives 2. A renderer in that level
    // takes the fade, one in the coarser level takes the rest.
    const uint32_t lower = state & (0u - state);
    float g = (rendererMask & lower) != 0 ? fade : 1.0f - fade;
    // The clamp keeps a running cross-fade away from 0, which means no fade, and from exactly 0.5
    // and 1.
    if (g <= 0.5f)
        g = g < 0.0001f ? 0.0001f : (g > 0.4999f ? 0.4999f : g);
    else
        g = g < 0.5001f ? 0.5001f : (g > 0.9999f ? 0.9999f : g);
    return g;
}

float ComputeLODFade(const LODDataArray& lodData, const RendererSceneNode& node)
{
    if (node.lodMask == 0 || node.lodSetIndex >= lodData.count)
        return 0.0f;
    const LODDataEntry& entry = lodData.entries[node.lodSetIndex];
    // The null check covers the all-zero entry of a manager that does not exist.
    if (node.lodGroupIndex >= entry.count || entry.states == nullptr)
        return 0.0f;
    return ComputeLODFade(entry.states[node.lodGroupIndex], entry.fades[node.lodGroupIndex], node.lodMask);
}

bool IsNodeLODVisible(const LODDataArray& lodData, const RendererSceneNode& node)
{
    if (node.lodMask == 0 || node.lodSetIndex >= lodData.count)
        return true;
    const LODDataEntry& entry = lodData.entries[node.lodSetIndex];
    if (node.lodGroupIndex >= entry.count || entry.states == nullptr)
        return true;
    return (entry.states[node.lodGroupIndex] & node.lodMask) != 0;
}

// ---------------------------------------------------------------------------
// LODGroupManager

LODGroupManager::LODGroupManager()
    : m_HandleIndex(0),
      m_Records(kMemRenderer),
      m_LODBias(1.0f),
      m_MaximumLODLevel(0),
      m_CameraStates(kMemRenderer),
      m_Clock(&GetMonotonicSeconds)
{
    // Record 0 stays reserved, so indices from AddRecord start at 1.
    LODGroupRecord zero;
    std::memset(&zero, 0, sizeof(zero));
    m_Records.push_back(zero);
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODState* state : m_CameraStates)
        DestroyState(state);
}

uint32_t LODGroupManager::AddRecord(const LODGroupRecord& record)
{
    // The states' arrays are sized for the old record count. Entries returned by UpdateCamera
    // before this call point into them and must not be read afterwards, and running fades are
    // lost.
    for (CameraLODState* state : m_CameraStates)
        DestroyState(state);
    m_CameraStates.clear();
    m_Records.push_back(record);
    return static_cast<uint32_t>(m_Records.size() - 1);
}

const CameraLODState* LODGroupManager::FindCameraState(InstanceID camera) const
{
    for (const CameraLODState* state : m_CameraStates)
    {
        if (state->camera == camera)
            return state;
    }
    return nullptr;
}

LODDataEntry LODGroupManager::UpdateCamera(const LODParameters& parameters, InstanceID camera, float deltaTime)
{
    CameraLODState* state = const_cast<CameraLODState*>(FindCameraState(camera));
    if (state == nullptr)
    {
        // A new state shows nothing, so its first update has no level to fade from.
        state = QUARN_NEW(CameraLODState, kMemRenderer)();
        state->camera = camera;
        state->lastUpdate = 0.0;
        state->states.set_memory_label(kMemRenderer);
        state->fades.set_memory_label(kMemRenderer);
        state->states.resize_initialized(m_Records.size(), 0);
        state->fades.resize_initialized(m_Records.size(), 0.0f);
        m_CameraStates.push_back(state);
    }
    const double now = m_Clock();
    if (now - state->lastUpdate > kMinimumUpdateInterval)
    {
        state->lastUpdate = now;
        // The step is the share of the 0.5 s fade that the delta time covers: 0.125 s gives 0.25,
        // so a fade takes four updates.
        ComputeLODs(parameters, *state, deltaTime / kTimeConstant);
    }
    // The pointers stay valid until this camera's state is dropped. Adding another camera does not
    // move them, because the list holds pointers to the states.
    return LODDataEntry{state->states.data(), state->fades.data(), static_cast<uint32_t>(state->states.size())};
}

void LODGroupManager::ComputeLODs(const LODParameters& parameters, CameraLODState& state, float fadeStep)
{
    // Tangent of half the field of view in radians; 90 degrees gives 1.
    const float s = parameters.orthographic
                        ? parameters.orthographicSize
                        : std::tan(parameters.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
    // The view height at distance 1, or the whole orthographic height, divided by the bias. A bias
    // of 2 halves the metric, so finer levels last longer.
    const float k = 2.0f * s / m_LODBias;
    const int32_t firstLevel = m_MaximumLODLevel;
    const uint32_t firstBit = firstLevel >= 0 && firstLevel < kMaximumLODLevels ? 1u << firstLevel : 128u;
    const size_t count = state.states.size() < m_Records.size() ? state.states.size() : m_Records.size();
    // Record 0 is skipped; its state and fade keep their initial zeros.
    for (size_t i = 1; i < count; ++i)
    {
        const LODGroupRecord& record = m_Records[i];
        float metric;
        if (parameters.orthographic)
        {
            metric = k;
        }
        else
        {
            const Vector3f point(record.referencePoint[0], record.referencePoint[1], record.referencePoint[2]);
            const Vector3f delta = point - parameters.cameraPosition;
            // Equals k times the distance, so the metric grows as the camera moves away. The
            // orthographic metric ignores position.
            metric = std::sqrt(k * k * Dot(delta, delta));
        }
        SelectLOD(record, firstLevel, firstBit, state.states[i], state.fades[i], metric, fadeStep);
    }
}

void LODGroupManager::ExpireCameras()
{
    const double now = m_Clock();
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        if (now - m_CameraStates[i]->lastUpdate > kTimeConstant)
        {
            DestroyState(m_CameraStates[i]);
            // The last state fills the hole and `i` stays put, so the moved state is tested next.
            m_CameraStates[i] = m_CameraStates.back();
            m_CameraStates.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

void LODGroupManager::ForgetCamera(InstanceID camera)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
    {
        if (m_CameraStates[i]->camera != camera)
            continue;
        DestroyState(m_CameraStates[i]);
        m_CameraStates[i] = m_CameraStates.back();
        m_CameraStates.pop_back();
        // UpdateCamera makes a state only when none is found, so a camera has at most one.
        return;
    }
}

void LODGroupManager::CollectManagers(const Camera*, dynamic_array<LODGroupManager*>& outManagers, uint32_t)
{
    outManagers.clear();
    // The entry is added even when the manager is null, which keeps entry 0 in place for indexing;
    // callers must check it.
    outManagers.push_back(s_LODGroupManager);
}

// ---------------------------------------------------------------------------
// The global manager

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroupManager;
}

void CreateLODGroupManager()
{
    if (s_LODGroupManager != nullptr)
        return;
    s_LODGroupManager = QUARN_NEW_ALIGNED(LODGroupManager, kMemRenderer, 16)();
    SetLODGroupManagerInterface(s_LODGroupManager);
}

void DestroyLODGroupManager()
{
    if (s_LODGroupManager == nullptr)
        return;
    // Uninstalled before the delete so the settings keep no pointer to a dead manager. Another
    // installed interface is left alone.
    if (GetLODGroupManagerInterface() == s_LODGroupManager)
        SetLODGroupManagerInterface(nullptr);
    QUARN_DELETE(s_LODGroupManager, kMemRenderer);
    s_LODGroupManager = nullptr;
}
