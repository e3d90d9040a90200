// Waiting for what another thread or process does by itself.
#pragma once

#include <chrono>
#include <thread>

namespace zv::test {

// Waits up to 15 s for *condition*, asking it every 50 ms; returns its last answer. Long enough
// for a script that acts about once a second, and for a child program under a loaded machine.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 300 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace zv::test
