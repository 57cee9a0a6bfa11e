#include "Runtime/GI/Enlighten/AtlasedSystem.h"

AtlasedSystem::~AtlasedSystem()
{
    if (m_Atlas != nullptr)
    {
        m_Atlas->userCount.fetch_sub(1, std::memory_order_acq_rel);
        m_Atlas->userCount.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void AtlasedSystem::Release()
{
    this->~AtlasedSystem();
    Geo::AlignedFree(this, "AtlasedSystem");
}

bool AtlasedSystem::CommitOutput()
{
    Enlighten::RadSystemSolutionSpace* space = GetCurrentSolutionSpace();
    if (space == nullptr || !space->CommitOutput())
        return false;
    if (m_Atlas != nullptr)
    {
        m_Atlas->dirty[0] = 1;
        m_Atlas->dirty[1] = 1;
    }
    return true;
}
