#pragma once

// Culling groups: sets of bounding spheres whose visibility to one camera
// and distance band from a reference point are computed during that
// camera's culling; changes since the last report are handed to the
// group's managed object as CullingGroupEventRecord arrays.
//
// A state byte holds the visibility in bit 7 and the band index in bits
// 0-6. Bands: value = squared distance from the sphere centre to the
// reference point minus the squared radius; the band index is the number of
// thresholds the value exceeds (a value equal to a threshold stays in the
// lower band). Without "keep visible beyond the last band", a sphere past
// the last threshold is reported invisible.
//
// Per camera (CullCullingGroups, from CameraCulling::CullForRendering after
// its renderer culling): every registered group is computed in jobs of at
// least 256 spheres (one range never spans two groups); a group whose
// target camera is another camera only gets its visible bits cleared (with
// bands, its bands are still computed). Once the jobs are done, each group
// of this camera, in registry order, gets two hand-overs: first the spheres
// that became visible or changed while visible, then every other change
// (both also when empty), ascending sphere index. A hand-over that fails in
// managed code is the scripting layer's to report; later groups still get
// theirs.
//
// Registry: one global array, removal moves the last group into the freed
// slot. Groups are made and destroyed on the main thread; a destruction
// asked for on another thread (the managed finaliser) is queued with
// PostCullingGroupDestruction and done by DestroyPendingCullingGroups, which
// the culling runs first and the player runs between frames. Nothing
// scripted creates a group in this system: engine code and tests do.

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class CullingGroupRegistry;
struct CullingParameters;

enum : uint8_t
{
    kCullingGroupVisibleBit = 0x80,
    kCullingGroupBandMask = 0x7F,
};

enum { kMinSpheresPerCullingGroupJob = 256 };

// What managed code reads per change (8 bytes).
struct CullingGroupEventRecord
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEventRecord) == 8, "records are 8 bytes apart");

struct BoundingSphere
{
    Vector3f center;
    float radius;
};

class CullingGroup
{
public:
    // A registered group with no spheres, the target camera none, no bands,
    // keep-visible on. managedHandle and secondHandle are the scripting
    // layer's (0 for none); they are released through the scripting
    // services when the group is destroyed.
    CullingGroup(uint32_t managedHandle = 0, uint32_t secondHandle = 0);
    // Unregisters, releases both handles, frees the arrays.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres are copied; states and previous states start at 0.
    void SetSpheres(const BoundingSphere* spheres, int32_t count);
    // Ascending thresholds (distances, compared squared); count 0 removes
    // the bands.
    void SetBandDistances(const float* distances, int32_t count);
    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // Its world position is the distance origin while it resolves.
    void SetReferenceTransform(InstanceID transform) { m_ReferenceTransform = transform; }
    void SetKeepVisibleBeyondLastBand(bool keep) { m_KeepVisibleBeyondLastBand = keep; }

    InstanceID GetTargetCamera() const { return m_TargetCamera; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    const uint8_t* GetStates() const { return m_States; }
    const uint8_t* GetPreviousStates() const { return m_PreviousStates; }
    uint32_t GetManagedHandle() const { return m_ManagedHandle; }
    int32_t GetBandCount() const { return m_BandCount; }

private:
    friend class CullingGroupRegistry;
    friend void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& parameters,
                                  InstanceID camera, unsigned workerCount);

    uint32_t m_ManagedHandle;
    int32_t m_RegistryIndex;
    InstanceID m_TargetCamera;
    BoundingSphere* m_Spheres;
    int32_t m_SphereCount;
    uint8_t* m_States;
    uint8_t* m_PreviousStates;
    Vector3f m_ReferencePoint;
    InstanceID m_ReferenceTransform;
    // One entry per threshold: the squared distance in every lane.
    Vector4f* m_BandThresholds;
    int32_t m_BandCount;
    bool m_KeepVisibleBeyondLastBand;
    uint32_t m_SecondHandle;
};

class CullingGroupRegistry
{
public:
    CullingGroupRegistry();
    ~CullingGroupRegistry();

    void Add(CullingGroup& group);
    // Moves the last group into the hole; the group's index becomes -1.
    void Remove(CullingGroup& group);
    size_t size() const { return m_Groups.size(); }
    CullingGroup* operator[](size_t index) const { return m_Groups[index]; }

private:
    dynamic_array<CullingGroup*> m_Groups;
};

// Made by InitializeCullingGroups (engine start-up), destroyed by
// CleanupCullingGroups, which also destroys the groups still registered.
// Null outside that span.
CullingGroupRegistry* GetCullingGroupRegistry();
void InitializeCullingGroups();
void CleanupCullingGroups();

// What culling groups need of the scripting layer, installed by it at
// start-up. Without it no event is handed over and handles are not
// released.
class CullingGroupScriptingServices
{
public:
    virtual ~CullingGroupScriptingServices() {}
    // CullingGroup.SendEvents(managed object, records, count); a managed
    // exception is caught and logged by the scripting layer.
    virtual void SendEvents(uint32_t managedHandle, const CullingGroupEventRecord* records, int32_t count) = 0;
    virtual void ReleaseHandle(uint32_t handle) = 0;
};
CullingGroupScriptingServices* SetCullingGroupScriptingServices(CullingGroupScriptingServices* services);
CullingGroupScriptingServices* GetCullingGroupScriptingServices();

// The per-camera step; workerCount sizes the job split (the global queue's
// by default). No registry or no groups: nothing happens.
void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& parameters, InstanceID camera);
void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& parameters, InstanceID camera,
                       unsigned workerCount);
// The number of jobs a total of that many spheres is computed in.
int GetCullingGroupJobCount(int64_t totalSpheres, unsigned workerCount);

// Any thread: queues the group's destruction for the main thread.
void PostCullingGroupDestruction(CullingGroup* group);
// Main thread: destroys the queued groups.
void DestroyPendingCullingGroups();
