#pragma once

// Debug overlays of the real-time GI runtime: one GI texture shown in a
// corner of the screen with a frame, the selected renderer's real-time
// lightmap charts outlined over it, and the renderer's bounds drawn in the
// scene; and GIDebugDisplay, which shows the debug texture of a selected
// renderer's system after each camera (the player makes one at start-up and
// runs it after every camera; nothing in the engine selects a renderer, the
// player's "-gi-debug" option does). The three debug materials ("Hidden/GIDebug/TextureUV",
// "Unlit/Color", "Hidden/GIDebug/UV1sAsPositions") are made on first use
// from the script mapper's shaders; a missing shader skips its drawing.
// Main thread.

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct AABB;
class Material;
class Texture;
class Texture2D;
namespace Quarn
{
class Renderer;
}

// The outline and box colour, and the frame's (white for a positive scale,
// orange otherwise).
const ColorRGBAf kGIDebugOutlineColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
ColorRGBAf GetGIDebugFrameColor(float scale);

// The texture view's values for a texture kind.
struct GITextureViewValues
{
    float staticUV1 = 0.0f;
    Vector4f decodeHDR{-1.0f, 1.0f, 0.0f, 0.0f};
    float convertToLinearSpace = 0.0f;
};
GITextureViewValues GetGITextureViewValues(int kind, bool gammaSpace);

// The shown size of a texture of width x height on the screen at the scale:
// fitted into (screen - 10) x scale keeping its aspect; its own size for a
// scale of 0 or less.
void GetGIOverlaySize(int width, int height, int screenWidth, int screenHeight, float scale, int& shownWidth,
                      int& shownHeight);

// What an overlay drew.
struct GIOverlayResult
{
    bool frame = false;
    bool texture = false;
    bool charts = false;
    int shownWidth = 0;
    int shownHeight = 0;
};

// The texture in the lower-left corner (frame at (4, 4), texture at (5, 5)),
// then, for a positive scale and a mesh renderer, its charts of the UV set
// (0 static, 1 real-time; -1 none). The screen size is the screen manager's
// when not given.
GIOverlayResult DrawGITextureOverlay(Texture* texture, int uvSet, Quarn::Renderer* renderer, int kind, float scale,
                                     int screenWidth, int screenHeight);
GIOverlayResult DrawGITextureOverlay(Texture* texture, int uvSet, Quarn::Renderer* renderer, int kind, float scale);
// The renderer's meshes in wireframe with the chart material; false when
// nothing was drawn.
bool DrawRendererCharts(int uvSet, Quarn::Renderer& renderer);
// The box, 1 % larger, as twelve lines in the outline colour.
bool DrawRendererBoundsBox(const AABB& bounds);

// The debug materials once made (0 texture view, 1 flat colour, 2 chart
// outline); null before their first use or without their shader.
Material* GetGIDebugMaterial(int which);

// The debug display: a selected renderer's system's debug texture of a kind.
class GIDebugDisplay
{
public:
    GIDebugDisplay() {}
    ~GIDebugDisplay();
    GIDebugDisplay(const GIDebugDisplay&) = delete;
    GIDebugDisplay& operator=(const GIDebugDisplay&) = delete;

    // After a camera rendered: while cycling (and not paused) moves the
    // selection on by one when the monotonic clock has passed the next
    // switch time (then the interval later); rebuilds the debug texture when
    // its key changed, draws the renderer's bounds and the overlay. Nothing
    // without the GI runtime or without a selected renderer that resolves.
    void OnCameraFinished();
    // The same at the given monotonic time in seconds.
    void OnCameraFinishedAt(double now);
    // Moves the selection through the scene mapping's renderers by `step`.
    void Advance(int step);
    void SetCycling(bool on) { m_Cycling = on; }
    void SetPaused(bool on) { m_Paused = on; }
    void SetCycleInterval(float seconds) { m_CycleInterval = seconds; }
    bool GetCycling() const { return m_Cycling; }
    bool GetPaused() const { return m_Paused; }
    float GetCycleInterval() const { return m_CycleInterval; }
    double GetNextSwitchTime() const { return m_NextSwitchTime; }

    InstanceID GetSelectedRenderer() const { return m_SelectedRenderer; }
    const Hash128& GetSelectedSystem() const { return m_SelectedSystem; }
    int GetTextureKind() const { return m_TextureKind; }
    void SetTextureKind(int kind) { m_TextureKind = kind; }
    Texture2D* GetDebugTexture() const { return m_DebugTexture; }
    int GetCurrentIndex() const { return m_CurrentIndex; }

private:
    InstanceID m_SelectedRenderer = kInstanceIDNone;
    int m_TextureKind = 3;
    Hash128 m_SelectedSystem;
    Hash128 m_CachedKey;
    Texture2D* m_DebugTexture = nullptr;
    InstanceID m_DebugTextureID = kInstanceIDNone;
    int m_DisplayFilterMode = 0;
    bool m_Cycling = false;
    bool m_Paused = false;
    int m_CurrentIndex = 0;
    float m_CycleInterval = 2.0f;
    double m_NextSwitchTime = 0.0;
};

// The one display of the process (memory label GI): made by the player's
// start-up and freed by its clean-up. Creating it again keeps the first.
void CreateGIDebugDisplay();
void DestroyGIDebugDisplay();
bool HasGIDebugDisplay();
GIDebugDisplay* GetGIDebugDisplay();
