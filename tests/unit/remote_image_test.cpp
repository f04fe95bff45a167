// The remote picture cache: which addresses may be fetched, freshness by file age, the stale copy
// when a download fails, the body cap, the start-up trim, and two writers of one URL.
#include "core/desktop/remote_image.hpp"
#include "api/client_factory.hpp"
#include "core/content/sha256.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
namespace remote = core::desktop::remote_image;
using testing::FakeBackend;
using testing::ScriptedReply;

// The `why` text is streamed into a failed expectation, so a broken row names the part of the rule
// it stands for.
TEST(RemoteImageUrl, RuleTable) {
    const std::string prefix = "https://cdn.example/";
    struct Case {
        std::string url;
        bool allowed;
        const char* why;
    };
    // The first two rows sit on either side of the length limit, counted in bytes: the prefix has
    // 20, so 2028 letters make 2048 and pass, and 2029 make 2049 and fail. The non-ASCII rows come
    // as a pair of ideas: the Unicode blanks are refused, while the last row shows that accented
    // letters are not refused along with them.
    const Case cases[] = {
        {prefix + std::string(2048 - prefix.size(), 'a'), true, "2048 bytes"},
        {prefix + std::string(2049 - prefix.size(), 'a'), false, "2049 bytes"},
        {"https://", true, "the scheme alone passes the rule"},
        {"https:/", false, "shorter than 8 bytes"},
        {"HTTPS://cdn.example/a.png", false, "upper-case scheme"},
        {"http://cdn.example/a.png", false, "plain http"},
        {"/media/a.png", false, "relative path"},
        {"https://cdn.example/a b.png", false, "a blank"},
        {"https://cdn.example/a\tb.png", false, "a tab"},
        {"https://cdn.example/a\nb.png", false, "a line feed"},
        {"https://cdn.example/a\u00a0b.png", false, "U+00A0"},
        {"https://cdn.example/a\u3000b.png", false, "U+3000"},
        {"https://cdn.example/a\u2009b.png", false, "U+2009"},
        {"https://cdn.example/ação.png", true, "other non-ASCII letters pass"},
    };
    for (const Case& c : cases) EXPECT_EQ(remote::is_allowed_image_url(c.url), c.allowed) << c.why;
}

