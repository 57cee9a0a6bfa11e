/*
 * Holds one process-wide pointer for each of four loading services. Each setter swaps its slot
 * through Exchange and returns the pointer it replaced, so a caller can put that one back later;
 * each getter reads the slot through Load and gives null until something is installed. Nothing
 * here deletes an installed object, so whoever installs one keeps ownership and must keep it alive
 * while it can still be read.
 */
#include "Runtime/Serialize/Loading/LoadingServices.h"

namespace
{
// Read by the loading thread without a lock; atomic so that an install seen
// late is still a whole pointer.
AsyncUploadService* s_AsyncUploadService = nullptr;
AsyncResourceUploader* s_AsyncResourceUploader = nullptr;
QualityLevelUploadSettings* s_QualityLevelUploadSettings = nullptr;
SubstanceSystem* s_SubstanceSystem = nullptr;

template<class T>
T* Exchange(T*& slot, T* value)
{
    // The release side publishes what the installer wrote to the object beforehand, and the
    // acquire in Load pairs with it on the reading thread.
    return __atomic_exchange_n(&slot, value, __ATOMIC_ACQ_REL);
}

template<class T>
T* Load(T* const& slot)
{
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}
}  // namespace

AsyncUploadService* SetAsyncUploadService(AsyncUploadService* service)
{
    return Exchange(s_AsyncUploadService, service);
}

AsyncUploadService* GetAsyncUploadService()
{
    return Load(s_AsyncUploadService);
}

AsyncResourceUploader* SetAsyncResourceUploader(AsyncResourceUploader* uploader)
{
    return Exchange(s_AsyncResourceUploader, uploader);
}

AsyncResourceUploader* GetAsyncResourceUploader()
{
    return Load(s_AsyncResourceUploader);
}

QualityLevelUploadSettings* SetQualityLevelUploadSettings(QualityLevelUploadSettings* settings)
{
    return Exchange(s_QualityLevelUploadSettings, settings);
}

QualityLevelUploadSettings* GetQualityLevelUploadSettings()
{
    return Load(s_QualityLevelUploadSettings);
}

SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system)
{
    return Exchange(s_SubstanceSystem, system);
}

SubstanceSystem* GetSubstanceSystem()
{
    return Load(s_SubstanceSystem);
}
