#pragma once

// UVModule (texture sheet animation): the particle texture is a grid of
// tilesX x tilesY frames; each particle gets a position in the sheet in
// [0, 1) from its age, a start frame and a number of cycles, over the whole
// sheet or within one row (fixed or random). The renderer turns the position
// into a frame, its texture rectangle and the blend to the next frame.

#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Changes of the particle's seed (modulo 2^32), one stream per use.
enum : uint32_t
{
    kUVStartFrameConstant = 1454627760u,    // added
    kUVFrameOverTimeConstant = 326370691u,  // added
    kUVRandomRowOffset = 1353703356u,       // subtracted
};

class UVModule : public ParticleSystemModule
{
public:
    enum AnimationType : int32_t
    {
        kWholeSheet = 0,
        kSingleRow = 1,
    };
    // Tile counts fit 14 bits of the renderer's packed sheet word.
    enum { kMaxTiles = 16383 };

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    bool randomRow;

    // Disabled; frame over time a 0..1 ramp times 0.9999, start frame 0,
    // one tile, whole sheet, one cycle, every channel, random row.
    UVModule();
    static const char* GetTypeString() { return "UVModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // sheetPosition[i] for every particle of the buffer.
    void Apply(const ParticleBuffer& buffer, float* sheetPosition);
    void ApplyGeneral(const ParticleBuffer& buffer, float* sheetPosition);

    // After every read, in order: animation type into [0, 1]; tiles below 2
    // become 1 (and above kMaxTiles kMaxTiles); cycles truncated, below 2
    // become 1; row index into [0, tilesY - 1]; the two scalars into
    // [0, 0.9999] with their polynomials rebuilt.
    void CheckConsistency();

    // The renderer's sheet word: tilesX in bits 0-13, tilesY in bits 14-27
    // and, when sheet positions are made, the low four bits of the channel
    // mask in bits 28-31.
    static uint32_t PackSheetFlags(int tilesX, int tilesY, int32_t uvChannelMask, bool hasSheetPositions);

    // "frameOverTime", "startFrame", "tilesX", "tilesY", "animationType",
    // "rowIndex", "cycles", "uvChannelMask", "randomRow", alignment.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
