#include "Runtime/Network/CloudServices/CloudServiceHandler.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

const char* GetCloudServiceName(int32_t type)
{
    static const char* const kNames[kCloudServiceTypeCount] = {"UnknownType", "Analytics", "EditorAnalytics"};
    return type >= 0 && type < kCloudServiceTypeCount ? kNames[type] : "";
}

CloudServiceHandler::CloudServiceHandler(CloudWebServicesManager* manager) : m_Manager(manager) {}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
    if (m_Manager != nullptr)
        m_Manager->Unregister(m_Type, this);
}

void CloudServiceHandler::SetServiceType(int32_t type)
{
    m_Type = type;
    m_ServiceName = GetCloudServiceName(type);
}

void CloudServiceHandler::PrepareFolders()
{
    std::string base = GetPersistentDataPath();
    if (base.empty())
        base = GetTemporaryCachePath();
    m_ServiceFolder = FormatString("%s%c%s%c%s%c%s", base.c_str(), '/', "Quarn", '/', m_ProjectId.c_str(), '/',
                                   m_ServiceName.c_str());
    m_ArchiveFolder = JoinPath(m_ServiceFolder, "ArchivedEvents");
    // A folder that cannot be made shows later as writes that fail.
    if (!ExistsAtPath(m_ArchiveFolder.c_str()))
        CreateDirectoryRecursive(m_ArchiveFolder);
}

bool CloudServiceHandler::Initialize(const std::string& projectId)
{
    if (IsInitialized())
        return false;
    m_ProjectId = projectId;
    PrepareFolders();
    m_Scheduler.Start();
    m_Buffer = static_cast<char*>(MallocLabeled(kReadBufferSize, 16, kMemCloudService, kAllocateOptionNone,
                                                __FILE__, __LINE__));
    m_Events.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_Buffer, kReadBufferSize, &m_Scheduler);
    m_Events.SetListener(&m_Dispatcher);
    if (m_Manager != nullptr)
        m_Manager->AddToUpdateList(this);
    m_Initialized.store(1, std::memory_order_release);
    return true;
}

bool CloudServiceHandler::UpdateConfig(const CloudServiceConfig& config, const WWWRestHeaderMap& headers)
{
    m_Config = config;
    WWWRestHeaderMap all = headers;
    all["Accept"] = "*/*";
    all["Content-Type"] = "application/json";
    m_Client.ReplaceRequestHeaders(all);
    // A running dispatcher keeps the configuration it was started with.
    if (m_Dispatcher.GetState() == DataDispatcher::kRunning && !m_DispatcherConfigs.empty())
        return true;
    m_DispatcherConfigs.push_back(std::make_unique<const CloudServiceConfig>(config));
    return m_Dispatcher.Configure(m_DispatcherConfigs.back().get());
}

bool CloudServiceHandler::StartEventSession(const std::string& sessionHeader, int32_t maxEventsPerContainer,
                                            int32_t flushTimeout)
{
    return m_Events.Start(sessionHeader, maxEventsPerContainer, flushTimeout);
}

bool CloudServiceHandler::FlushEvents()
{
    m_Dispatcher.ScheduleProcessArchive();
    return m_Events.Flush();
}

bool CloudServiceHandler::DownloadFile(const std::string& fileName, const std::string& url,
                                       const WWWRestHeaderMap& headers)
{
    if (!IsInitialized())
        return false;
    CloudFileDownloader* downloader = QUARN_NEW(CloudFileDownloader, kMemCloudService)();
    downloader->GetClient().SetUrl(url);
    if (!downloader->SetFilePath(JoinPath(m_ServiceFolder, fileName)))
    {
        QUARN_DELETE(downloader, kMemCloudService);
        return false;
    }
    downloader->SetFileName(fileName);
    downloader->GetClient().ReplaceRequestHeaders(headers);
    m_Downloads.push_back(downloader);
    if (m_Downloads.size() == 1)
        downloader->GetClient().Start();
    return true;
}

void CloudServiceHandler::UpdateDownloads()
{
    if (m_Downloads.empty())
        return;
    CloudFileDownloader* first = m_Downloads.front();
    first->GetClient().Poll();
    if (!first->IsDone())
        return;
    first->CheckEntityTag();
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(first->GetFileName(), first->GetEntityTag(), first->IsChanged(),
                                   first->GetClient().GetResponseCode());
    m_Downloads.erase(m_Downloads.begin());
    QUARN_DELETE(first, kMemCloudService);
    if (!m_Downloads.empty())
        m_Downloads.front()->GetClient().Start();
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const void* bytes, uint64_t length)
{
    if (!IsInitialized())
        return false;
    RestFileDownloader file;
    if (!file.SetFilePath(JoinPath(m_ServiceFolder, fileName)))
        return false;
    const bool written = file.Write(bytes, length) == length;
    if (written)
        file.OnSuccess();
    else
        file.OnFailure();
    return written;
}

bool CloudServiceHandler::ReadFile(const std::string& fileName, std::string& out)
{
    if (!IsInitialized())
        return false;
    const std::string path = JoinPath(m_ServiceFolder, fileName);
    FileAccessor file;
    if (!file.Open(path.c_str(), kReadPermission))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
    {
        file.Close();
        return false;
    }
    out.resize(static_cast<size_t>(size));
    uint64_t read = 0;
    const bool done = file.Read(size, &out[0], &read) && read == size;
    file.Close();
    return done;
}

bool CloudServiceHandler::ReadFileAsync(const std::string& fileName)
{
    if (!IsInitialized())
        return false;
    CloudServiceReadRequest* request = QUARN_NEW(CloudServiceReadRequest, kMemCloudService)();
    request->fileName = fileName;
    request->handler = this;
    if (!m_Scheduler.ScheduleJob(&RunRead, request))
    {
        ReleaseReadRequest(request);
        return false;
    }
    return true;
}

void CloudServiceHandler::ReleaseReadRequest(CloudServiceReadRequest* request)
{
    if (request->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        QUARN_DELETE(request, kMemCloudService);
}

void CloudServiceHandler::RunRead(void* argument)
{
    CloudServiceReadRequest* request = static_cast<CloudServiceReadRequest*>(argument);
    CloudServiceHandler* handler = request->handler;
    if (handler->IsInitialized())
    {
        std::string text;
        const bool read = handler->ReadFile(request->fileName, text);
        if (handler->m_Listener != nullptr)
            handler->m_Listener->OnReadFileDone(request, text, read);
    }
    ReleaseReadRequest(request);
}

bool CloudServiceHandler::Update()
{
    if (!IsInitialized() || m_Type == kCloudServiceEditorAnalytics)
        return true;
    UpdateDownloads();
    m_Events.CheckFlushTimer();
    m_Dispatcher.Update();
    return false;
}

bool CloudServiceHandler::Shutdown()
{
    if (!IsInitialized())
        return false;
    m_Initialized.store(0, std::memory_order_release);
    if (m_Manager != nullptr)
        m_Manager->RemoveFromUpdateList(this);
    m_Events.Shutdown();
    m_Dispatcher.Shutdown();
    // The jobs still queued run to the end first.
    m_Scheduler.Stop();
    FreeLabeled(m_Buffer, kMemCloudService);
    m_Buffer = nullptr;
    for (CloudFileDownloader* downloader : m_Downloads)
    {
        downloader->GetClient().Abort();
        QUARN_DELETE(downloader, kMemCloudService);
    }
    m_Downloads.clear();
    return true;
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    QUARN_DELETE(this, kMemCloudService);
}
