#pragma once

// The one timed wait of the test programs and the benchmarks: it looks at
// its condition until the condition holds or the time is up, whichever comes
// first. Where the toolkit runs in the same process, probe::WaitUntil
// (support/WindowProbe.h) is this wait with the toolkit settled before each
// look.
#include <chrono>
#include <thread>

namespace drenlow_test
{
// True once done() holds, false when the timeout passes first; done() is
// looked at once more at the deadline. Between two looks it sleeps `step`,
// for what it waits on comes from outside (the X server, another process).
template <typename Done>
bool PollUntil(Done done, std::chrono::milliseconds timeout, std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (done())
            return true;
        if (late)
            return false;
        std::this_thread::sleep_for(step);
    }
}
} // namespace drenlow_test
