// What the graphics ask of the layout rebuild: that the layout a rect
// transform belongs to be rebuilt in the next frame's layout passes (the
// layout system's MarkLayoutForRebuild). The layout system installs its
// function when it registers with the UI assembly; while none is installed
// the request does nothing, as there is no layout to rebuild. Main thread.
#pragma once

namespace QuarnEngine
{
struct RectTransform;
}

namespace QuarnEngine::UI
{
typedef void (*LayoutRebuildFunction)(RectTransform* rect);

// The previous function is returned.
LayoutRebuildFunction SetLayoutRebuildFunction(LayoutRebuildFunction function);
LayoutRebuildFunction GetLayoutRebuildFunction();

// The installed function with the rect transform.
void RequestLayoutRebuild(RectTransform* rect);
}  // namespace QuarnEngine::UI
