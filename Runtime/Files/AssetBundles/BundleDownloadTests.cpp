// Compiled on its own: the loopback server's OpenSSL headers declare names
// ("UI") that the engine's headers of the other tests use too.
#include "Runtime/Files/AssetBundles/BundleDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"

namespace
{
const archivebuild::Layout kDownloadLz4{"lz4", true, false, kCompressionLz4, 1024};
}  // namespace

class Files_BundleDownload : public BundleCacheTest::Fixture
{
protected:
    void SetUp() override
    {
        BundleCacheTest::Fixture::SetUp();
        DestroyCachingManager();
        // One serialized-file node is all a streamed load checks before the
        // bundle's integration.
        const std::string path = Path("download.bundle");
        ASSERT_TRUE(archivebuild::WriteArchive(path, kDownloadLz4,
                                               {{"CAB-download", archivebuild::TextOfSize(40000, 7)}}));
        m_Bytes = FilesTest::ReadText(path);
        ASSERT_GT(m_Bytes.size(), 1000u);
    }

    void TearDown() override
    {
        DestroyCachingManager();
        CleanupStreamedBundles();
        EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
        BundleCacheTest::Fixture::TearDown();
    }

    std::string m_Bytes;
};

TEST_F(Files_BundleDownload, LoopbackDownloadsStreamIntoTheLoadFailOrCancelCleanly)
{
    // The bundle trickles out in 997-byte writes; "/stall" sends half and
    // waits for the client to go; "/huge" claims 4 GB and sends a kilobyte;
    // "/text" is no archive; "/missing" is a 404 whose body starts like an
    // archive.
    const std::string bytes = m_Bytes;
    std::atomic<int> stalled{0};
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        const std::string target = request.target.substr(0, request.target.find('?'));
        if (target == "/level.bundle" || target == "/stall")
        {
            const bool stall = target == "/stall";
            connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) +
                             "\r\nConnection: close\r\n\r\n");
            const size_t end = stall ? bytes.size() / 2 : bytes.size();
            for (size_t at = 0; at < end; at += 997)
            {
                if (!connection.Write(bytes.substr(at, std::min<size_t>(997, end - at))))
                    return;
            }
            if (stall)
            {
                stalled = 1;
                connection.WaitForClientToGo();
            }
        }
        else if (target == "/huge")
        {
            // A length of 4,000,000,000 and a kilobyte of body.
            connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\nConnection: close\r\n\r\n");
            connection.Write(bytes.substr(0, 1000));
        }
        else if (target == "/text")
            connection.Respond(200, "OK", "", "plain text, no archive");
        else
            connection.Respond(404, "Not Found", "", std::string("QuarnFS\0page", 12));
    });

    for (bool caching : {false, true})
    {
        SCOPED_TRACE(caching ? "cached" : "not cached");
        BundleDownload download(server.URL("/level.bundle?token=2"), Hash128(), 0, caching);
        download.WaitUntilDone();
        ASSERT_TRUE(download.IsDone());
        EXPECT_TRUE(download.IsTransferDone());
        EXPECT_EQ(download.GetStatus(), 200);
        EXPECT_EQ(download.GetSize(), bytes.size());
        WWWStreamedBundle* record = download.GetStreamedBundle();
        ASSERT_NE(record, nullptr);
        ASSERT_FALSE(record->IsFailed()) << record->GetError();
        EXPECT_EQ(download.GetError(), "");
        EXPECT_TRUE(record->IsDetached());
        EXPECT_EQ(record->GetBytesFed(), bytes.size());
        EXPECT_EQ(record->IsCached(), caching);
        EXPECT_TRUE(record->GetOperation()->HasArchive());
        EXPECT_EQ(record->GetOperation()->IsFolderCached(), caching);
    }

    // Cancelled while the body still comes: done at once, nothing fed after.
    {
        BundleDownload download(server.URL("/stall"));
        for (;;)
        {
            WWWStreamedBundle* record = download.GetStreamedBundle();
            if (stalled.load() != 0 && record != nullptr && record->GetBytesFed() >= bytes.size() / 2)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(download.IsDone());
        download.Cancel();
        EXPECT_TRUE(download.IsDone());
        EXPECT_TRUE(download.IsTransferDone());
        download.WaitUntilDone();
        EXPECT_TRUE(download.GetStreamedBundle()->IsFinished());
        EXPECT_EQ(download.GetStreamedBundle()->GetBytesFed(), bytes.size() / 2);
        EXPECT_EQ(download.GetError(), "Cancelled loading AssetBundle '" + server.URL("/stall") + "'.");
    }

    // No archive: no record, done with the transfer.
    {
        BundleDownload download(server.URL("/text"));
        download.WaitUntilDone();
        EXPECT_TRUE(download.IsDone());
        EXPECT_EQ(download.GetStreamedBundle(), nullptr);
        EXPECT_EQ(download.CopyData(), "plain text, no archive");
        EXPECT_EQ(download.GetError(), "");
    }

    // A failed transfer fails the record instead of finishing it with what
    // came; the text names the URL without its query.
    {
        BundleDownload download(server.URL("/missing?key=secret"));
        download.WaitUntilDone();
        EXPECT_TRUE(download.IsDone());
        ASSERT_NE(download.GetStreamedBundle(), nullptr);
        EXPECT_TRUE(download.GetStreamedBundle()->IsFailed());
        EXPECT_EQ(download.GetError(), "Failed to download '" + server.URL("/missing") + "': not found (404)");
        EXPECT_EQ(download.GetStreamedBundle()->GetError(), download.GetError());
    }

    // A length far beyond what comes reserves no more than the bound; the
    // short body fails the transfer.
    {
        BundleDownload download(server.URL("/huge"));
        download.WaitUntilDone();
        EXPECT_TRUE(download.IsDone());
        EXPECT_EQ(download.GetSize(), 1000u);
        EXPECT_LE(download.GetHeldBytes(), BundleDownload::kMaxReservedBodyBytes);
        EXPECT_NE(download.GetError(), "");
    }

    // Dropped while it runs: the transport is aborted and the record failed.
    {
        auto* download = new BundleDownload(server.URL("/stall"));
        delete download;
    }
    EXPECT_EQ(GetStreamedBundleCount(), 0);
}
