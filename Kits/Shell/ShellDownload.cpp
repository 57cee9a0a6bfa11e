/*
 * Runs each download as a heap record that the transport gets as udata and its callbacks fill in.
 * Start lists the record before sending the request, OnFinished hands the result to the done
 * function and then marks the record finished, and Reap unlists and frees records. The mutex
 * guards the list and the finished flags; it is not held while a done function runs or a request
 * is torn down.
 */
#include "Kits/Shell/ShellDownload.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Kits/Shell/ShellWWW.h"

namespace
{
struct Download
{
    ShellDownloadDone done;
    std::string error;
    std::string bytes;
    QuarnWWWConnectionDelegate* request = nullptr;
    bool finished = false;
};

std::mutex& DownloadsMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<Download*>& Downloads()
{
    static std::vector<Download*> downloads;
    return downloads;
}

void OnReceiveData(void* udata, const void* bytes, size_t length, uint64_t)
{
    static_cast<Download*>(udata)->bytes.append(static_cast<const char*>(bytes), length);
}

void OnError(void* udata, int64_t code, const char* text)
{
    Download* download = static_cast<Download*>(udata);
    // The first error wins. A code of 404 with the text "Not Found" gives "404 Not Found"; a null
    // text still leaves the code, so a failure never reads as an empty string.
    if (download->error.empty())
        download->error = std::to_string(code) + " " + (text != nullptr ? text : "");
}

void OnFinished(void* udata)
{
    Download* download = static_cast<Download*>(udata);
    ShellDownloadDone done;
    {
        // The function is moved out under the lock but called without it, so it may itself start a
        // download or ask for the count, which take this same mutex.
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        done = std::move(download->done);
    }
    if (done)
        done(download->error, download->bytes);
    // Only now may the main thread release the record.
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    download->finished = true;
}

// Releases the finished requests (main thread).
void Reap(bool all)
{
    // Each record with whether it had finished, read under the lock its
    // request's thread sets it under.
    std::vector<std::pair<Download*, bool>> ended;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        std::vector<Download*>& downloads = Downloads();
        // The index stays put after an erase, because the next record has moved into that slot.
        for (size_t i = 0; i < downloads.size();)
        {
            if (all || downloads[i]->finished)
            {
                ended.emplace_back(downloads[i], downloads[i]->finished);
                downloads.erase(downloads.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
    }
    for (const std::pair<Download*, bool>& entry : ended)
    {
        Download* download = entry.first;
        if (!entry.second)
            ShellWWWAbortRequest(download->request);
        ShellWWWDestroyRequest(download->request);
        delete download;
    }
}
}  // namespace

void ShellDownloadStart(const std::string& url, const std::string* body, ShellDownloadDone done)
{
    Reap(false);
    ShellWWWEngineCallbacks callbacks;
    callbacks.onReceiveData = &OnReceiveData;
    callbacks.onError = &OnError;
    callbacks.onFinished = &OnFinished;
    auto* download = new Download;
    download->done = std::move(done);
    ShellWWWHeaders headers;
    if (body != nullptr)
        headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    download->request = ShellWWWCreateRequestWithCallbacks(callbacks, download, body != nullptr ? "POST" : "GET",
                                                           body != nullptr ? &headers : nullptr, url.c_str());
    // This failure is reported on the caller's thread, before Start returns, and the record was
    // never listed.
    if (download->request == nullptr)
    {
        ShellDownloadDone failed = std::move(download->done);
        delete download;
        if (failed)
            failed("the request could not be made", std::string());
        return;
    }
    {
        // Listed before it is sent, so the count and a shutdown cover the request from its first
        // callback on.
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        Downloads().push_back(download);
    }
    ShellWWWSendRequest(download->request, body != nullptr ? body->data() : nullptr, body != nullptr ? body->size() : 0, false);
}

void ShellDownloadShutdown()
{
    Reap(true);
}

size_t ShellDownloadCount()
{
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    return Downloads().size();
}
