// The texture and asset-bundle download handlers fed by loopback exchanges:
// a PNG from the engine's encoder becomes a non-readable texture; a bundle
// written by the archive writer streams into its load and is cached, after
// which a request of the same version is served from the cache without a
// transfer; a download without data fails with "Received no data". Compiled
// on its own: the loopback server's OpenSSL headers declare names the
// engine's headers use too.
#include "Runtime/Network/WebRequest/DownloadHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Textures/ImagePNGEncoding.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

namespace
{
// Puts the web transport's callbacks into the shell for the lifetime of the object and then hands
// back whichever set was there before, so a test leaves the setting as it found it.
struct InstalledCallbacks
{
    InstalledCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

// One blocking exchange in the web request's mode (the caller completes).
QuarnWebRequestError Fetch(const std::string& url, DownloadHandler& handler, StatusHelper& status)
{
    TransportiPhone transport;
    return transport.Send(url, 0, kWebRequestMethodGet, "", nullptr, nullptr, &handler, &status, true);
}

class WebRequest_TextureHandler : public texturetest::TextureTest
{
};
}  // namespace

TEST_F(WebRequest_TextureHandler, APngBecomesATextureWhenTheContentCompletes)
{
    InstalledCallbacks installed;
    // 5 x 3 RGBA pixels.
    uint8_t pixels[5 * 3 * 4];
    for (size_t i = 0; i < sizeof(pixels); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(ImageRef(5, 3, 5 * 4, kTexFormatRGBA32, pixels), png));
    const std::string body(reinterpret_cast<const char*>(png.data()), png.size());
    // The server's callback captures body by reference. body is declared first and is therefore
    // destroyed after the server.
    wwwtest::Server server([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "Content-Type: image/png\r\n", body);
    });

    for (bool readable : {false, true})
    {
        DownloadHandlerTexture* handler = DownloadHandlerTexture::Create(readable);
        // Completing without bytes makes nothing and stays incomplete.
        handler->CompleteContent();
        EXPECT_FALSE(handler->IsDone());
        StatusHelper status;
        ASSERT_EQ(Fetch(server.URL("/picture.png"), *handler, status), 0);
        EXPECT_EQ(handler->GetSize(), body.size());
        // Fetch leaves the handler incomplete even with the whole body received, so the texture is
        // made by this call.
        handler->CompleteContent();
        EXPECT_TRUE(handler->IsDone());
        Texture2D* texture = handler->GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 5);
        EXPECT_EQ(texture->GetHeight(), 3);
        EXPECT_EQ(texture->IsReadable(), readable);
        EXPECT_EQ(handler->IsNonReadable(), !readable);
        // The handler does not delete the texture it made, so the pointer is taken from it before
        // the release and the texture is deleted separately.
        handler->Release();
        DeleteObject(texture);
    }
}

