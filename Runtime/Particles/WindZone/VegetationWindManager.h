#pragma once

// The vegetation wind manager: once per frame (player-loop slot 21, before
// the update scripts) it sums the directional wind zones into one global
// wind and hands it to the wind records that vegetation registers with it.
// It also holds the two layouts of the vegetation wind shader properties, as
// property sheets with all values 0 and their hashes: the full one
// ("_WindEnabled" and the fifteen wind vectors) and the reduced one
// ("_WindEnabled", the wind vector, the global wind and the branch
// adherences).
//
// Wind instances get the global wind; plant records get the global wind plus
// the spherical zones that reach their bounds. Nothing in the player
// registers records yet, so each frame only refreshes the global wind.
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

class ShaderPropertySheet;
struct FastPropertyName;
struct VegetationWindState;

enum
{
    kVegetationWindVectorNameCount = 16,
    kVegetationWindFullSheetVectors = 15,
    kVegetationWindReducedSheetVectors = 3,
};

class VegetationWindManager
{
public:
    VegetationWindManager();
    ~VegetationWindManager();
    VegetationWindManager(const VegetationWindManager&) = delete;
    VegetationWindManager& operator=(const VegetationWindManager&) = delete;

    // A record marked as changed is stepped every update; an unmarked one
    // only records the time. The caller keeps the record alive until it
    // unregisters it.
    void RegisterInstance(VegetationWindState* state, bool changed);
    void RegisterPlant(VegetationWindState* state, const AABB& bounds, bool changed);
    void Unregister(VegetationWindState* state);
    size_t GetRecordCount() const { return m_Instances.size() + m_Plants.size(); }

    // One frame at time t (seconds).
    void Update(double t);
    // The sum of direction * strength over the directional zones, recomputed
    // only when t differs from the time of the last computation.
    Vector3f GetGlobalWind(double t);
    double GetLastTime() const { return m_LastTime; }

    const ShaderPropertySheet& GetFullSheet() const { return *m_FullSheet; }
    const ShaderPropertySheet& GetReducedSheet() const { return *m_ReducedSheet; }
    uint32_t GetFullSheetHash() const { return m_FullSheetHash; }
    uint32_t GetReducedSheetHash() const { return m_ReducedSheetHash; }

private:
    struct Record
    {
        VegetationWindState* state;
        AABB bounds;
        bool changed;
    };
    static void Step(Record& record, const Vector3f& wind, double t);

    dynamic_array<Record> m_Instances;
    dynamic_array<Record> m_Plants;
    ShaderPropertySheet* m_FullSheet;
    ShaderPropertySheet* m_ReducedSheet;
    uint32_t m_FullSheetHash;
    uint32_t m_ReducedSheetHash;
    Vector3f m_GlobalWind;
    double m_GlobalWindTime;
    bool m_GlobalWindValid;
    double m_LastTime;
};

// The shader property names of the vegetation wind: the sixteen vectors
// (wind vector, global, branch, branch twitch, branch whip, branch anchor,
// branch adherences, turbulences, leaf 1 ripple, tumble, twitch, leaf 2
// ripple, tumble, twitch, frond ripple, animation) and "_WindEnabled".
const FastPropertyName& GetVegetationWindVectorName(int index);
const FastPropertyName& GetVegetationWindEnabledName();

// The one manager: null outside the start-up and shut-down.
VegetationWindManager* GetVegetationWindManagerPtr();

namespace VegetationWind
{
// Creates the manager and fills player-loop slot 21 with UpdateHook.
void Startup();
// Frees the manager (the slot stays filled, as the player leaves its slots;
// the hook does nothing without a manager).
void Shutdown();
// Slot 21: the manager's update at the time manager's current time.
void UpdateHook();
}  // namespace VegetationWind
