#pragma once

// How the rest of the engine talks to the real-time GI runtime (published
// through SetIEnlighten once the GI module is up). Main thread only.

#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/Color.h"

namespace Quarn
{
class Renderer;
}
using Quarn::Renderer;

class IEnlighten
{
public:
    // A renderer's animated emission colour (sRGB) for its system; false
    // when the renderer is not in the scene mapping, its data is missing or
    // the kit refuses.
    virtual bool SetEmissionColor(Renderer& renderer, const ColorRGBAf& color) = 0;
    // Asks for the albedo and emission of the renderer's system to be
    // rendered again; false when the renderer is not in the scene mapping.
    virtual bool UpdateMaterials(InstanceID renderer) = 0;
    // A scene was loaded: its GI data folder ("<dir>/GI/<scene name>") is
    // derived and the systems loaded from it.
    virtual void SceneGIChanged(SceneHandle scene) = 0;
    // Brings the kit in line with the scene mapping, loading what is missing
    // from the folder (empty after an unload).
    virtual void LoadSystems(const std::string& folder) = 0;
    // Every system's albedo and emission again.
    virtual void UpdateAllMaterials() = 0;

protected:
    ~IEnlighten() {}
};
