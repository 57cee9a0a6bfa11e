/*
 * Keeps the registered wind records moving: each frame the player-loop hook passes the frame time
 * to Update, which sums the directional zones once, adds for each changed plant the spherical
 * zones that reach it, and steps the changed records. The lists hold plain pointers to states the
 * callers own, and a state stands in at most one list. The two property sheets are built with the
 * manager and stay fixed, so their hashes are computed once.
 */
#include "Runtime/Particles/WindZone/VegetationWindManager.h"

#include <cmath>

#include "Runtime/Core/Callbacks/ActiveWindZoneList.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Particles/WindZone/VegetationWindState.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Registered at static initialisation, in the order of the wind record's
// outputs, then the animation vector and the switch.
FastPropertyName s_WindVectorNames[kVegetationWindVectorNameCount] = {
    FastPropertyName("_WindVector"),         FastPropertyName("_WindGlobal"),
    FastPropertyName("_WindBranch"),         FastPropertyName("_WindBranchTwitch"),
    FastPropertyName("_WindBranchWhip"),     FastPropertyName("_WindBranchAnchor"),
    FastPropertyName("_WindBranchAdherences"), FastPropertyName("_WindTurbulences"),
    FastPropertyName("_WindLeaf1Ripple"),    FastPropertyName("_WindLeaf1Tumble"),
    FastPropertyName("_WindLeaf1Twitch"),    FastPropertyName("_WindLeaf2Ripple"),
    FastPropertyName("_WindLeaf2Tumble"),    FastPropertyName("_WindLeaf2Twitch"),
    FastPropertyName("_WindFrondRipple"),    FastPropertyName("_WindAnimation"),
};
FastPropertyName s_WindEnabledName("_WindEnabled");

// The reduced layout's vectors: wind vector, global wind, branch adherences.
const int kReducedVectors[kVegetationWindReducedSheetVectors] = {0, 1, 6};

VegetationWindManager* s_WindManager = nullptr;

// vectors holds indices into s_WindVectorNames. The reserve has one more entry for the switch: 3 +
// 1 in the reduced layout, 15 + 1 in the full one.
void BuildSheet(ShaderPropertySheet& sheet, const int* vectors, int count)
{
    sheet.Clear(false);
    sheet.Reserve(static_cast<size_t>(count) + 1);
    sheet.SetFloat(s_WindEnabledName, 0.0f);
    for (int i = 0; i < count; ++i)
        sheet.SetVector(s_WindVectorNames[vectors[i]], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}
}  // namespace

// An index outside 0 to 15 falls back to entry 0, so -1 and 16 both give "_WindVector".
const FastPropertyName& GetVegetationWindVectorName(int index)
{
    return s_WindVectorNames[index >= 0 && index < kVegetationWindVectorNameCount ? index : 0];
}

const FastPropertyName& GetVegetationWindEnabledName()
{
    return s_WindEnabledName;
}

// m_GlobalWindTime starts at 0, a time the first frame can have, so m_GlobalWindValid must start
// false for that frame to be summed.
VegetationWindManager::VegetationWindManager()
    : m_Instances(kMemParticles),
      m_Plants(kMemParticles),
      m_FullSheet(QUARN_NEW(ShaderPropertySheet, kMemParticles)(kMemParticles)),
      m_ReducedSheet(QUARN_NEW(ShaderPropertySheet, kMemParticles)(kMemParticles)),
      m_GlobalWind(0.0f, 0.0f, 0.0f),
      m_GlobalWindTime(0.0),
      m_GlobalWindValid(false),
      m_LastTime(-1.0)
{
    // Takes indices 0 to 14; entry 15, "_WindAnimation", has a name but is in neither sheet.
    int full[kVegetationWindFullSheetVectors];
    for (int i = 0; i < kVegetationWindFullSheetVectors; ++i)
        full[i] = i;
    BuildSheet(*m_FullSheet, full, kVegetationWindFullSheetVectors);
    BuildSheet(*m_ReducedSheet, kReducedVectors, kVegetationWindReducedSheetVectors);
    m_FullSheetHash = m_FullSheet->ComputeHash();
    m_ReducedSheetHash = m_ReducedSheet->ComputeHash();
}

VegetationWindManager::~VegetationWindManager()
{
    m_FullSheet->Release(kMemParticles);
    m_ReducedSheet->Release(kMemParticles);
}

// Unregistering first keeps a state from being stepped twice a frame, and lets a second call
// change the flag or turn a plant into an instance. Update does not read an instance's box.
void VegetationWindManager::RegisterInstance(VegetationWindState* state, bool changed)
{
    Unregister(state);
    m_Instances.push_back(Record{state, AABB(), changed});
}

