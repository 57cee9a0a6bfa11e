/*
 * Keeps an atlas record's textures alive while systems still write into them: destroying a system
 * gives back its two counts, Release refuses until the count is zero, and a successful commit
 * flags the record's first two textures for upload.
 */
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"

bool GIAtlasTextures::Release()
{
    if (userCount.load(std::memory_order_acquire) != 0)
    {
        LogFormat(kLogModeError, 0, "Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : textureIDs)
    {
        // By now an ID may name no object, or one of another class that is left alone; the ID is
        // zeroed either way.
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object != nullptr && ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Texture2D))
            DeleteObject(object);
        id = 0;
    }
    return true;
}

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
