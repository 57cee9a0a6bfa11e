// Delta-packing the state of 1,000 transforms of which 10 changed (each
// against its own last image, as a view's state update is packed) against
// packing all 1,000 plainly into the same streams.

#include <benchmark/benchmark.h>

#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/NetworkStatePacker.h"

namespace
{
const int kTransforms = 1000;
const int kChanged = 10;

// Ten floats go through the packer for one transform, so an unchanged one costs 10 bits in delta
// mode and any one costs 320 in plain mode.
struct TransformState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;

    // As the transform serialiser packs a transform.
    void Serialize(NetworkStatePacker& packer)
    {
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
    }
};

std::vector<TransformState> MakeTransforms()
{
    std::vector<TransformState> transforms(kTransforms);
    for (int i = 0; i < kTransforms; ++i)
    {
        transforms[i].position = Vector3f(static_cast<float>(i), 1.0f, -2.0f);
        transforms[i].rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        transforms[i].scale = Vector3f(1.0f, 1.0f, 1.0f);
    }
    return transforms;
}

void BM_StatePacker_Delta1000Transforms10Changed(benchmark::State& state)
{
    std::vector<TransformState> transforms = MakeTransforms();
    std::vector<dynamic_array<uint8_t>> images(kTransforms);
    std::vector<dynamic_array<uint8_t>> next(kTransforms);
    RakNet::BitStream stream;
    // This untimed pass only builds the base images; without it the first frame would send every
    // non-zero value instead of the changes.
    for (int i = 0; i < kTransforms; ++i)
    {
        stream.Reset();
        NetworkStatePacker packer(&stream, &images[i], nullptr, 0, false);
        transforms[i].Serialize(packer);
    }
    int frame = 0;
    size_t bits = 0;
    for (auto _ : state)
    {
        ++frame;
        // Frame 1 picks transforms 37, 137 and so on to 937: steps of 100 below 1,000 never meet,
        // so ten different ones move each frame. The added 0.5 is far above the max delta.
        for (int c = 0; c < kChanged; ++c)
            transforms[(frame * 37 + c * 100) % kTransforms].position.y += 0.5f;
        for (int i = 0; i < kTransforms; ++i)
        {
            stream.Reset();
            next[i].clear();
            NetworkStatePacker packer(&stream, &next[i], images[i].data(), static_cast<int>(images[i].size()), false);
            transforms[i].Serialize(packer);
            // A transform with one moved axis takes 9 + 33 = 42 bits, so a frame comes to 990 * 10
            // + 10 * 42 = 10,320.
            bits += stream.GetNumberOfBitsUsed();
            // The swap waits until the packer has read its last old value from the current image;
            // the new one is then the base for the next frame.
            images[i].swap(next[i]);
        }
    }
    state.counters["bits_per_frame"] = static_cast<double>(bits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StatePacker_Delta1000Transforms10Changed);

void BM_StatePacker_Plain1000Transforms(benchmark::State& state)
{
    std::vector<TransformState> transforms = MakeTransforms();
    RakNet::BitStream stream;
    int frame = 0;
    size_t bits = 0;
    for (auto _ : state)
    {
        ++frame;
        // The edits match the delta run but do not affect the size here: 1,000 transforms of 320
        // bits give 320,000 a frame.
        for (int c = 0; c < kChanged; ++c)
            transforms[(frame * 37 + c * 100) % kTransforms].position.y += 0.5f;
        for (int i = 0; i < kTransforms; ++i)
        {
            stream.Reset();
            NetworkStatePacker packer(&stream, false);
            transforms[i].Serialize(packer);
            bits += stream.GetNumberOfBitsUsed();
        }
    }
    state.counters["bits_per_frame"] = static_cast<double>(bits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StatePacker_Plain1000Transforms);
}  // namespace
