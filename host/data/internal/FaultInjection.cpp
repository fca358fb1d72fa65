/*
 * Counts insertions down atomically to the one that fails.
 */
#include "host/data/internal/FaultInjection.h"

#include <atomic>

namespace ddl::faults {

namespace {
std::atomic<int> countdown{0};
}

void failInsertion(int n) {
    countdown = n;
}

bool insertionFails() {
    int left = countdown.load();
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    // The count before this call's decrement: armed with 2, calls see 2, then 1.
    return left == 1;
}

} // namespace ddl::faults
