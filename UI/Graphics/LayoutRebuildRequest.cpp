/*
 * Keeps one function pointer for the whole program and forwards each request through it;
 * installing another hands back the old one, so a caller can restore it later.
 */
#include "UI/Graphics/LayoutRebuildRequest.h"

namespace QuarnEngine::UI
{
namespace
{
LayoutRebuildFunction s_LayoutRebuild = nullptr;
}

LayoutRebuildFunction SetLayoutRebuildFunction(LayoutRebuildFunction function)
{
    LayoutRebuildFunction previous = s_LayoutRebuild;
    s_LayoutRebuild = function;
    return previous;
}

LayoutRebuildFunction GetLayoutRebuildFunction()
{
    return s_LayoutRebuild;
}

void RequestLayoutRebuild(RectTransform* rect)
{
    if (s_LayoutRebuild != nullptr)
        s_LayoutRebuild(rect);
}
}  // namespace QuarnEngine::UI
