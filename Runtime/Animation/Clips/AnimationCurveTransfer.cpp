// The stored form of AnimationCurve and its keys, for every transfer function
// and the three key types (float, Vector3f, Quaternionf).
//
// Binary layout, little-endian, never padded: SInt32 key count, the keys
// (time, then the value, in-slope and out-slope components: 16, 40 or 52
// bytes each), SInt32 m_PreInfinity, m_PostInfinity, m_RotationOrder. The
// plain binary reader takes the keys in one block; the byte-swapped reader
// swaps every component on its own; the writer writes component by
// component.
//
// Key counts come from files: a count whose keys do not fit in the bytes left
// fails the read (the reader's corrupted-file message) before anything is
// allocated, and leaves the curve without keys and its modes unchanged. A key
// array without storage takes the transfer's memory label; a growing one
// grows to exactly the stored count.
#include "Runtime/Core/Math/AnimationCurve.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions.h"

static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "3-vector keys are ten packed floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "quaternion keys are thirteen packed floats");

namespace
{
// Vector3f and Quaternionf values of keys, typed as the file format names
// them; their nodes carry the flow-style meta flag.
constexpr TransferMetaFlags kCurveValueFlowFlag = 0x200000u;

struct CurveQuaternionValue
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        transfer.Transfer(value->w, "w");
    }
    Quaternionf* value;
};

template<class TransferFunction>
void TransferCurveValue(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
}

template<class TransferFunction>
void TransferCurveValue(TransferFunction& transfer, Vector3f& value, const char* name)
{
    // Vector3f marks its own node with the flow-style flag.
    transfer.Transfer(value, name);
}

template<class TransferFunction>
void TransferCurveValue(TransferFunction& transfer, Quaternionf& value, const char* name)
{
    CurveQuaternionValue field{&value};
    transfer.Transfer(field, name, kCurveValueFlowFlag);
}

template<class T>
KeyframeTpl<T> ZeroKey()
{
    KeyframeTpl<T> key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    return key;
}

// Sizes a key array for count stored keys: an array without storage takes
// label first; a larger count grows the storage to exactly count; a smaller
// one keeps it. New keys are zero. False (and no keys) when the memory
// cannot be had.
template<class T>
bool ResizeStoredKeys(dynamic_array<KeyframeTpl<T>>& keys, size_t count, MemoryLabel label)
{
    if (keys.data() == nullptr)
        keys.set_memory_label(label);
    if (count > keys.capacity())
    {
        keys.reserve(count);
        if (count > keys.capacity())
        {
            keys.clear();
            return false;
        }
    }
    keys.resize_initialized(count, ZeroKey<T>());
    return true;
}

// The key array as the tree-guided reader sees it: a container whose resize
// follows ResizeStoredKeys.
template<class T>
struct StoredKeyArray
{
    typedef KeyframeTpl<T> value_type;
    dynamic_array<value_type>& keys;
    MemoryLabel label;

    size_t size() const { return keys.size(); }
    value_type* data() { return keys.data(); }
    value_type* begin() { return keys.begin(); }
    value_type* end() { return keys.end(); }
    value_type& operator[](size_t i) { return keys[i]; }
};
}  // namespace

template<class T>
struct SerializeTraits<StoredKeyArray<T>> : SerializeTraitsContainer<StoredKeyArray<T>>
{
    static void Resize(StoredKeyArray<T>& array, size_t count) { ResizeStoredKeys(array.keys, count, array.label); }
};

template<class T>
template<class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    TransferCurveValue(transfer, value, "value");
    TransferCurveValue(transfer, inSlope, "inSlope");
    TransferCurveValue(transfer, outSlope, "outSlope");
}

namespace
{
// Count, then the keys in one block (BinaryReadTransfer) or component by
// component, each swapped (SwappedBinaryReadTransfer). False when the count
// does not fit the stream; the keys are then gone.
template<class T, class TransferFunction>
bool ReadStoredKeys(TransferFunction& transfer, dynamic_array<KeyframeTpl<T>>& keys)
{
    typedef KeyframeTpl<T> Key;
    CachedStreamReader& reader = transfer.GetCachedReader();
    int32_t count = 0;
    transfer.TransferBasicData(count);
    if (!reader.ValidateCount(count, sizeof(Key)) ||
        !ResizeStoredKeys(keys, static_cast<size_t>(count), transfer.GetMemoryLabel()))
    {
        keys.clear();
        return false;
    }
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        if (count > 0)
            reader.Read(keys.data(), static_cast<size_t>(count) * sizeof(Key));
    }
    else
    {
        constexpr size_t kFloatsPerKey = sizeof(Key) / sizeof(float);
        for (Key& key : keys)
        {
            float components[kFloatsPerKey];
            for (float& component : components)
                transfer.TransferBasicData(component);
            std::memcpy(static_cast<void*>(&key), components, sizeof(Key));
        }
    }
    return true;
}
}  // namespace

template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No references inside a curve.
        return;
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                       std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>)
    {
        const bool keysRead = ReadStoredKeys<T>(transfer, m_Curve);
        int32_t modes[3] = {m_PreInfinity, m_PostInfinity, m_RotationOrder};
        for (int32_t& mode : modes)
            transfer.TransferBasicData(mode);
        if (keysRead && !transfer.HasFailed())
        {
            m_PreInfinity = modes[0];
            m_PostInfinity = modes[1];
            m_RotationOrder = modes[2];
        }
        else
        {
            m_Curve.clear();
        }
    }
    else
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            StoredKeyArray<T> keys{m_Curve, transfer.GetMemoryLabel()};
            transfer.Transfer(keys, "m_Curve", kHideInEditorMask);
        }
        else
        {
            transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
        }
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kHideInEditorMask);
    }
    if constexpr (TransferFunction::IsReading())
        InvalidateCache();
}

#define QUARN_INSTANTIATE_CURVE_TRANSFER(VALUE)             \
    QUARN_INSTANTIATE_TEMPLATE_TRANSFER(KeyframeTpl<VALUE>) \
    QUARN_INSTANTIATE_TEMPLATE_TRANSFER(AnimationCurveTpl<VALUE>)

QUARN_INSTANTIATE_CURVE_TRANSFER(float)
QUARN_INSTANTIATE_CURVE_TRANSFER(Vector3f)
QUARN_INSTANTIATE_CURVE_TRANSFER(Quaternionf)
