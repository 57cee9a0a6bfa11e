#include "Runtime/Network/CloudServices/CloudEventData.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

CloudEventData* CloudEventData::Create(const std::string& text, uint32_t flags, const std::string& group)
{
    return QUARN_NEW_ALIGNED(CloudEventData, kMemCloudService, 16)(text, flags, group);
}

void CloudEventData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        QUARN_DELETE(this, kMemCloudService);
}
