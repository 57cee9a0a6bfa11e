// The batch-delete thread at process end: a test or benchmark program whose
// engine stays up has the thread stopped by the runtime clean-ups before the
// object core and the tables its destructors use go.
#include "Runtime/Serialize/BatchDelete.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace
{
TEST(Serialize_BatchDeleteShutdown, TheProcessEndStopsTheThreadBeforeTheCleanUpsBelowIt)
{
    const RuntimeInitCleanupTable& table = GetRuntimeInitCleanupTable();
    int stop = -1;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        if (table.GetEntry(i).order == kBatchDeleteCleanupOrder)
            stop = i;
    }
    ASSERT_GE(stop, 0);
    // Clean-ups run from the last entry to the first: every entry of a lower
    // order (the object core's, the message list's, the pools') runs after it.
    for (int i = stop + 1; i < table.GetCount(); ++i)
        EXPECT_GE(table.GetEntry(i).order, kBatchDeleteCleanupOrder) << "entry " << i;

    const bool wasRunning = IsBatchDeleteThreadRunning();
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    table.GetEntry(stop).cleanup(table.GetEntry(stop).context);
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    if (wasRunning)
        StartBatchDeleteThread();
}
}  // namespace
