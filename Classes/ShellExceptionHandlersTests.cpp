#include "Classes/ShellExceptionHandlers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Threads/Thread.h"

namespace
{
void PreviousHandlerSaysSo()
{
    std::fputs("previous handler ran\n", stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
void ThrowUncaught() noexcept
{
    // The log goes to standard output; the death test reads standard error.
    dup2(2, 1);
    std::set_terminate(&PreviousHandlerSaysSo);
    InstallUncaughtExceptionHandler();
    // Nothing catches it: leaving a noexcept function ends in terminate.
    throw std::runtime_error("boom");
}
#pragma GCC diagnostic pop
}  // namespace

TEST(Shell_ExceptionHandlers, AnUncaughtExceptionIsLoggedThenReachesThePreviousHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ThrowUncaught(), ::testing::ExitedWithCode(3),
                "Uncaught exception: std::runtime_error: boom\n(.|\n)*previous handler ran");
}

TEST(Shell_ExceptionHandlers, AbortOnlyOnTheMainThread)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    std::thread worker([] { ShellAbortProcess(); });  // returns without effect
    worker.join();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ShellAbortProcess(), "");
}
