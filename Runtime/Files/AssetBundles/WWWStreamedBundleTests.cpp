#include "Runtime/Files/AssetBundles/WWWStreamedBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Files/AssetBundles/Testing/AssetBundleTestSupport.h"

namespace
{
const archivebuild::Layout kStreamedLz4{"lz4", false, false, kCompressionLz4, 1024};
const char kStreamedURL[] = "https://user:secret@example.com/b/level?token=1";
const char kStreamedName[] = "https://example.com/b/level";

// Piece sizes cycle through the list; 0 is a random size from 1 to 4096.
std::vector<size_t> StreamedPieces(size_t total, const std::vector<size_t>& sizes, uint32_t seed = 99)
{
    std::mt19937 random(seed);
    std::vector<size_t> pieces;
    size_t index = 0;
    for (size_t position = 0; position < total;)
    {
        size_t size = sizes[index++ % sizes.size()];
        if (size == 0)
            size = 1 + random() % 4096;
        size = std::min(size, total - position);
        pieces.push_back(size);
        position += size;
    }
    return pieces;
}

// Feeds the bytes to the feeder as a download hands them over: the whole
// received range each time, then once more as finished.
void FeedAsDownload(StreamedBundleFeeder& feeder, const std::string& bytes, const std::vector<size_t>& sizes)
{
    size_t received = 0;
    for (size_t piece : StreamedPieces(bytes.size(), sizes))
    {
        received += piece;
        feeder.Feed(bytes.data(), received, false);
    }
    feeder.Feed(bytes.data(), bytes.size(), true);
}
}  // namespace

class Files_WWWStreamedBundle : public bundletest::Fixture
{
protected:
    void SetUp() override
    {
        bundletest::Fixture::SetUp();
        bundletest::BundleContents contents;
        contents.assets = {{"assets/text/hello.txt", "Hello from the stream."}};
        const std::string file = bundletest::BuildBundleFile(contents);
        ASSERT_FALSE(file.empty());
        m_Bytes = bundletest::ReadWholeFile(WriteBundle("lz4.bundle", kStreamedLz4, {{"CAB-0123abcd", file}}));
        m_Crc = bundletest::ArchiveStreamCrc(Path("lz4.bundle"));
        ASSERT_NE(m_Crc, 0u);
    }

    void TearDown() override
    {
        CleanupStreamedBundles();
        EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
        bundletest::Fixture::TearDown();
    }

    // Integrates the finished record's operation and reads the bundle's text
    // ("<no bundle>" when it did not load).
    std::string LoadedText(WWWStreamedBundle& record)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = record.GetOperation();
        Integrate(*operation);
        AssetBundle* bundle = BundleOf(*operation);
        const std::string text = bundle != nullptr ? TextOf(*bundle, "hello") : "<no bundle>";
        UnloadAll();
        return text;
    }

    std::string m_Bytes;
    uint32_t m_Crc = 0;
};

TEST_F(Files_WWWStreamedBundle, FedRunsInAnyPiecesLoadWithAndWithoutTheCacheAndDetachOnTheFrameAfter)
{
    const std::vector<std::vector<size_t>> pieces = {{1}, {12}, {13}, {0}};
    for (bool caching : {false, true})
    {
        for (const std::vector<size_t>& sizes : pieces)
        {
            SCOPED_TRACE(std::string(caching ? "cached, " : "") + "pieces of " + std::to_string(sizes[0]));
            auto* record = new WWWStreamedBundle(kStreamedURL, Hash128(), m_Crc, caching);
            record->Retain();
            EXPECT_EQ(GetStreamedBundleCount(), 1);
            const std::vector<size_t> split = StreamedPieces(m_Bytes.size(), sizes);
            size_t position = 0;
            for (size_t i = 0; i < split.size(); ++i)
            {
                record->Feed(m_Bytes.data() + position, split[i], false);
                position += split[i];
            }
            EXPECT_FALSE(record->IsFinished());
            record->Feed(nullptr, 0, true);
            EXPECT_EQ(record->GetRefCount(), 1);
            ASSERT_FALSE(record->IsFailed()) << record->GetError();
            EXPECT_TRUE(record->IsFinished());
            EXPECT_EQ(record->IsCached(), caching);
            EXPECT_EQ(record->GetBytesFed(), m_Bytes.size());
            EXPECT_EQ(record->GetError(), "");
            // Finished but still in the registry until the frame detaches it.
            EXPECT_FALSE(record->IsDone());
            DetachFinishedStreamedBundles();
            EXPECT_TRUE(record->IsDone());
            EXPECT_TRUE(record->IsDetached());
            EXPECT_EQ(GetStreamedBundleCount(), 0);
            EXPECT_EQ(LoadedText(*record), "Hello from the stream.");
            // A cached copy is found by the next request.
            if (caching)
            {
                auto* again = new AssetBundleLoadFromStreamAsyncOperation(kStreamedURL);
                again->SetCacheFolderName(BundleCache::GetBundleFolderName(kStreamedURL, Hash128()));
                EXPECT_TRUE(again->TryLoadFromCache());
                ReleaseOperation(again);
            }
            record->Release();
            EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
        }
    }
}