TEST(RemoteImageUrl, AvatarRouteTable) {
    struct Case {
        const char* base;
        const char* url;
        bool avatar;
    };
    const Case cases[] = {
        {"https://api.example", "https://api.example/api/avatars/u1.png", true},
        {"https://api.example//", "https://api.example/api/avatars/u1.png", true},
        {"https://api.example/v2", "https://api.example/v2/api/avatars/u1.png", true},
        {"https://api.example/v2", "https://api.example/api/avatars/u1.png", false},
        {"https://api.example", "https://api.example/api/users/u1.png", false},
        {"https://api.example", "https://other.example/api/avatars/u1.png", false},
        {"http://api.example", "http://api.example/api/avatars/u1.png", false},
        {"https:/", "https://api/avatars/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remote::is_avatar_api_path(c.base, c.url), c.avatar) << c.base << " " << c.url;
}

TEST(RemoteImageCache, PathIsTheUrlHashUnderTheCacheHome) {
    test::TempDir home;
    // Points the cache at the temporary directory, so the test does not touch the cache of the
    // user who runs it. It is declared after `home` because it takes that directory's path.
    test::ScopedEnv cache("XDG_CACHE_HOME", home.path().c_str());
    const std::string url = "https://cdn.example/a.png";
    EXPECT_EQ(remote::image_cache_dir(), home.path() / "halvenport" / "images");
    // The file name is the hex SHA-256 of the URL text, always 64 characters, so slashes, length
    // or odd letters in a URL cannot affect where the file lands.
    EXPECT_EQ(remote::image_cache_path(url),
              home.path() / "halvenport" / "images" / core::content::to_hex(core::content::sha256_of(url)));
    EXPECT_FALSE(fs::exists(remote::image_cache_dir())) << "naming the directory creates nothing";
}

// The clock is an argument here, which lets the boundary be tested to the second. A week is 7 * 24
// * 3600 = 604,800 seconds: one second less is fresh, the full week is not. An age of -5 is a file
// dated five seconds in the future, which must not count as fresh, or a wrong clock could keep a
// picture for a long time.
TEST(RemoteImageCache, FreshnessTable) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        std::chrono::seconds age;
        bool fresh;
    };
    const Case cases[] = {{std::chrono::seconds(0), true},
                          {std::chrono::seconds(604'799), true},
                          {std::chrono::seconds(604'800), false},
                          {std::chrono::seconds(-5), false}};
    for (const Case& c : cases) EXPECT_EQ(remote::is_fresh(now - c.age, now), c.fresh) << c.age.count();
}

// The bytes of a tiny PNG file header are enough for the cache: it keeps files by their leading bytes.
std::string png_bytes(std::string tail = "pixels") {
    // The count of 8 takes the signature without the literal's closing null. BodyCapTable relies
    // on this length when it sizes its bodies; with the default tail the result has 14 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) + tail;
}

// Dates a file `age` before now; a negative age puts it in the future. Cutting to whole seconds
// can make the file up to a second older than asked, so an age of exactly a week cannot slip back
// to fresh. A failed ASSERT here leaves this helper, not the test that called it.
void set_age(const fs::path& path, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    timeval times[2] = {{static_cast<time_t>(secs), 0}, {static_cast<time_t>(secs), 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so no late flush can change
    // the file's date after a following set_age.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A TLS server, a client that knows its certificate authority and a cache directory of its own for
// each test. TLS is needed because the URL rule refuses plain http before anything is fetched.
class RemoteImageFetch : public ::testing::Test {
protected:
    test::TempDir home;
    test::ScopedEnv cache{"XDG_CACHE_HOME", home.path().c_str()};
    FakeBackend backend{FakeBackend::Options{.tls = true}};
    api::HttpClient client = api::make_http_client({.timeout = std::chrono::seconds(30), .ca_file = backend.ca_file()});
    // Declared last, so it is destroyed first, while the client and the backend still exist.
    base::Runtime runtime;

    std::string url(std::string_view path) const { return backend.tls_base_url() + std::string(path); }
    std::expected<std::string, api::RequestError> fetch(const std::string& address) {
        return testing::run_task(runtime, remote::fetch_remote_image(client, runtime, address));
    }
};

TEST_F(RemoteImageFetch, FreshCopyIsUsedWithoutARequestAndAWeekOldOneIsFetchedAgain) {
    backend.route("GET", "/media/a.png", ScriptedReply{.body = png_bytes("new"), .content_type = "image/png"});
    const std::string address = url("/media/a.png");
    const fs::path file = remote::image_cache_path(address);
    struct Case {
        std::chrono::seconds age;
        std::string expected;
        std::size_t requests;
    };
    // The fresh case stays a minute short of a week: a loaded machine may take seconds to reach the check.
    // The exact boundary is covered where the clock is given.
    const Case cases[] = {{std::chrono::seconds(604'740), png_bytes("old"), 0},
                          {std::chrono::seconds(604'800), png_bytes("new"), 1},
                          {std::chrono::seconds(-3600), png_bytes("new"), 1}};
    // The old picture is written again in each round, since a download in the round before
    // replaced it. set_age must come after write_file, because writing sets the date to now. The
    // request count then tells a cached answer from a fetched one.
    for (const Case& c : cases) {
        write_file(file, png_bytes("old"));
        set_age(file, c.age);
        backend.clear_requests();
        auto bytes = fetch(address);
        ASSERT_TRUE(bytes) << bytes.error().detailed();
        EXPECT_EQ(*bytes, c.expected) << c.age.count();
        EXPECT_EQ(backend.requests_to("/media/a.png").size(), c.requests) << c.age.count();
    }
    EXPECT_EQ(test::read_text(file), png_bytes("new")) << "a download replaces the cached file";
}

TEST_F(RemoteImageFetch, StaleCopyStandsInForAFailedDownload) {
    backend.route("GET", "/media/broken.png", testing::json_reply(500, "{}"));
    // Nothing is expected to listen on port 1, so this row fails while connecting, where the other
    // row fails with a status from a live server.
    const std::string refused = "https://127.0.0.1:1/media/a.png";
    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {{url("/media/broken.png"), "HTTP 500 Internal Server Error"}, {refused, "download falhou"}};
    for (const Case& c : cases) {
        const fs::path file = remote::image_cache_path(c.address);
        // Without a cached file there is nothing to fall back on, so the first fetch has to show
        // the download's own error.
        fs::remove(file);
        auto without = fetch(c.address);
        ASSERT_FALSE(without);
        EXPECT_EQ(without.error().message(), c.error);

        write_file(file, png_bytes("stale"));
        // Thirty days is well past the week, so the copy cannot be answered as fresh; it comes
        // back after the download has failed, as a plain success.
        set_age(file, std::chrono::hours(24 * 30));
        auto with = fetch(c.address);
        ASSERT_TRUE(with) << with.error().detailed();
        EXPECT_EQ(*with, png_bytes("stale"));
    }
}

TEST_F(RemoteImageFetch, BodyCapTable) {
    const std::uint64_t cap = remote::kMaxBodyBytes;
    struct Case {
        const char* path;
        std::uint64_t size;
        bool chunked;
        bool ok;
    };
    // The cap itself is allowed and one byte more is not. A chunked reply announces no total
    // length, so there the excess can be noticed only while the body arrives.
    const Case cases[] = {{"/media/exact.png", cap, false, true},
                          {"/media/over.png", cap + 1, false, false},
                          {"/media/chunked-exact.png", cap, true, true},
                          {"/media/chunked-over.png", cap + 1, true, false}};
    for (const Case& c : cases) {
        // png_bytes puts 8 bytes in front, so the filler is 8 short and the body comes to exactly
        // c.size.
        auto body = std::make_shared<const std::string>(png_bytes(std::string(c.size - 8, 'x')));
        ScriptedReply reply{.content_type = "image/png", .chunked = c.chunked};
        reply.shared_body = body;
        // The view points into the string that shared_body owns, so the reply has to carry both.
        reply.shared_view = *body;
        backend.route("GET", c.path, reply);
        auto bytes = fetch(url(c.path));
        EXPECT_EQ(bytes.has_value(), c.ok) << c.path;
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.size);
        } else {
            EXPECT_EQ(bytes.error().message(), "imagem grande demais") << c.path;
        }
    }
}

// A login page answered with 200 looks like a successful download. If it were stored, it would be
// handed out as a fresh picture for the next week.
TEST_F(RemoteImageFetch, OnlyPictureFilesEnterTheCache) {
    backend.route("GET", "/portal", ScriptedReply{.body = "<html>login</html>", .content_type = "text/html"});
    auto page = fetch(url("/portal"));
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, "<html>login</html>") << "the body still goes back; decoding refuses it";
    EXPECT_FALSE(fs::exists(remote::image_cache_path(url("/portal"))));
}

TEST_F(RemoteImageFetch, RefusedUrlIsNeverFetched) {
    auto bytes = fetch("http://127.0.0.1/a.png");
    ASSERT_FALSE(bytes);
    // The wording shows that the URL rule turned the address down, not a failed connection, which
    // would read "download falhou".
    EXPECT_EQ(bytes.error().message(), "URL de imagem não permitida");
}

TEST_F(RemoteImageFetch, TwoConcurrentWritesOfOneUrlLeaveOneWholeFile) {
    const std::string body = png_bytes(std::string(2 * 1024 * 1024, 'z'));
    // The delay keeps the first reply back long enough for the second fetch to start, so that the
    // two downloads overlap.
    backend.route("GET", "/media/big.png",
                  ScriptedReply{.body = body, .content_type = "image/png", .delay = std::chrono::milliseconds(50)});
    const std::string address = url("/media/big.png");
    auto first = boost::asio::co_spawn(runtime.executor(), remote::fetch_remote_image(client, runtime, address),
                                       boost::asio::use_future);
    auto second = boost::asio::co_spawn(runtime.executor(), remote::fetch_remote_image(client, runtime, address),
                                        boost::asio::use_future);
    ASSERT_TRUE(first.get());
    ASSERT_TRUE(second.get());
    // Comparing the whole body catches a file that was mixed from both writers or cut short. The
    // directory is searched for leftover .part files after both futures are done.
    EXPECT_EQ(test::read_text(remote::image_cache_path(address)), body);
    for (const auto& entry : fs::directory_iterator(remote::image_cache_dir()))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

TEST(RemoteImagePrune, KeepsTheBudgetDeletingOldestFirst) {
    test::TempDir dir;
    const std::uint64_t budget = remote::kCacheBudgetBytes;
    // Sparse files: the sizes count, not the disk they take.
    auto make = [&](const char* name, std::uint64_t size, std::chrono::seconds age) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).put('x');
        fs::resize_file(path, size);
        // The age is set last, because writing and resizing the file both change its date.
        set_age(path, age);
    };
    struct Case {
        std::uint64_t newest_size;
        std::vector<const char*> left;
    };
    // Two files of 1000 bytes and one of budget - 2000 fill the budget exactly, and nothing goes.
    // One byte more and the oldest is deleted, which leaves budget - 999. The .part file counts
    // like the others. The names are listed in sorted order, since a directory is read in no fixed
    // order.
    const Case cases[] = {
        {budget - 2000, {"middle.part", "newest", "oldest"}},
        {budget - 2000 + 1, {"middle.part", "newest"}},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
        make("oldest", 1000, std::chrono::hours(3));
        make("middle.part", 1000, std::chrono::hours(2));
        make("newest", c.newest_size, std::chrono::hours(1));
        remote::prune_image_cache_dir(dir.path(), budget);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
        std::ranges::sort(left);
        EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end())) << c.newest_size;
    }
    remote::prune_image_cache_dir(dir / "missing", budget);  // silently nothing
}

// The base is state of the whole process and the first call fixes it, so an earlier call in the
// same process would decide what this test sees.
TEST(RemoteImageBase, FirstValueWinsWithoutTrailingSlashes) {
    remote::set_image_base_url("https://api.example//");
    remote::set_image_base_url("https://other.example");
    EXPECT_EQ(remote::image_base_url(), "https://api.example");
}

}  // namespace
}  // namespace halvenport
