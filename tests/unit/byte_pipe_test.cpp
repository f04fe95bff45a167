#include "core/content/byte_pipe.hpp"

#include "poll.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::core::content {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string drain(BytePipe& pipe) {
    std::string out;
    while (auto block = pipe.pop()) out.append(reinterpret_cast<const char*>(block->bytes().data()), block->size);
    return out;
}

// A budget that never holds a pipe back: these cases are about the pipe's own window.
std::shared_ptr<ByteBudget> roomy() {
    return std::make_shared<ByteBudget>(1u << 20);
}

TEST(BytePipe, CarriesAStreamInOrderThroughASmallWindow) {
    // Far more bytes than the window holds, in pieces that straddle block ends.
    std::string sent;
    for (int i = 0; i < 200'000; ++i) sent.push_back(static_cast<char>('a' + i * 7 % 26));
    BytePipe pipe(roomy(), 1000, 3);
    std::jthread producer([&] {
        for (std::size_t at = 0; at < sent.size(); at += 777)
            ASSERT_TRUE(pipe.push(bytes_of(std::string_view(sent).substr(at, 777))));
        pipe.close(true);
    });
    EXPECT_EQ(drain(pipe), sent);
    producer.join();
    EXPECT_TRUE(pipe.finished_complete());
    EXPECT_FALSE(pipe.broken());
    EXPECT_EQ(pipe.pushed(), sent.size());
}

TEST(BytePipe, AbandoningReleasesAWaitingProducer) {
    BytePipe pipe(roomy(), 16, 2);
    std::string big(1000, 'x');
    std::jthread producer([&] { EXPECT_FALSE(pipe.push(bytes_of(big))); });
    // Take one block so the producer is surely past the first ones, then give up.
    ASSERT_TRUE(pipe.pop().has_value());
    pipe.abandon();
    producer.join();
    EXPECT_FALSE(pipe.push(bytes_of("more")));
}

TEST(BytePipe, BrokenOrShortStreamsNeverCountAsComplete) {
    {
        BytePipe pipe(roomy(), 8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abc")));
        pipe.mark_broken();
        EXPECT_FALSE(pipe.push(bytes_of("def")));
        pipe.close(true);
        EXPECT_FALSE(pipe.pop().has_value());
        EXPECT_TRUE(pipe.broken());
        EXPECT_FALSE(pipe.finished_complete());
    }
    {
        BytePipe pipe(roomy(), 8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abcdefghij")));
        pipe.close(false);
        EXPECT_EQ(drain(pipe), "abcdefghij");
        EXPECT_FALSE(pipe.finished_complete());
    }
    {
        // Closed complete, but a block is still waiting to be read.
        BytePipe pipe(roomy(), 8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abcdefghij")));
        pipe.close(true);
        EXPECT_FALSE(pipe.finished_complete());
        EXPECT_EQ(drain(pipe), "abcdefghij");
        EXPECT_TRUE(pipe.finished_complete());
    }
}

// Streams whose consumers have not started, each with a window of its own far larger than its share:
// together they never hold more than the budget they share, and once read every stream arrives whole.
TEST(BytePipe, PipesSharingABudgetHoldNoMoreThanItTogether) {
    constexpr std::size_t kBlock = 1000;
    constexpr int kPipes = 4;
    auto budget = std::make_shared<ByteBudget>(6 * kBlock);
    std::vector<std::unique_ptr<BytePipe>> pipes;
    std::vector<std::string> sent(kPipes);
    for (int p = 0; p < kPipes; ++p) {
        // Eight blocks each: 32 together.
        pipes.push_back(std::make_unique<BytePipe>(budget, kBlock, 8));
        for (int i = 0; i < 40'000; ++i) sent[p].push_back(static_cast<char>('a' + (i * 7 + p) % 26));
    }
    std::vector<std::jthread> producers;
    for (int p = 0; p < kPipes; ++p)
        producers.emplace_back([&, p] {
            for (std::size_t at = 0; at < sent[p].size(); at += 777)
                EXPECT_TRUE(pipes[p]->push(bytes_of(std::string_view(sent[p]).substr(at, 777))));
            pipes[p]->close(true);
        });
    // Every producer has taken what it may and waits for the budget, or the bound is broken already.
    ASSERT_TRUE(test::poll_until([&] { return budget->waiting() == kPipes || budget->held() > budget->limit(); }));
    EXPECT_LE(budget->most_held(), budget->limit());

    std::vector<std::string> received(kPipes);
    {
        std::vector<std::jthread> consumers;
        for (int p = 0; p < kPipes; ++p) consumers.emplace_back([&, p] { received[p] = drain(*pipes[p]); });
    }
    producers.clear();
    for (int p = 0; p < kPipes; ++p) {
        EXPECT_EQ(received[p], sent[p]) << p;
        EXPECT_TRUE(pipes[p]->finished_complete()) << p;
    }
    EXPECT_LE(budget->most_held(), budget->limit());
}

// A producer waiting for a budget that other streams hold stops as soon as its own stream ends.
TEST(BytePipe, AProducerWaitingForTheBudgetStopsWhenItsStreamEnds) {
    for (const bool abandon : {true, false}) {
        auto budget = std::make_shared<ByteBudget>(2000);
        BytePipe other(budget, 1000, 8);
        ASSERT_TRUE(other.push(bytes_of(std::string(2000, 'x'))));
        BytePipe pipe(budget, 1000, 8);
        auto pushed = std::async(std::launch::async, [&] { return pipe.push(bytes_of("more")); });
        ASSERT_TRUE(test::poll_until([&] { return budget->waiting() == 1; }));
        if (abandon)
            pipe.abandon();
        else
            pipe.mark_broken();
        const bool ended = pushed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Whatever happened, the other stream's memory lets the producer go before the test ends.
        other.abandon();
        EXPECT_TRUE(ended) << (abandon ? "abandoned" : "broken");
        EXPECT_FALSE(pushed.get());
    }
}

// Dropped blocks stay for the next of their size and still count; a block of another size gets the room
// they hold instead of waiting for it.
TEST(ByteBudget, KeepsDroppedBlocksForTheirSizeAndFreesThemForOthers) {
    ByteBudget budget(2500);
    {
        auto first = budget.take(1000, {});
        auto second = budget.take(1000, {});
        EXPECT_EQ(budget.held(), 2000u);
    }
    EXPECT_EQ(budget.held(), 2000u);
    auto again = budget.take(1000, {});
    EXPECT_EQ(budget.held(), 2000u);
    auto other = budget.take(1500, {});
    ASSERT_TRUE(other);
    EXPECT_EQ(other.capacity(), 1500u);
    EXPECT_EQ(budget.held(), 2500u);
    EXPECT_EQ(budget.most_held(), 2500u);
}

}  // namespace
}  // namespace halvenport::core::content
