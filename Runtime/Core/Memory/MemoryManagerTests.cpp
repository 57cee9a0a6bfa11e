/*
 * Exercises the memory manager from start to teardown: requests before the main thread attaches,
 * label routing once the heaps are installed, wrong-label frees, failing requests and detaching
 * under load. The fixture tests build their own manager without temporary allocators, attach it
 * with a neutral command line, and detach it before deleting it, so the process-wide manager stays
 * as it was. Tests of the macros, operator new and the free functions go through the process-wide
 * manager instead. Process arguments and the main thread ID are shared by the whole program, so a
 * test that changes either puts it back. Heap counters are mostly compared with a reading taken
 * earlier in the same test.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Stands in for an allocator that has run out: every request fails.
    class ExhaustedAllocator : public BaseAllocator
    {
    public:
        ExhaustedAllocator() : BaseAllocator("TEST_EXHAUSTED") {}
        // Allocate and Reallocate share one counter, so a single check of allocateCalls shows
        // whether the manager reached this allocator at all.
        void* Allocate(size_t, size_t) override { ++allocateCalls; return nullptr; }
        void* Reallocate(void*, size_t, size_t) override { ++allocateCalls; return nullptr; }
        void Deallocate(void*) override {}
        // Owns denies every pointer, so a search by address cannot pick this allocator as the
        // owner of another heap's block.
        bool Owns(const void*) const override { return false; }
        size_t BlockSize(const void*) const override { return 0; }
        int allocateCalls = 0;
    };

    // Restores the process arguments after a test changed them.
    class ScopedCommandLine
    {
    public:
        // Only the count and the array pointer are saved, not the strings, so nested instances
        // must end in reverse order of creation.
        explicit ScopedCommandLine(std::vector<const char*> args)
            : m_SavedCount(GetCommandLineArgumentCount())
            , m_SavedArgs(GetCommandLineArguments())
            , m_Args(std::move(args))
        {
            ParseCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
        }
        ~ScopedCommandLine() { ParseCommandLine(m_SavedCount, m_SavedArgs); }

    private:
        int m_SavedCount;
        const char* const* m_SavedArgs;
        // Kept as a member because ParseCommandLine receives a pointer into this vector's storage;
        // the array has to last until the destructor puts the saved arguments back.
        std::vector<const char*> m_Args;
    };

    // Installs the standard allocators whatever options the test run was given.
    void AttachMainThread(MemoryManager* manager)
    {
        // Attaching is when the command line picks the allocators, so the plain program name has
        // to be in place before AttachThread. The arguments are restored on return, while the
        // installed allocators stay.
        ScopedCommandLine commandLine({"CoreTests"});
        manager->AttachThread(0);
    }

    // A manager of the test's own, installed on the main thread like the
    // process-wide one but without the per-thread temporary allocator.
    class Core_MemoryManager : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Passing false leaves the calling thread's temporary allocator to the process-wide
            // manager, so detaching this one in TearDown cannot take it away.
            manager = new MemoryManager(false);
            AttachMainThread(manager);
            // Only an attach on the main thread installs the allocators. If the main thread ID
            // were wrong, the tests would run on the fallback heap; the fatal check skips the test
            // body instead.
            ASSERT_TRUE(manager->IsActive());
        }

        void TearDown() override
        {
            // Detaching on the main thread takes the heaps down, which has to happen while the
            // manager still exists. A test therefore frees its blocks before it ends.
            manager->DetachThread();
            delete manager;
        }

        MemoryManager* manager = nullptr;
    };
}

TEST(Core_MemoryManagerAlignment, RoundsUpToPowerOfTwoOfAtLeast16)
{
    struct Case { size_t requested, expected; };
    // Values below 16 are raised to 16, powers of two from 16 upwards stay as they are, and the
    // rest go up to the next power: 17 gives 32, 48 gives 64, 100 gives 128.
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {17, 32}, {40, 64}, {48, 64}, {64, 64}, {100, 128}, {4096, 4096}};
    for (const Case& c : cases)
        EXPECT_EQ(MemoryManager::AdjustAlignment(c.requested), c.expected) << "alignment " << c.requested;
    // The next power of two above the largest size_t would need one more bit, so the result is 0,
    // the mark for an alignment that cannot be represented.
    EXPECT_EQ(MemoryManager::AdjustAlignment(std::numeric_limits<size_t>::max()), 0u);
}

TEST_F(Core_MemoryManager, ServesEveryAlignmentOnItsBoundary)
{
    for (size_t alignment : {4, 16, 40, 48, 64, 4096})
    {
        void* p = manager->Allocate(24, alignment, kMemDefault);
        ASSERT_NE(p, nullptr);
        // The address is checked against the adjusted alignment, not the requested one: a request
        // for 40 must land on a multiple of 64, and one for 4 on a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MemoryManager::AdjustAlignment(alignment), 0u) << "alignment " << alignment;
        manager->Deallocate(p, kMemDefault);
    }
}

TEST_F(Core_MemoryManager, ZeroSizeGivesDistinctBlock)
{
    void* a = manager->Allocate(0, 16, kMemDefault);
    void* b = manager->Allocate(0, 16, kMemDefault);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // An empty request is served as a one-byte block. That is what gives two live empty blocks
    // different addresses, and lets each be freed like an ordinary one.
    EXPECT_EQ(manager->AllocatorForLabel(kMemDefault)->BlockSize(a), 1u);
    manager->Deallocate(a, kMemDefault);
    manager->Deallocate(b, kMemDefault);
}

TEST_F(Core_MemoryManager, ImpossibleSizeIsRefusedBeforeAnyAllocator)
{
    // This allocator would return null as well, so the null results below prove little by
    // themselves. The log messages and the call count of zero at the end show that the refusal
    // came first.
    ExhaustedAllocator exhausted;
    int label = manager->RegisterCustomAllocator(&exhausted);
    ASSERT_GE(label, kMemFirstCustomLabel);
    // This is 2^64 - 1001. Adding the alignment of 16 and the 64 KB margin in plain 64-bit
    // arithmetic would wrap round to 64551, which looks like a modest request.
    const size_t huge = std::numeric_limits<size_t>::max() - 1000;

    {
        LogCapture capture;
        EXPECT_EQ(manager->Allocate(huge, 16, MemoryLabel(label)), nullptr);
        ASSERT_EQ(capture.Messages(), std::vector<std::string>{"Overflow in memory allocator."});
        EXPECT_EQ(capture.Types()[0], LogType_Error);
    }
    {
        LogCapture capture;
        // The option lowers the severity from error to warning but does not silence the message.
        // An ordinary out-of-memory failure with the same option logs nothing, as
        // OutOfMemoryReportsAndReturnsNull checks.
        EXPECT_EQ(manager->Allocate(huge, 16, MemoryLabel(label), kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        ASSERT_EQ(capture.Messages(), std::vector<std::string>{"Overflow in memory allocator."});
        EXPECT_EQ(capture.Types()[0], LogType_Warning);
    }
    {
        // The margin: size + alignment + 64 KB must fit in 64 bits.
        LogCapture capture;
        // The smallest size that is refused: with 16 and 65536 added it comes to exactly 2^64, one
        // more than 64 bits can hold.
        size_t justTooBig = std::numeric_limits<size_t>::max() - 16 - 65536 + 1;
        EXPECT_EQ(manager->Allocate(justTooBig, 16, MemoryLabel(label)), nullptr);
        EXPECT_TRUE(capture.Contains("Overflow in memory allocator."));
    }
    {
        LogCapture capture;
        void* p = manager->Allocate(16, 16, kMemDefault);
        // A refused reallocation leaves the old block alive and owned by the caller, so p is still
        // freed below.
        EXPECT_EQ(manager->Reallocate(p, huge, 16, kMemDefault), nullptr);
        EXPECT_TRUE(capture.Contains("Overflow in memory allocator."));
        manager->Deallocate(p, kMemDefault);
    }
    EXPECT_EQ(exhausted.allocateCalls, 0);
    manager->UnregisterCustomAllocator(label);
}

// A request larger than any process's address space fails at once, with no
// system call (a sanitizer's allocator would abort on it).
TEST(Core_MemoryManagerLowLevel, RequestsBeyondTheAddressSpaceFailWithoutAskingTheSystem)
{
    // 2^62 plus alignment and margin still fits in 64 bits, so the overflow check lets it through
    // and the address space limit has to stop it.
    const size_t huge = size_t(1) << 62;
    EXPECT_EQ(LowLevelAllocator::Malloc(huge), nullptr);
    EXPECT_EQ(LowLevelAllocator::Realloc(nullptr, huge), nullptr);
    // The product is 2^62, which does not overflow, so this call fails for the size itself and not
    // for the multiplication.
    EXPECT_EQ(LowLevelAllocator::Calloc(size_t(1) << 31, size_t(1) << 31), nullptr);
    void* small = LowLevelAllocator::Malloc(64);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(LowLevelAllocator::Realloc(small, huge), nullptr) << "the old block stays";
    // The failed Realloc did not release the block, so it is freed here through the original
    // pointer.
    LowLevelAllocator::Free(small);
    LogCapture capture;
    // The same size through the process-wide manager: it is above kFastPathMaxSize, so it does not
    // qualify for the short path, yet it lies below the overflow limit.
    EXPECT_EQ(MallocLabeled(huge, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
}

TEST(Core_MemoryManagerCalloc, ProductOverflowIsRefused)
{
    {
        LogCapture capture;
        // 2^33 times 2^33 is 2^66, which wraps to 0 in 64 bits. Without a check on the product
        // this would turn into a valid empty request and return a tiny block.
        EXPECT_EQ(CallocLabeled(size_t(1) << 33, size_t(1) << 33, 16, kMemDefault), nullptr);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Overflow in memory allocator."});
    }
    {
        LogCapture capture;
        // The low-level allocator checks the product on its own and logs the same text: 2^40 times
        // 2^30 is 2^70, which also wraps to 0.
        EXPECT_EQ(LowLevelAllocator::Calloc(size_t(1) << 40, size_t(1) << 30), nullptr);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Overflow in memory allocator."});
        EXPECT_EQ(capture.Types()[0], LogType_Error);
    }

    // Ten elements of seven bytes make 70 bytes, and the loop checks every one of them for zero.
    unsigned char* p = static_cast<unsigned char*>(CallocLabeled(10, 7, 16, kMemDefault));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(p[i], 0);
    FreeLabeled(p, kMemDefault);
}

TEST_F(Core_MemoryManager, InstallsTheStandardAllocatorsAndRoutesLabels)
{
    EXPECT_FALSE(manager->IsDebugAllocatorInUse());
    std::vector<std::string> names;
    for (int i = 0; i < manager->GetRegisteredAllocatorCount(); ++i)
        names.push_back(manager->GetRegisteredAllocator(i)->GetName());
    // Comparing whole vectors fixes the registration order as well as the names, so adding,
    // dropping or reordering a heap in the installation has to be reflected here.
    EXPECT_EQ(names, (std::vector<std::string>{"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"}));

    struct Route { MemoryLabel label; const char* allocator; };
    // Several labels share one heap, and labels without a heap of their own, such as
    // kMemParticles, land on ALLOC_DEFAULT. A label moved to another heap needs its row changed.
    const Route routes[] = {
        {kMemTempLabels, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"}, {kMemDefault, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"}, {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"}, {kMemBatchedGeometry, "ALLOC_GFX"}, {kMemTexture, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"}, {kMemProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"}, {kMemSpatialMapping, "ALLOC_DEFAULT"},
    };
    for (const Route& r : routes)
        EXPECT_STREQ(manager->AllocatorForLabel(r.label)->GetName(), r.allocator) << GetMemoryLabelName(r.label);
}

TEST(Core_MemoryManagerLifecycle, FallbackServesUntilMainThreadAttachesAndBlocksSurvive)
{
    MemoryManager* manager = new MemoryManager(false);
    EXPECT_FALSE(manager->IsActive());
    // Nothing is installed yet, so this block comes from the fallback heap although its label
    // later belongs to ALLOC_DEFAULT.
    void* early = manager->Allocate(100, 16, kMemDefault);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(manager->FindOwningAllocator(early), manager->GetFallbackAllocator());

    // Another thread attaching does not install anything.
    std::thread([manager] { manager->AttachThread(0); manager->DetachThread(); }).join();
    EXPECT_FALSE(manager->IsInstalled());

    AttachMainThread(manager);
    EXPECT_TRUE(manager->IsActive());
    void* late = manager->Allocate(100, 16, kMemDefault);
    EXPECT_STREQ(manager->FindOwningAllocator(late)->GetName(), "ALLOC_DEFAULT");

    // The early block is freed through the owner search under the regular label.
    size_t fallbackBlocks = manager->GetFallbackAllocator()->LiveBlockCount();
    manager->Deallocate(early, kMemDefault);
    EXPECT_EQ(manager->GetFallbackAllocator()->LiveBlockCount(), int(fallbackBlocks) - 1);
    // This has to come before DetachThread, since the block lives in a heap that goes away with
    // the detach. The fallback heap is still there afterwards.
    manager->Deallocate(late, kMemDefault);

    manager->DetachThread();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(manager->GetRegisteredAllocatorCount(), 0);
    // After the detach each label points at the fallback heap rather than at null, so requests
    // made late in the shutdown still find an allocator.
    for (int label = 0; label < kMemLabelCount; ++label)
        EXPECT_EQ(manager->AllocatorForLabel(MemoryLabel(label)), manager->GetFallbackAllocator());
    delete manager;
}

TEST_F(Core_MemoryManager, FreeUnderWrongRegularLabelStillFrees)
{
    BaseAllocator* gameObjects = manager->AllocatorForLabel(kMemBaseObject);
    int before = gameObjects->LiveBlockCount();
    void* p = manager->Allocate(64, 16, kMemBaseObject);
    EXPECT_EQ(gameObjects->LiveBlockCount(), before + 1);
    // kMemTexture routes to ALLOC_GFX while the block lies in ALLOC_GAMEOBJECT. The free has to go
    // to the heap that owns the address, which the live count of that heap confirms.
    manager->Deallocate(p, kMemTexture);
    EXPECT_EQ(gameObjects->LiveBlockCount(), before);
    EXPECT_FALSE(gameObjects->Owns(p));
}

TEST_F(Core_MemoryManager, TempAllocWithoutStackIsServedByTempOverflow)
{
    // The fixture's manager was built without temporary allocators, so a kMemTempAlloc request has
    // no stack to go to and takes the route of kMemTempOverflow.
    ASSERT_EQ(manager->GetThreadTemporaryAllocator(), nullptr);
    BaseAllocator* overflow = manager->AllocatorForLabel(kMemTempOverflow);
    int before = overflow->LiveBlockCount();
    void* p = manager->Allocate(300, 16, kMemTempAlloc);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(overflow->Owns(p));
    // Growing the block must keep it in the overflow heap too; the reallocation follows the same
    // rule as the first request.
    p = manager->Reallocate(p, 5000, 16, kMemTempAlloc);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(overflow->Owns(p));
    manager->Deallocate(p, kMemTempAlloc);
    EXPECT_EQ(overflow->LiveBlockCount(), before);
}

TEST_F(Core_MemoryManager, ReallocateKeepsContentsAndMovesBetweenAllocators)
{
    // Reallocating to size zero returns null, unlike Allocate, which serves size zero with a
    // one-byte block.
    EXPECT_EQ(manager->Reallocate(manager->Allocate(8, 16, kMemDefault), 0, 16, kMemDefault), nullptr);

    // With no old block, Reallocate acts as a plain allocation.
    char* p = static_cast<char*>(manager->Reallocate(nullptr, 10, 16, kMemDefault));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefghij", 10);
    // Grows from 10 to 100000 bytes and raises the alignment from 16 to 64 in one call; the ten
    // original bytes have to come along.
    p = static_cast<char*>(manager->Reallocate(p, 100000, 64, kMemDefault));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(std::memcmp(p, "abcdefghij", 10), 0);

    // Reallocated under another label: moved into that label's allocator.
    BaseAllocator* defaults = manager->AllocatorForLabel(kMemDefault);
    BaseAllocator* gameObjects = manager->AllocatorForLabel(kMemBaseObject);
    int defaultBlocks = defaults->LiveBlockCount();
    // The new size of 4 is smaller than the old block, so only "abcd" is carried over. The default
    // heap's count falls by one because the move also frees the source block.
    char* q = static_cast<char*>(manager->Reallocate(p, 4, 16, kMemBaseObject));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(gameObjects->Owns(q));
    EXPECT_EQ(defaults->LiveBlockCount(), defaultBlocks - 1);
    EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
    manager->Deallocate(q, kMemBaseObject);
}

TEST_F(Core_MemoryManager, OutOfMemoryReportsAndReturnsNull)
{
    ExhaustedAllocator exhausted;
    int label = manager->RegisterCustomAllocator(&exhausted);
    ASSERT_GE(label, kMemFirstCustomLabel);

    {
        LogCapture capture;
        // The requested alignment of 4 shows up as 16 in the expected report, because the report
        // prints the adjusted value.
        EXPECT_EQ(manager->Allocate(100, 4, MemoryLabel(label), kAllocateOptionNone, "Spawner.cpp", 42), nullptr);
        // One call means the manager does not retry an allocator that has failed.
        EXPECT_EQ(exhausted.allocateCalls, 1);
        ASSERT_EQ(capture.Size(), 1u);
        EXPECT_EQ(capture.Types()[0], LogType_Error);

        // The message is compared as a whole, so any change to its wording, spelling or spacing
        // has to be made in both places.
        std::string expected =
            "Could not allocate memory: System out of memory!\n"
            "Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
            "Allocation happend at: Line:42 in Spawner.cpp\n"
            "Memory overview\n\n";
        // The overview part is rebuilt from the counters as they stand now. That matches only
        // because nothing allocates from this manager between the failed request and this loop.
        for (int i = 0; i < manager->GetRegisteredAllocatorCount(); ++i)
        {
            BaseAllocator* a = manager->GetRegisteredAllocator(i);
            expected += "[ " + std::string(a->GetName()) + " ] used: " + std::to_string(a->UsedBytes()) + "B | peak: " +
                        std::to_string(a->PeakUsedBytes()) + "B | reserved: " + std::to_string(a->ReservedBytes()) + "B \n";
        }
        EXPECT_EQ(capture.Messages()[0], expected);
    }
    {
        // A built-in label prints its name; a reallocation that fails reports too.
        LogCapture capture;
        // ReportOutOfMemory takes the line before the file, the reverse of Allocate.
        manager->ReportOutOfMemory(7, 32, kMemTexture, 9, "Loader.cpp");
        ASSERT_EQ(capture.Size(), 1u);
        EXPECT_NE(capture.Messages()[0].find("Trying to allocate: 7B with 32 alignment. MemoryLabel: Texture\nAllocation happend at: Line:9 in Loader.cpp\n"), std::string::npos);
    }
    {
        LogCapture capture;
        EXPECT_EQ(manager->Allocate(100, 16, MemoryLabel(label), kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        EXPECT_EQ(capture.Size(), 0u);
    }
    manager->UnregisterCustomAllocator(label);
}

TEST_F(Core_MemoryManager, CustomSlotsAreReusedAndFreeSlotsNameNoAllocator)
{
    ExhaustedAllocator a, b;
    int first = manager->RegisterCustomAllocator(&a);
    int second = manager->RegisterCustomAllocator(&b);
    EXPECT_EQ(first, kMemFirstCustomLabel);
    EXPECT_EQ(second, kMemFirstCustomLabel + 1);
    EXPECT_EQ(manager->AllocatorForLabel(MemoryLabel(second)), &b);

    manager->UnregisterCustomAllocator(first);
    // A free slot holds the index of the next free slot instead of a pointer. The lookup has to
    // turn such a value into null, or a small integer would be used as an allocator address.
    EXPECT_EQ(manager->AllocatorForLabel(MemoryLabel(first)), nullptr);
    {
        LogCapture capture;
        EXPECT_EQ(manager->Allocate(8, 16, MemoryLabel(first)), nullptr);
        // The first custom label is number 126, so this text depends on kMemFirstCustomLabel and
        // changes when built-in labels are added or removed.
        EXPECT_TRUE(capture.Contains("Memory label 126 names no allocator."));
    }
    EXPECT_EQ(manager->RegisterCustomAllocator(&a), first); // the freed slot comes back first
    manager->UnregisterCustomAllocator(first);
    manager->UnregisterCustomAllocator(second);

    // One more than there are slots, created in one go: the manager keeps pointers to the
    // elements, so the vector must not grow while they are registered.
    std::vector<ExhaustedAllocator> many(kMemCustomSlotCount + 1);
    int last = -1;
    for (int i = 0; i < kMemCustomSlotCount; ++i)
        last = manager->RegisterCustomAllocator(&many[i]);
    // The slot freed last is handed out first, so the two slots released above come back as 1,
    // then 0, and the untouched ones follow as 2, 3 and so on. The final registration therefore
    // gets the highest slot.
    EXPECT_EQ(last, kMemFirstCustomLabel + kMemCustomSlotCount - 1);
    EXPECT_EQ(manager->RegisterCustomAllocator(&many.back()), -1);
    // The manager does not own these allocators and outlives this vector until TearDown, so every
    // slot is emptied before the vector goes.
    for (int i = 0; i < kMemCustomSlotCount; ++i)
        manager->UnregisterCustomAllocator(kMemFirstCustomLabel + i);
}

TEST_F(Core_MemoryManager, OverviewListsEveryRegisteredAllocator)
{
    // Keeps a block alive so that the default heap has a used figure above zero while the overview
    // is written.
    void* p = manager->Allocate(1000, 16, kMemDefault);
    SmallString text;
    manager->AppendOverview(text);
    BaseAllocator* defaults = manager->AllocatorForLabel(kMemDefault);
    std::string line = "[ ALLOC_DEFAULT ] used: " + std::to_string(defaults->UsedBytes()) + "B | peak: " +
                       std::to_string(defaults->PeakUsedBytes()) + "B | reserved: " + std::to_string(defaults->ReservedBytes()) + "B \n";
    EXPECT_TRUE(text.starts_with("Memory overview\n\n"));
    EXPECT_NE(text.find(line), SmallString::npos);
    EXPECT_NE(text.find("[ ALLOC_PROFILER ]"), SmallString::npos);
    manager->Deallocate(p, kMemDefault);
}

TEST(Core_MemoryManagerDebugAllocator, CommandLineChoosesDebugAllocatorAndMode)
{
    struct Case { std::vector<const char*> args; int mode; };
    // Without a value, or with one outside 0 to 2 such as 7, the mode is 2. The option name is
    // matched regardless of case, and a further option after the value does not disturb it.
    const Case cases[] = {
        {{"player", "-debugallocator"}, 2},
        {{"player", "-debugallocator", "0"}, 0},
        {{"player", "-debugallocator", "1"}, 1},
        {{"player", "-debugallocator", "2"}, 2},
        {{"player", "-debugallocator", "7"}, 2},
        {{"player", "-DebugAllocator", "1", "-batchmode"}, 1},
    };
    for (const Case& c : cases)
    {
        ScopedCommandLine commandLine(c.args);
        MemoryManager* manager = new MemoryManager(false);
        // Calls AttachThread directly because AttachMainThread would replace the arguments under
        // test with its own.
        manager->AttachThread(0);
        EXPECT_TRUE(manager->IsDebugAllocatorInUse());
        // The debug allocator takes the place of the whole standard set rather than joining it, so
        // exactly one allocator is registered and the cast below has the right type.
        ASSERT_EQ(manager->GetRegisteredAllocatorCount(), 1);
        BaseAllocator* debug = manager->GetRegisteredAllocator(0);
        EXPECT_STREQ(debug->GetName(), "ALLOC_DEBUG");
        EXPECT_EQ(static_cast<DebugAllocator*>(debug)->GetProtectionMode(), c.mode) << c.args.size();
        for (int label = 0; label < kMemLabelCount; ++label)
            EXPECT_EQ(manager->AllocatorForLabel(MemoryLabel(label)), debug);

        // Temporary requests are normally routed apart from the other labels, so they get a check
        // of their own: here they too end up in the debug allocator.
        void* p = manager->Allocate(10, 16, kMemTempAlloc);
        EXPECT_TRUE(debug->Owns(p));
        manager->Deallocate(p, kMemTempAlloc);
        manager->DetachThread();
        delete manager;
    }
}

TEST(Core_MemoryManagerGlobal, MacrosAndNewDeleteRouteThroughTheManager)
{
    MemoryManager& manager = GetMemoryManager();

    struct Tracked
    {
        explicit Tracked(int* counter) : counter(counter) { ++*counter; }
        ~Tracked() { --*counter; }
        int* counter;
    };
    int live = 0;
    // The macro ends in the type name of a placement new, so the second pair of parentheses holds
    // the constructor arguments.
    Tracked* t = QUARN_NEW(Tracked, kMemUtility)(&live);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(live, 1);
    EXPECT_NE(manager.FindOwningAllocator(t), nullptr);
    QUARN_DELETE(t, kMemUtility);
    EXPECT_EQ(live, 0);

#if QUARN_REPLACE_GLOBAL_NEW
    int* single = new int(5);
    EXPECT_NE(manager.FindOwningAllocator(single), nullptr);
    delete single;

    // C++ requires that new with length zero returns a distinct pointer for each live array, which
    // the one-byte blocks for empty requests provide.
    char* empty1 = new char[0];
    char* empty2 = new char[0];
    EXPECT_NE(empty1, empty2);
    delete[] empty1;
    delete[] empty2;

    // An alignment of 128 is beyond what plain operator new promises, so the compiler calls the
    // overload that takes an alignment, and that overload is covered as well.
    struct alignas(128) Wide { char bytes[128]; };
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    EXPECT_NE(manager.FindOwningAllocator(wide), nullptr);
    delete wide;

    // The heap's name holds only with the standard allocators installed. Before the attach the
    // block would come from the fallback heap, and with -debugallocator from ALLOC_DEBUG.
    if (manager.IsActive() && !manager.IsDebugAllocatorInUse())
    {
        int* routed = new int(1);
        EXPECT_STREQ(manager.FindOwningAllocator(routed)->GetName(), "IOS new_delete");
        delete routed;
    }
#endif
}

TEST(Core_MemoryManagerGlobal, ThreadAllocationCountCountsTheCallingThreadsRequests)
{
    // The checks below expect exact differences from this reading, so other code on this thread
    // must not allocate through the manager in between.
    const uint64_t before = GetThreadAllocationCount();
    void* block = QUARN_MALLOC(kMemUtility, 32);
    EXPECT_EQ(GetThreadAllocationCount(), before + 1);
    // A reallocation adds one to the count, whether or not the block has to move.
    block = QUARN_REALLOC(kMemUtility, block, 64);
    EXPECT_EQ(GetThreadAllocationCount(), before + 2);
    QUARN_FREE(kMemUtility, block);
    EXPECT_EQ(GetThreadAllocationCount(), before + 2) << "freeing is not an allocation";
    block = QUARN_REALLOC(kMemUtility, nullptr, 32);
    EXPECT_EQ(GetThreadAllocationCount(), before + 3) << "reallocating nothing is one request";
    QUARN_FREE(kMemUtility, block);

    uint64_t otherThreadCount = 0;
    std::thread other([&] {
        // Read inside the thread, so that anything the thread allocated while starting up is left
        // out. The result is read by the other thread only after the join.
        const uint64_t start = GetThreadAllocationCount();
        QUARN_FREE(kMemUtility, QUARN_MALLOC(kMemUtility, 16));
        otherThreadCount = GetThreadAllocationCount() - start;
    });
    other.join();
    EXPECT_EQ(otherThreadCount, 1u) << "each thread counts its own requests";
}

namespace
{
    // Each thread allocates under varying labels and frees half of its blocks
    // under a different label than they were allocated with.
    void HammerManager(MemoryManager* manager, unsigned seed, std::atomic<int>* corrupted)
    {
        const MemoryLabel labels[] = {kMemDefault, kMemBaseObject, kMemNewDelete, kMemTexture, kMemProfiler, kMemTempAlloc, kMemUtility};
        struct Block { unsigned char* p; size_t size; MemoryLabel label; unsigned char fill; };
        std::vector<Block> blocks;
        unsigned state = seed;
        // A simple linear congruential generator: the same seed gives the same numbers on every
        // run. The shift drops the low eight bits, which repeat with short periods in such
        // generators.
        auto next = [&state] { state = state * 1103515245u + 12345u; return state >> 8; };
        for (int step = 0; step < 4000; ++step)
        {
            // Below 64 live blocks about two steps in three allocate and the rest free. At 64 a
            // step has to free, and with no blocks it has to allocate, so the index below is not
            // taken modulo zero.
            if (blocks.size() < 64 && (next() % 3 != 0 || blocks.empty()))
            {
                MemoryLabel label = labels[next() % 7];
                // Most sizes lie between 1 and 300; about one in sixteen may reach 200000, which
                // mixes small and large requests in the same heap. The size is at least 1, so the
                // first and last byte exist.
                size_t size = 1 + next() % ((next() % 16 == 0) ? 200000 : 300);
                // The alignment is 16, 32 or 64, from a shift by 0, 1 or 2.
                unsigned char* p = static_cast<unsigned char*>(manager->Allocate(size, 16u << (next() % 3), label));
                unsigned char fill = static_cast<unsigned char>(next());
                std::memset(p, fill, size);
                blocks.push_back({p, size, label, fill});
            }
            else
            {
                size_t index = next() % blocks.size();
                Block b = blocks[index];
                // Fills the gap with the last entry and shortens the vector; the order of the
                // blocks does not matter, and it also works when the chosen one is the last.
                blocks[index] = blocks.back();
                blocks.pop_back();
                // Only the two ends are checked, which is where a write from a neighbouring or
                // overlapping block is most likely to show.
                if (b.p[0] != b.fill || b.p[b.size - 1] != b.fill)
                    corrupted->fetch_add(1);
                // Blocks from kMemTempAlloc keep their own label. Of the others about half are
                // freed under kMemUtility, which forces the owner search for blocks from other
                // heaps.
                bool wrongLabel = (next() & 1) && b.label != kMemTempAlloc;
                manager->Deallocate(b.p, wrongLabel ? kMemUtility : b.label);
            }
        }
        // Up to 64 blocks may be left after the last step. They are freed so that the callers can
        // expect each heap to return to its earlier count.
        for (const Block& b : blocks)
            manager->Deallocate(b.p, b.label);
    }
}

TEST_F(Core_MemoryManager, ConcurrentAllocationAndWrongLabelFreesKeepEveryHeapConsistent)
{
    // The baseline per heap is taken before the threads start, since a freshly installed heap need
    // not be empty.
    std::vector<int> before;
    std::vector<size_t> usedBefore;
    for (int i = 0; i < manager->GetRegisteredAllocatorCount(); ++i)
    {
        before.push_back(manager->GetRegisteredAllocator(i)->LiveBlockCount());
        usedBefore.push_back(manager->GetRegisteredAllocator(i)->UsedBytes());
    }

    std::atomic<int> corrupted(0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back(HammerManager, manager, 1000 + t, &corrupted);
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(corrupted.load(), 0);
    for (int i = 0; i < manager->GetRegisteredAllocatorCount(); ++i)
    {
        // Each heap is compared on its own: a block credited to the wrong heap would leave one
        // count too high and another too low, which a total over all heaps would hide.
        EXPECT_EQ(manager->GetRegisteredAllocator(i)->LiveBlockCount(), before[i]) << manager->GetRegisteredAllocator(i)->GetName();
        EXPECT_EQ(manager->GetRegisteredAllocator(i)->UsedBytes(), usedBefore[i]) << manager->GetRegisteredAllocator(i)->GetName();
    }
}

// A worker scheduled late (at process exit, under load) attaches while the
// main thread tears the allocators down: it must find them whole or gone,
// never half destroyed. The rounds run on a thread that stands in for the
// main thread: the per-thread slot of the temporary allocators is the
// process's own, so a round detaching the real main thread would destroy
// the test program's main-thread stack with it.
TEST(Core_MemoryManagerLifecycle, ThreadsAttachingWhileTheMainThreadDetachesFindTheAllocatorsWholeOrGone)
{
    // Remembered so that the end of the test can show that the rounds left this thread's temporary
    // allocator in place.
    StackAllocator* const programStack = TLSAllocator<StackAllocator>::GetCurrentThreadAllocator();
    std::thread([] {
        // From here on this thread counts as the main one, so its AttachThread installs the
        // allocators and its DetachThread takes them down.
        Thread::SetMainThreadID();
        for (int round = 0; round < 60; ++round)
        {
            // Built with temporary allocators, unlike the fixture's manager, so that attaching and
            // detaching also set up and remove each thread's own stack.
            MemoryManager* manager = new MemoryManager(true);
            AttachMainThread(manager);
            std::atomic<bool> go(false);
            std::vector<std::thread> workers;
            for (int t = 0; t < 3; ++t)
                workers.emplace_back([manager, &go] {
                    // The workers wait here so that their attaches start together with the
                    // teardown; otherwise the first could be finished before the last had been
                    // created.
                    while (!go.load())
                        std::this_thread::yield();
                    for (int i = 0; i < 20; ++i)
                    {
                        manager->AttachThread(16 * 1024);
                        manager->DetachThread();
                    }
                });
            // Released immediately before the detach, so the 60 attaches of a round, 20 from each
            // of three workers, overlap with the teardown.
            go.store(true);
            manager->DetachThread();
            for (std::thread& t : workers)
                t.join();
            // Checked after the workers are done: an attach that comes after the teardown must not
            // bring the allocators back.
            EXPECT_FALSE(manager->IsActive());
            EXPECT_EQ(manager->GetRegisteredAllocatorCount(), 0);
            // The workers use the manager until they end, so it can be deleted only after the
            // joins.
            delete manager;
        }
    }).join();
    // Makes the test program's own thread the main thread again. Without this, later fixtures
    // could not install their allocators and would fail in SetUp.
    Thread::SetMainThreadID();
    EXPECT_EQ(TLSAllocator<StackAllocator>::GetCurrentThreadAllocator(), programStack);
}

TEST(Core_MemoryManagerLifecycle, FallbackHeapIsSafeAcrossThreads)
{
    MemoryManager* manager = new MemoryManager(false); // never attached: everything on the fallback heap
    std::atomic<int> corrupted(0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back(HammerManager, manager, 77 + t, &corrupted);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(corrupted.load(), 0);
    // This manager served nobody but the four threads, and each frees all its blocks, so the count
    // is compared with zero and not with a baseline.
    EXPECT_EQ(manager->GetFallbackAllocator()->LiveBlockCount(), 0);
    // The fallback heap keeps at most its last pool while it serves the
    // process; housekeeping gives that back too.
    EXPECT_LE(manager->GetFallbackAllocator()->ReservedBytes(), size_t(MemoryManager::kFallbackPoolSize));
    manager->GetFallbackAllocator()->Housekeeping(true);
    EXPECT_EQ(manager->GetFallbackAllocator()->ReservedBytes(), 0u);
    // Checks the heap's internal structure once more after its last pool has been returned.
    EXPECT_TRUE(manager->GetFallbackAllocator()->VerifyHeap());
    delete manager;
}
