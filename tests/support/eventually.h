// Waiting for what another thread or process does by itself.
#pragma once

#include <chrono>
#include <thread>

namespace zv::test {

// How long a test waits for something that is to happen before it takes it for never happening.
// Only a failing test waits that long, so the bound is generous: a child program, Wine or the X
// server may be slow on a machine whose cores are all busy with other work.
inline constexpr std::chrono::seconds WAIT_BOUND{120};

// Waits for *condition*, asking it every 50 ms, for up to WAIT_BOUND; returns its last answer.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace zv::test