TEST_F(Files_WWWStreamedBundle, TheFeederProbesTheFirstBytesOnceAndFeedsOnlyNewBytes)
{
    // The first piece must hold the whole signature ("QuarnFS" and its NUL).
    struct Case
    {
        size_t firstPiece;
        bool streams;
    };
    for (const Case& c : {Case{1, false}, Case{7, false}, Case{8, true}, Case{12, true}, Case{13, true}})
    {
        SCOPED_TRACE("first piece " + std::to_string(c.firstPiece));
        {
            StreamedBundleFeeder feeder(kStreamedURL, Hash128(), 0, false);
            feeder.SetPriority(3);
            FeedAsDownload(feeder, m_Bytes, {c.firstPiece, 0});
            EXPECT_TRUE(feeder.HasProbed());
            WWWStreamedBundle* record = feeder.GetStreamedBundle();
            ASSERT_EQ(record != nullptr, c.streams);
            if (record != nullptr)
            {
                ASSERT_FALSE(record->IsFailed()) << record->GetError();
                EXPECT_EQ(record->GetBytesFed(), m_Bytes.size());
                EXPECT_EQ(record->GetOperation()->GetPriority(), 3);
                // Held by the feeder alone once the feeding side let go.
                EXPECT_EQ(record->GetRefCount(), 1);
                record->WaitUntilDone();
                EXPECT_TRUE(record->IsDone());
                EXPECT_EQ(LoadedText(*record), "Hello from the stream.");
            }
        }
        EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
    }
    // A download that finishes without a byte, and text that is no archive.
    for (const std::string& body : {std::string(), std::string("<html>not found</html>")})
    {
        StreamedBundleFeeder feeder(kStreamedURL, Hash128(), 0, false);
        feeder.Feed(body.data(), body.size(), true);
        EXPECT_TRUE(feeder.HasProbed());
        EXPECT_EQ(feeder.GetStreamedBundle(), nullptr);
    }
    EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
}

TEST_F(Files_WWWStreamedBundle, RefusalsAndCancelsFailTheRecordAndNameTheURLWithoutItsSecrets)
{
    // A CRC mismatch, found when the data is finished.
    {
        StreamedBundleFeeder feeder(kStreamedURL, Hash128(), m_Crc ^ 1, true);
        FeedAsDownload(feeder, m_Bytes, {4096});
        WWWStreamedBundle* record = feeder.GetStreamedBundle();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsFailed());
        EXPECT_TRUE(record->IsFinished());
        EXPECT_TRUE(record->IsDone());
        EXPECT_FALSE(record->IsCached());
        EXPECT_NE(record->GetError().find("CRC Mismatch"), std::string::npos) << record->GetError();
        EXPECT_NE(record->GetError().find(kStreamedName), std::string::npos);
        EXPECT_EQ(record->GetError().find("secret"), std::string::npos);
        EXPECT_EQ(record->GetError().find("token"), std::string::npos);
        // A failed record is never detached: it is done as it stands.
        DetachFinishedStreamedBundles();
        EXPECT_FALSE(record->IsDetached());
        record->WaitUntilDone();
    }
    // An archive signature over bytes that are no archive: refused.
    {
        auto* record = new WWWStreamedBundle(kStreamedURL, Hash128(), 0, false);
        record->Retain();
        const std::string bad = std::string("QuarnFS\0", 8) + std::string(4096, 'z');
        record->Feed(bad.data(), bad.size(), false);
        EXPECT_FALSE(record->IsFinished());
        record->Feed(nullptr, 0, true);
        EXPECT_TRUE(record->IsFailed());
        EXPECT_TRUE(record->IsFinished());
        EXPECT_TRUE(record->IsDone());
        EXPECT_NE(record->GetError(), "");
        EXPECT_EQ(record->GetRefCount(), 1);
        record->Release();
    }
    // Cancelled mid-stream: failed and finished at once, so a wait ends;
    // later bytes are ignored and the feeding side's hold goes once.
    for (bool caching : {false, true})
    {
        StreamedBundleFeeder feeder(kStreamedURL, Hash128(), 0, caching);
        feeder.Feed(m_Bytes.data(), m_Bytes.size() / 2, false);
        WWWStreamedBundle* record = feeder.GetStreamedBundle();
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->IsDone());
        feeder.Cancel();
        EXPECT_TRUE(record->IsFailed());
        EXPECT_TRUE(record->IsFinished());
        EXPECT_EQ(record->GetError(), std::string("Cancelled loading AssetBundle '") + kStreamedName + "'.");
        record->WaitUntilDone();
        feeder.Feed(m_Bytes.data(), m_Bytes.size(), true);
        EXPECT_EQ(record->GetBytesFed(), m_Bytes.size() / 2);
        EXPECT_EQ(record->GetRefCount(), 1);
        record->Cancel();
        EXPECT_EQ(record->GetRefCount(), 1);
    }
    // A feeder dropped mid-stream cancels its record.
    {
        auto* feeder = new StreamedBundleFeeder(kStreamedURL, Hash128(), 0, false);
        feeder->Feed(m_Bytes.data(), 100, false);
        WWWStreamedBundle* record = feeder->GetStreamedBundle();
        ASSERT_NE(record, nullptr);
        record->Retain();
        delete feeder;
        EXPECT_TRUE(record->IsFailed());
        EXPECT_EQ(record->GetRefCount(), 1);
        record->Release();
    }
    EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
    EXPECT_EQ(GetStreamedBundleCount(), 0);
}

