// The growing wait of a failed request: its doubling, its ceiling, its spread and its reset.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/Backoff.h"

namespace {

using namespace std::chrono_literals;
using platform::Backoff;

TEST(BackoffTest, DoublesFromTwoSecondsToTwoMinutesWithinTheSpread) {
    platform::SeedBackoffSpreadForTesting(7);
    Backoff backoff;
    const std::vector<std::chrono::milliseconds> bases = {2s, 4s, 8s, 16s, 32s, 64s, 120s, 120s};
    std::set<double> factors;
    for (size_t i = 0; i < bases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto wait = backoff.Next();
        EXPECT_GE(wait, bases[i]);
        EXPECT_LE(wait.count(), bases[i].count() * 12 / 10);
        factors.insert(static_cast<double>(wait.count()) / static_cast<double>(bases[i].count()));
    }
    // A spread that is always the same factor would bring every copy back in step.
    EXPECT_GT(factors.size(), 4u);
    // Many failures later it stays at the ceiling, never overflows into a short wait.
    for (int i = 0; i < 100; ++i) backoff.Next();
    EXPECT_GE(backoff.Next(), 120s);

    backoff.Reset();
    EXPECT_LE(backoff.Next().count(), 2400);
}

TEST(BackoffTest, SeededSpreadRepeats) {
    const auto waits = [] {
        platform::SeedBackoffSpreadForTesting(42);
        Backoff backoff;
        std::vector<std::chrono::milliseconds> out;
        for (int i = 0; i < 8; ++i) out.push_back(backoff.Next());
        return out;
    };
    EXPECT_EQ(waits(), waits());
}

}  // namespace
