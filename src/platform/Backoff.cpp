#include "platform/Backoff.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

namespace platform {
namespace {

std::mutex spreadMutex;  // backoffs live on the window thread, but nothing forbids a worker

std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

double BackoffSpread() {
    std::lock_guard<std::mutex> lock(spreadMutex);
    return std::uniform_real_distribution<double>(1.0, 1.2)(Generator());
}

void SeedBackoffSpreadForTesting(uint64_t seed) {
    std::lock_guard<std::mutex> lock(spreadMutex);
    Generator().seed(seed);
}

std::chrono::milliseconds Backoff::Next() {
    // Past six doublings the wait is at its longest anyway; the shift must not overflow.
    const int doublings = std::min(failures_, 16);
    if (failures_ < 1000000) ++failures_;
    const auto base = std::min(kFirst * (int64_t{1} << doublings), kLongest);
    const double spread = BackoffSpread();
    return std::chrono::milliseconds(
        static_cast<int64_t>(std::llround(static_cast<double>(base.count()) * spread)));
}

}  // namespace platform
