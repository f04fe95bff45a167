#include "core/content/byte_pipe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace halvenport::core::content {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string drain(BytePipe& pipe) {
    std::string out;
    while (auto block = pipe.pop()) {
        out.append(reinterpret_cast<const char*>(block->data.get()), block->size);
        pipe.recycle(std::move(*block));
    }
    return out;
}

TEST(BytePipe, CarriesAStreamInOrderThroughASmallWindow) {
    // Far more bytes than the window holds, in pieces that straddle block ends.
    std::string sent;
    for (int i = 0; i < 200'000; ++i) sent.push_back(static_cast<char>('a' + i * 7 % 26));
    BytePipe pipe(1000, 3);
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
    BytePipe pipe(16, 2);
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
        BytePipe pipe(8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abc")));
        pipe.mark_broken();
        EXPECT_FALSE(pipe.push(bytes_of("def")));
        pipe.close(true);
        EXPECT_FALSE(pipe.pop().has_value());
        EXPECT_TRUE(pipe.broken());
        EXPECT_FALSE(pipe.finished_complete());
    }
    {
        BytePipe pipe(8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abcdefghij")));
        pipe.close(false);
        EXPECT_EQ(drain(pipe), "abcdefghij");
        EXPECT_FALSE(pipe.finished_complete());
    }
    {
        // Closed complete, but a block is still waiting to be read.
        BytePipe pipe(8, 4);
        ASSERT_TRUE(pipe.push(bytes_of("abcdefghij")));
        pipe.close(true);
        EXPECT_FALSE(pipe.finished_complete());
        EXPECT_EQ(drain(pipe), "abcdefghij");
        EXPECT_TRUE(pipe.finished_complete());
    }
}

}  // namespace
}  // namespace halvenport::core::content
