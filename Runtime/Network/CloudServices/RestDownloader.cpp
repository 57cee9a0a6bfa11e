#include "Runtime/Network/CloudServices/RestDownloader.h"

#include "Runtime/Files/FileOperations.h"
#include "Runtime/Network/CloudServices/CloudServicesFiles.h"

void RestDownloader::NotifyDone(bool failed)
{
    m_Done = true;
    m_Failed = failed;
    if (m_Listener != nullptr)
        m_Listener->OnRequestDone(this);
}

void RestDownloader::OnSuccess() { NotifyDone(false); }

void RestDownloader::OnFailure() { NotifyDone(true); }

RestFileDownloader::~RestFileDownloader()
{
    if (m_TargetSet)
        Finish(false);
}

void RestFileDownloader::Reset()
{
    RestDownloader::Reset();
    if (m_TargetSet)
        Finish(false);
    m_BytesWritten = 0;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    if (m_TargetSet)
        Finish(false);
    m_TargetSet = false;
    m_BytesWritten = 0;
    m_Path = path;

    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
    {
        // Every missing parent, outermost first.
        const std::string folder = path.substr(0, slash);
        for (size_t next = folder.find('/', 1); ; next = folder.find('/', next + 1))
        {
            const std::string part = folder.substr(0, next);
            if (!IsDirectoryCreated(part.c_str()) && !CreateDirectoryIfMissing(part.c_str()))
                return false;
            if (next == std::string::npos)
                break;
        }
    }
    FileEntry target(path.c_str());
    if (target.Exists() ? target.IsDirectory() : !target.CreateFile())
        return false;
    m_TargetSet = true;
    return true;
}

uint64_t RestFileDownloader::Write(const void* bytes, uint64_t length)
{
    if (m_OpenFailed || !m_TargetSet)
        return 0;
    if (!m_Opened)
    {
        const std::string partial = GetPartialPath();
        m_Entry.SetPath(partial.c_str());
        if (!m_Entry.Exists())
            m_Entry.CreateFile();
        m_Entry.SetFlags(kCloudServicesFileFlagsMask, kCloudServicesFileFlagsValue);
        m_Opened = m_File.Open(m_Entry, kWritePermission);
        if (!m_Opened)
        {
            m_OpenFailed = true;
            return 0;
        }
    }
    uint64_t written = 0;
    m_File.Write(length, bytes, &written);
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::Finish(bool keep)
{
    if (!m_Opened)
        return;
    const bool closed = m_File.Close();
    m_Opened = false;
    const std::string partial = GetPartialPath();
    if (keep && closed && m_BytesWritten > 0)
    {
        FileEntry source(partial.c_str());
        FileEntry target(m_Path.c_str());
        if (MoveFileOrDirectory(source, target, kMoveKeepBackup))
            return;
    }
    DeleteFileOrDirectory(partial.c_str(), false);
}

void RestFileDownloader::OnSuccess()
{
    if (m_TargetSet)
        Finish(true);
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (m_TargetSet)
        Finish(false);
    RestDownloader::OnFailure();
}
