#pragma once

// The engine's kind of GI kit system: a CPU system that knows the atlas
// textures it writes into. Each bound output holds a reference on the atlas
// record (two per system); the system gives both back when it dies, with
// atomic decrements, since the kit may destroy it on its worker.

#include <atomic>
#include <cstdint>

#include "Kits/GI/EnlightenUpdateManager.h"

// One real-time GI atlas: its three textures (irradiance, second output,
// directionality; instance IDs, 0 for none), their dirty flags (CPU pixels
// changed and must be uploaded) and how many (system, output) pairs write
// into it.
struct GIAtlasTextures
{
    int32_t textureIDs[3] = {0, 0, 0};
    uint8_t dirty[3] = {0, 0, 0};
    std::atomic<int32_t> userCount{1};

    // Destroys the three textures (IDs back to 0); refused with an error
    // while the record has users.
    bool Release();
};

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    ~AtlasedSystem() override;
    void Release() override;
    // Commits the first solution space's output; when there was any, the
    // atlas textures 0 and 1 become dirty.
    bool CommitOutput() override;

    GIAtlasTextures* GetAtlas() const { return m_Atlas; }
    void SetAtlas(GIAtlasTextures* atlas) { m_Atlas = atlas; }

private:
    friend class HLRTManager;
    AtlasedSystem() {}

    GIAtlasTextures* m_Atlas = nullptr;
};
