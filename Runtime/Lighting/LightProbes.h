// LightProbes (class 258): the baked light probes of a scene: probe positions,
// one SphericalHarmonicsL2 and one occlusion record per probe, and a
// tetrahedralisation of the positions (inner cells and hull cells) through
// which lighting is interpolated at any point (LightProbeData::FindTetrahedron).
//
// The real-time GI runtime attaches its own coefficient array
// (SetRealtimeCoefficients) and looks up its probe sets by hash
// (RebuildProbeSetIndex, FindProbeSetOffset). Every transfer and every change
// of the real-time array ends by invoking the light-probes-changed list
// (GetLightProbesChangedCallbacks). An array read while it holds no storage
// takes the reading transfer's memory label (the asset's own). Main thread
// only.
//
// Stored data is untrusted: after every read the asset checks that its cells
// and arrays hold together (indices in range, a hull ray for every hull
// probe, baked arrays empty or as long as the positions); a failing asset is
// logged and emptied, so it has no probes.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

// One cell of the tetrahedralisation. Inner cell: four probe indices, the
// first three columns of `matrix` map the offset from vertex 3 to the first
// three weights. Hull cell: indices[3] negative (-1 cubic hull equation, any
// other negative value quadratic), the rows of `matrix` applied to (p, 1) give
// the equation's coefficients; neighbors[3] is the inner cell behind the face.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsHullCell() const { return indices[3] < 0; }
};

// One probe set of the real-time GI data: its hash and its slice of the
// probe arrays.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One pair of m_NonTetrahedralizedProbeSetIndexMap (stored and written back
// only).
struct ProbeSetHashIndexPair
{
    Hash128 first;
    int32_t second = 0;

    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The baked occlusion of one probe: the baked index of the light whose
// shadowing is stored and how much of it reaches the probe (1 unshadowed).
// Each value is stored as a "staticvector" of capacity 1: a stored count of
// 0 keeps the defaults (-2 and 1.0), a count above 1 keeps the first value.
struct LightProbeOcclusion
{
    int32_t m_BakedLightIndex[1] = {-2};
    float m_Occlusion[1] = {1.0f};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool operator==(const LightProbeOcclusion& other) const
    {
        return m_BakedLightIndex[0] == other.m_BakedLightIndex[0] && m_Occlusion[0] == other.m_Occlusion[0];
    }
};

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    // Indexed by probe index: the outward ray of a probe on the hull.
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    // Sorted by key when written by the baking tools; read in stored order.
    dynamic_array<ProbeSetHashIndexPair> m_NonTetrahedralizedProbeSetIndexMap{kMemGI};

    static const char* GetTypeString() { return "LightProbeData"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The walk from cell to cell. A start index outside the cells becomes 0
    // and is written back; with no cells nothing else happens. Stops when
    // all four weights are 0 or more, when it steps straight back to the
    // cell it came from, or after as many moves as there are cells; on
    // return `cellIndex` holds the cell the walk ended in. For a hull cell
    // the fourth weight is 0 and `t` is the hull parameter.
    void FindTetrahedron(const Vector3f& point, int32_t& cellIndex, Vector4f& weights, float& t) const;

    // The weights of one hull cell (P0..P2 its probes' positions). With the
    // point on the inner side of the face the weights are (0, 0, 0, -1) and
    // `t` the signed face distance; otherwise `t` solves the cell's hull
    // equation and the weights are the barycentric coordinates of the point
    // in the face pushed out along the hull rays by `t`.
    static void HullCellWeights(const Vector3f positions[3], const dynamic_array<Vector3f>& hullRays,
                                const Vector3f& point, const Tetrahedron& cell, Vector4f& weights, float& t);

    // Whether the stored arrays hold together; on failure `reason` says why.
    bool Validate(size_t bakedCoefficientCount, size_t bakedOcclusionCount, const char*& reason) const;
};

// The barycentric coordinates (w0, w1, w2 = 1 - w0 - w1) of the point's
// projection into the triangle's plane, computed in the coordinate plane
// that drops the axis of the triangle normal's largest absolute component
// (ties: x before y before z). A degenerate triangle gives (1, 0, 0).
void TriangleBarycentric(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& point,
                         float out[3]);

// One weighted blend result of the sampling routines.
struct LightProbeSample
{
    float weights[4] = {0, 0, 0, 0};
    float t = 0;
    int32_t tetrahedronIndex = -1;
};

class LightProbes : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(LightProbes, NamedObject, CLASS_LightProbes)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode);
    ~LightProbes() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}

    int32_t GetProbeCount() const { return static_cast<int32_t>(m_Data.m_Positions.size()); }

    // Rebuilds the probe-set hash index from m_ProbeSets (sorted by hash).
    void RebuildProbeSetIndex();
    // The m_Offset of a probe set with that hash; -1 when none (or the index
    // was never rebuilt).
    int32_t FindProbeSetOffset(const Hash128& hash) const;

    // Attaches the real-time array (never owned) when its length is the
    // probe count, or detaches with null; a wrong length is ignored. On
    // acceptance waits for the graphics device's asynchronous jobs, then
    // invokes the light-probes-changed list.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }

    static void RegisterClass();

private:
    struct HashIndexEntry
    {
        Hash128 key;
        ProbeSetIndex value;
    };

    // After a read: checks the data and empties the asset when the read or
    // the check failed.
    void ValidateAfterRead(bool readFailed);
    void InvokeChanged();

    LightProbeData m_Data;
    dynamic_array<HashIndexEntry> m_ProbeSetIndex{kMemDefault};
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{kMemDynamicArray};
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The light-probes-changed list of the engine event table: invoked after
// every transfer of a LightProbes asset, after its real-time coefficients
// were attached or detached, and by the real-time GI update.
GlobalCallbackList<>& GetLightProbesChangedCallbacks();