// The bounds are copied, so a plant that moves must be registered again to be tested at its new
// place.
void VegetationWindManager::RegisterPlant(VegetationWindState* state, const AABB& bounds, bool changed)
{
    Unregister(state);
    m_Plants.push_back(Record{state, bounds, changed});
}

void VegetationWindManager::Unregister(VegetationWindState* state)
{
    for (dynamic_array<Record>* list : {&m_Instances, &m_Plants})
    {
        for (size_t i = 0; i < list->size();)
        {
            // After an erase i stays, because the next record has moved into its place.
            if ((*list)[i].state == state)
                list->erase(list->begin() + i);
            else
                ++i;
        }
    }
}

// The cache holds for an exactly equal t, so a zone changed after the sum counts from the next
// different time. Without a zone list the sum is zero, and that is cached too.
Vector3f VegetationWindManager::GetGlobalWind(double t)
{
    if (m_GlobalWindValid && m_GlobalWindTime == t)
        return m_GlobalWind;
    Vector3f sum(0.0f, 0.0f, 0.0f);
    if (ActiveWindZoneList* list = GetActiveWindZoneList())
    {
        for (WindZoneListNode* node = list->First(); node != list->End(); node = node->next)
        {
            const WindZone* zone = static_cast<const WindZone*>(node->owner);
            if (zone == nullptr || zone->IsSpherical())
                continue;
            Vector3f direction;
            float strength = 0.0f;
            if (zone->ComputeWindAt(AABB(), direction, strength))
                sum += direction * strength;
        }
    }
    m_GlobalWind = sum;
    m_GlobalWindTime = t;
    m_GlobalWindValid = true;
    return sum;
}

// The target is set before the advance: SetTarget starts its easing windows at the state's
// previous time, and Advance then reads them at t. A wind of (0.3, 0, 0.4) becomes direction (0.6,
// 0, 0.8) with strength 0.5.
void VegetationWindManager::Step(Record& record, const Vector3f& wind, double t)
{
    VegetationWindState& state = *record.state;
    const float strength = Magnitude(wind);
    // A calm keeps the previous direction.
    const Vector3f direction = strength > 1e-6f ? wind / strength : state.targetDirection;
    // In a calm this passes the target direction the state already has, so no new direction window
    // opens and only the strength eases.
    state.SetTarget(Vector4f(direction.x, direction.y, direction.z, strength));
    state.Advance(true, t);
}

void VegetationWindManager::Update(double t)
{
    const Vector3f global = GetGlobalWind(t);
    for (Record& record : m_Instances)
    {
        // Keeping the time current on an unmarked record means that, once it is marked, its first
        // step does not span the whole pause.
        if (record.changed)
            Step(record, global, t);
        else
            record.state->SetLastTime(t);
    }
    for (Record& record : m_Plants)
    {
        if (!record.changed)
        {
            record.state->SetLastTime(t);
            continue;
        }
        Vector3f wind = global;
        if (ActiveWindZoneList* list = GetActiveWindZoneList())
        {
            for (WindZoneListNode* node = list->First(); node != list->End(); node = node->next)
            {
                const WindZone* zone = static_cast<const WindZone*>(node->owner);
                Vector3f direction;
                float strength = 0.0f;
                // Directional zones are already in global; taking them here would count them
                // twice.
                if (zone != nullptr && zone->IsSpherical() && zone->ComputeWindAt(record.bounds, direction, strength))
                    wind += direction * strength;
            }
        }
        Step(record, wind, t);
    }
    m_LastTime = t;
}

VegetationWindManager* GetVegetationWindManagerPtr()
{
    return s_WindManager;
}

// A second call keeps the manager and its records and only sets the hook again.
void VegetationWind::Startup()
{
    if (s_WindManager == nullptr)
        s_WindManager = QUARN_NEW(VegetationWindManager, kMemParticles)();
    GetPlayerLoopHookTable().SetHook(kHookWindZonesUpdate, &VegetationWind::UpdateHook);
}

void VegetationWind::Shutdown()
{
    if (s_WindManager != nullptr)
    {
        QUARN_DELETE(s_WindManager, kMemParticles);
        s_WindManager = nullptr;
    }
}

void VegetationWind::UpdateHook()
{
    if (s_WindManager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    // The frame time as scripts read it: single precision, widened.
    const double t = time != nullptr ? static_cast<double>(static_cast<float>(time->GetCurTime())) : 0.0;
    // Frames whose times round to the same float share one t: the cached wind is reused and the
    // changed records advance by a step of 0.
    s_WindManager->Update(t);
}
