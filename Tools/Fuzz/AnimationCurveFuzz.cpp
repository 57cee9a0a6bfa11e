// libFuzzer target for stored animation curves and clip curve records: the
// input is one record after an option byte whose two low bits pick the
// reader (plain, byte-swapped, or tree-guided in either byte order) and whose
// next three bits pick the record: a float, 3-vector or quaternion curve, a
// QuaternionCurve, Vector3Curve, FloatCurve, PPtrCurve or
// CompressedAnimationCurve. Whatever was read must leave a curve's caches
// invalid; it is written, read back with the plain reader, and must give the
// same bytes again. A compressed record is also unpacked, which must either
// refuse it or give as many keys as it stores times.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes one record of every kind for the little-endian readers there, then
// runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/ClipCurveRecords.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// The meshes' records through their SerializeTraits routines.
struct QuaternionCurveRecord
{
    QuaternionCurve record;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferQuaternionCurve(transfer, record);
    }
};

struct CompressedCurveRecord
{
    CompressedAnimationCurve record;
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCompressedAnimationCurve(transfer, record);
    }
};

template<class T>
void CheckCachesInvalid(AnimationCurveTpl<T>& curve)
{
    if (curve.GetCache().index != 0 || curve.GetCache().time != std::numeric_limits<float>::infinity() ||
        curve.GetClampCache().index != 0 || curve.GetClampCache().time != std::numeric_limits<float>::infinity())
        Fail("a read left a curve cache valid");
}

template<class T>
void CheckRead(AnimationCurveTpl<T>& curve)
{
    CheckCachesInvalid(curve);
}
void CheckRead(QuaternionCurveRecord& value)
{
    CheckCachesInvalid(value.record.curve);
}
void CheckRead(Vector3Curve& value)
{
    CheckCachesInvalid(value.curve);
}
void CheckRead(FloatCurve& value)
{
    CheckCachesInvalid(value.curve);
}
void CheckRead(PPtrCurve&) {}
void CheckRead(CompressedCurveRecord& value)
{
    QuaternionCurve unpacked;
    if (DecompressQuaternionCurve(value.record, unpacked) &&
        static_cast<uint32_t>(unpacked.curve.GetKeyCount()) != value.record.m_Times.m_NumItems)
        Fail("an unpacked rotation curve does not have a key per stored time");
}

template<class T>
void Exercise(const uint8_t* data, size_t size, Reader reader)
{
    static TypeTree* tree = NewStructTypeTree<T>();
    T value;
    ReadStruct(value, *tree, data, size, reader);
    CheckRead(value);
    const std::vector<uint8_t> written = WriteStruct(value);
    T again;
    ReadStruct(again, *tree, written.data(), written.size(), kReaderBinary);
    if (WriteStruct(again) != written)
        Fail("a written record reads back differently");
}

QuaternionCurve SampleRotationCurve()
{
    QuaternionCurve record;
    record.path = "Root/Arm";
    KeyframeTpl<Quaternionf> keys[3] = {{0.0f, Quaternionf(0, 0, 0, 1)},
                                        {0.5f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)},
                                        {1.0f, Quaternionf(0, 0.6f, 0, 0.8f)}};
    keys[1].outSlope = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
    record.curve.Assign(keys, keys + 3);
    return record;
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    auto seed = [&](int kind, const char* stem, const std::vector<uint8_t>& bytes) {
        written += WriteReaderSeeds(folder, stem, bytes, nullptr, static_cast<uint8_t>(kind << 2));
    };
    AnimationCurve floats;
    floats.AddKey(Keyframe(0.0f, 1.0f));
    floats.AddKey(Keyframe(1.0f, 2.0f));
    seed(0, "float-curve", WriteStruct(floats));
    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3)));
    seed(1, "vector-curve", WriteStruct(vectors));
    QuaternionCurveRecord rotation{SampleRotationCurve()};
    seed(2, "quaternion-curve", WriteStruct(rotation.record.curve));
    seed(3, "rotation-record", WriteStruct(rotation));
    Vector3Curve position;
    position.curve = vectors;
    position.path = "Hips";
    seed(4, "vector3-record", WriteStruct(position));
    FloatCurve property;
    property.curve = floats;
    property.attribute = "m_Color.a";
    property.classID = 212;
    seed(5, "float-record", WriteStruct(property));
    PPtrCurve sprites;
    PPtrKeyframe key;
    key.time = 0.25f;
    key.value.SetInstanceID(4);
    sprites.curve.push_back(key);
    sprites.attribute = "m_Sprite";
    seed(6, "pptr-record", WriteStruct(sprites));
    CompressedCurveRecord compressed;
    CompressQuaternionCurve(compressed.record, rotation.record);
    seed(7, "compressed-record", WriteStruct(compressed));
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (StartTarget(nullptr, &WriteSeeds), true);
    (void)started;
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    const uint8_t* record = data + 1;
    const size_t recordSize = size - 1;
    switch ((data[0] >> 2) & 7)
    {
        case 0: Exercise<AnimationCurve>(record, recordSize, reader); break;
        case 1: Exercise<AnimationCurveVec3>(record, recordSize, reader); break;
        case 2: Exercise<AnimationCurveQuat>(record, recordSize, reader); break;
        case 3: Exercise<QuaternionCurveRecord>(record, recordSize, reader); break;
        case 4: Exercise<Vector3Curve>(record, recordSize, reader); break;
        case 5: Exercise<FloatCurve>(record, recordSize, reader); break;
        case 6: Exercise<PPtrCurve>(record, recordSize, reader); break;
        default: Exercise<CompressedCurveRecord>(record, recordSize, reader); break;
    }
    return 0;
}