TEST_F(Files_WWWStreamedBundle, ProgramEndTakesEveryRecordOutOfTheRegistryAndHoldersStillRelease)
{
    auto* unfinished = new WWWStreamedBundle(kStreamedURL, Hash128(), 0, false);
    auto* held = new WWWStreamedBundle(kStreamedURL, Hash128(), 0, false);
    held->Retain();
    EXPECT_EQ(GetStreamedBundleCount(), 2);
    CleanupStreamedBundles();
    EXPECT_EQ(GetStreamedBundleCount(), 0);
    EXPECT_EQ(GetLiveStreamedBundleCount(), 2);
    // Unlinked records go when their holders let go.
    unfinished->Cancel();
    held->Cancel();
    EXPECT_EQ(GetLiveStreamedBundleCount(), 1);
    held->Release();
    EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
}

TEST_F(Files_WWWStreamedBundle, FeedsReleasesAndDetachesOnSeveralThreadsEndWithNoRecordLeft)
{
    // Each worker streams bundles (odd ones cancelled half-way) while a
    // holder thread retains and releases the records it is handed and the
    // main thread detaches every frame; bounded by the record count.
    const int kThreads = 4;
    const int kRecordsPerThread = 6;
    std::atomic<int> running{kThreads};
    std::mutex handoffMutex;
    std::vector<WWWStreamedBundle*> handoff;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
    {
        workers.emplace_back([&, t]() {
            for (int i = 0; i < kRecordsPerThread; ++i)
            {
                StreamedBundleFeeder feeder("https://example.com/stress/" + std::to_string(t) + "/" + std::to_string(i),
                                            Hash128(), 0, false);
                const std::vector<size_t> split = StreamedPieces(m_Bytes.size(), {64, 37, size_t(1 + (t * 7 + i) % 200)});
                size_t received = 0;
                for (size_t piece : split)
                {
                    received += piece;
                    feeder.Feed(m_Bytes.data(), received, false);
                    if (i % 2 == 1 && received > m_Bytes.size() / 2)
                        break;
                    if (received == split[0])
                    {
                        WWWStreamedBundle* record = feeder.GetStreamedBundle();
                        record->Retain();
                        std::lock_guard<std::mutex> lock(handoffMutex);
                        handoff.push_back(record);
                    }
                }
                if (i % 2 == 1)
                    feeder.Cancel();
                else
                    feeder.Feed(m_Bytes.data(), m_Bytes.size(), true);
                WWWStreamedBundle* record = feeder.GetStreamedBundle();
                EXPECT_TRUE(record->IsFinished());
                EXPECT_EQ(record->IsFailed(), i % 2 == 1) << record->GetError();
            }
            --running;
        });
    }
    std::thread holder([&]() {
        for (;;)
        {
            std::vector<WWWStreamedBundle*> taken;
            {
                std::lock_guard<std::mutex> lock(handoffMutex);
                taken.swap(handoff);
            }
            for (WWWStreamedBundle* record : taken)
            {
                record->Retain();
                (void)record->IsDone();
                (void)record->GetExpectedSize();
                record->Release();
                record->Release();
            }
            if (taken.empty() && running.load() == 0)
            {
                std::lock_guard<std::mutex> lock(handoffMutex);
                if (handoff.empty())
                    return;
            }
            std::this_thread::yield();
        }
    });
    while (running.load() > 0)
    {
        DetachFinishedStreamedBundles();
        (void)GetStreamedBundleCount();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (std::thread& worker : workers)
        worker.join();
    holder.join();
    DetachFinishedStreamedBundles();
    EXPECT_EQ(GetStreamedBundleCount(), 0);
    EXPECT_EQ(GetLiveStreamedBundleCount(), 0);
}