// Runs the same handler through a whole QuarnWebRequest, where completion waits for a main-thread
// job. The test's thread plays the main thread, so nothing is completed until it calls
// ExecuteMainThreadJobs.
TEST_F(WebRequest_TextureHandler, AWebRequestMakesItsTextureOnTheMainThread)
{
    InstalledCallbacks installed;
    InitializeWebRequestModule();
    uint8_t pixels[4 * 2 * 4] = {};
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(ImageRef(4, 2, 4 * 4, kTexFormatRGBA32, pixels), png));
    const std::string body(reinterpret_cast<const char*>(png.data()), png.size());
    wwwtest::Server server([&](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Respond(200, "OK", "Content-Type: image/png\r\n", body);
    });
    BackgroundJobQueue& completions = GetBackgroundJobQueue();
    ASSERT_TRUE(completions.IsInitialized());

    QuarnWebRequest* request = QuarnWebRequest::Create();
    ASSERT_NE(request, nullptr);
    request->SetUrl(server.URL("/picture.png"));
    // Create gives the handler one reference. The test keeps it, so that it can read the handler
    // after the request ends, and drops it with its own Release.
    DownloadHandlerTexture* handler = DownloadHandlerTexture::Create(true);
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), 0);
    // The worker ends the transfer, but the request is done only once the
    // main thread has made the texture.
    for (int i = 0; i < 10000 && handler->GetSize() < body.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(handler->GetSize(), body.size());
    // The body is complete but this thread has run no jobs yet, so a texture here would mean that
    // it was made on the worker.
    EXPECT_EQ(handler->GetTexture(), nullptr);
    for (int i = 0; i < 10000 && !request->IsDone(); ++i)
    {
        // Checked before the jobs of each round run, since the round that creates the texture is
        // also the one that ends the request.
        EXPECT_EQ(handler->GetTexture(), nullptr);
        completions.ExecuteMainThreadJobs();
        if (!request->IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetResult(), 0);
    ASSERT_NE(handler->GetTexture(), nullptr);
    EXPECT_EQ(handler->GetTexture()->GetWidth(), 4);
    EXPECT_TRUE(handler->IsDone());
    Texture2D* texture = handler->GetTexture();
    request->Release();
    handler->Release();
    DeleteObject(texture);
    // The workers finish what the released request still does first.
    ShutdownWebRequestModule();
}

namespace
{
const archivebuild::Layout kBundleLayout{"lz4", true, false, kCompressionLz4, 1024};

class WebRequest_BundleHandler : public BundleCacheTest::Fixture
{
protected:
    // The caching manager is destroyed at both ends of a test so that its state does not carry
    // over. The archive is written to disk and read back as the raw bytes the server sends.
    void SetUp() override
    {
        BundleCacheTest::Fixture::SetUp();
        DestroyCachingManager();
        const std::string path = Path("web.bundle");
        ASSERT_TRUE(archivebuild::WriteArchive(path, kBundleLayout, {{"CAB-web", archivebuild::TextOfSize(30000, 3)}}));
        m_Bytes = FilesTest::ReadText(path);
        ASSERT_GT(m_Bytes.size(), 1000u);
    }
    void TearDown() override
    {
        DestroyCachingManager();
        BundleCacheTest::Fixture::TearDown();
    }

    std::string m_Bytes;
    // As a member it lives from before SetUp until after TearDown, so the callbacks stay installed
    // for the whole test.
    InstalledCallbacks m_Installed;
};
}  // namespace

// The blocks share one server and their order matters: the first fills the cache for the version,
// and the second finds it there. The request count tells a cache hit from a new transfer. The last
// three blocks use no version and so do not touch the cached bundle.
TEST_F(WebRequest_BundleHandler, ABundleStreamsIntoItsLoadAndIsServedFromTheCacheAfterwards)
{
    const std::string bytes = m_Bytes;
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        if (request.target == "/empty.bundle")
        {
            connection.Respond(200, "OK", "", "");
            return;
        }
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) +
                         "\r\nConnection: close\r\n\r\n");
        // Sends the bundle in pieces, so the load has to cope with archive data cut at arbitrary
        // places. substr shortens the last piece: 2500 bytes would go out as 1013, 1013 and 474.
        // The callback stops at the first write that fails.
        for (size_t at = 0; at < bytes.size(); at += 1013)
        {
            if (!connection.Write(bytes.substr(at, 1013)))
                return;
        }
    });
    const std::string url = server.URL("/level.bundle");
    Hash128 version;
    // Both versioned blocks must share this hash and the URL, because the cache folder name is
    // made from the two.
    version.bytes[0] = 7;

    {
        DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(url, version, 0);
        // Prepare has to come before Fetch: it moves the state to downloading. In the new state
        // ReceiveData would drop the bytes, and the count checked below would stay 0.
        EXPECT_EQ(handler->Prepare(), 0);
        EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateDownloading);
        StatusHelper status;
        ASSERT_EQ(Fetch(url, *handler, status), 0);
        EXPECT_EQ(handler->GetReceivedBytes(), bytes.size());
        EXPECT_EQ(handler->GetData(), nullptr);
        handler->CompleteContent();
        ASSERT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateComplete)
            << handler->GetLoad()->GetErrorMessage();
        EXPECT_TRUE(handler->IsDone());
        EXPECT_EQ(handler->GetStatus(), 0);
        EXPECT_TRUE(handler->GetLoad()->HasArchive());
        EXPECT_TRUE(handler->GetLoad()->IsFolderCached());
        handler->Release();
    }
    EXPECT_EQ(server.RequestCount(), 1);

    // The same version again: in the cache, nothing to download.
    {
        DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(url, version, 0);
        // TryLoadFromCache supplies the archive, so the handler is complete without a Fetch or a
        // CompleteContent.
        EXPECT_EQ(handler->Prepare(), 1);
        EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateComplete);
        EXPECT_TRUE(handler->IsDone());
        EXPECT_TRUE(handler->GetLoad()->HasArchive());
        handler->Release();
    }
    EXPECT_EQ(server.RequestCount(), 1);

    // Without a version nothing is cached, so the handler downloads.
    {
        DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(url, 0);
        EXPECT_EQ(handler->Prepare(), 0);
        StatusHelper status;
        ASSERT_EQ(Fetch(url, *handler, status), 0);
        handler->CompleteContent();
        EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateComplete);
        EXPECT_FALSE(handler->GetLoad()->IsFolderCached());
        handler->Release();
    }

    // A response without data.
    {
        DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(server.URL("/empty.bundle"), 0);
        handler->Prepare();
        StatusHelper status;
        // An empty body is no transport error, so Fetch still returns 0; the failure arises in
        // CompleteContent, which finds a received count of 0.
        ASSERT_EQ(Fetch(server.URL("/empty.bundle"), *handler, status), 0);
        LogCapture log;
        handler->CompleteContent();
        EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateFailed);
        EXPECT_EQ(handler->GetStatus(), kWebErrorReceivedNoData);
        EXPECT_TRUE(log.Contains("Asset Bundle download is complete, but no data have been received"));
        handler->Release();
    }

    // Bytes that are no archive fail the load, as they arrive or at the end;
    // nothing is accepted after it.
    {
        DownloadHandlerAssetBundle* handler = DownloadHandlerAssetBundle::Create(url, 0);
        handler->Prepare();
        LogCapture log;
        const std::string junk(64, 'j');
        handler->ReceiveData(junk.data(), junk.size());
        handler->CompleteContent();
        EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateFailed);
        EXPECT_TRUE(log.Contains("Error while downloading Asset Bundle: "));
        // GetStatus reports missing data only when the received count is 0. A chunk the load
        // refuses is not counted, so an OK status here shows that FeedData took the 64 bytes and
        // the failure came from FinishData.
        EXPECT_EQ(handler->GetStatus(), 0) << "bytes were received";
        EXPECT_EQ(handler->ReceiveData(junk.data(), junk.size()), 0u);
        // Up to here the failed state refuses the bytes; after the abort the null load does. The
        // final Release then finds no load to give back, so the load is released only once.
        handler->AbortContent();
        EXPECT_EQ(handler->GetLoad(), nullptr);
        EXPECT_EQ(handler->ReceiveData(junk.data(), junk.size()), 0u);
        handler->Release();
    }
}
