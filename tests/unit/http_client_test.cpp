/*
 * Runs an HTTP client against in-process servers on loopback and checks both sides: the result the
 * caller gets, and the requests the server recorded. Most tests script a route or an object first,
 * send a request through a coroutine that the test thread waits for, then read back what arrived.
 * The recording is shared by a whole server, so tests that loop over cases clear it or build a new
 * server before counting again. Later tests cover client threads, process-wide shutdown, TLS,
 * redirects and address classification. The last ones check the fake server itself, because the
 * client tests rely on its recording, pushes and one-at-a-time handlers.
 */
#include "api/http_client.hpp"
#include "api/api_client.hpp"
#include "api/client_factory.hpp"
#include "fake_backend.hpp"
#include "poll.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace halvenport::api {
namespace {

using testing::FakeBackend;
using testing::json_reply;
using testing::ObjectFaults;
using testing::run_task;
using testing::ScriptedReply;
using namespace std::chrono_literals;

// The members are destroyed in reverse order: the client goes first, then the server, and the
// runtime that drives the coroutines goes last. Keep the runtime declared first when adding
// members.
class HttpClientTest : public ::testing::Test {
protected:
    // Blocks the test thread until the coroutine has finished, so lambdas and locals captured by
    // reference outlive the transfer. The client is a parameter so that tests with their own
    // options can use the same helper.
    HttpResult send(const HttpClient& client, HttpRequest request, TransferFlags flags = {}) {
        return run_task(runtime, client.send(std::move(request), std::move(flags)));
    }

    // Sets only the URL; the method stays at the request's default, which the tests expect to
    // arrive as GET. Callers pass a path with its leading slash, since it is appended directly to
    // the base URL.
    HttpRequest get(std::string path) {
        HttpRequest request;
        request.url = server.base_url() + path;
        return request;
    }

    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    FakeBackend server;
    HttpClient client = make_http_client();
};

TEST_F(HttpClientTest, GetReturnsStatusHeadersAndBodyAndSendsOnlyWhatItWasGiven) {
    ScriptedReply reply = json_reply(200, R"({"ok":true})");
    // The spaces around the value are deliberate: the lookup below expects "spaced value" with its
    // inner space kept and the outer ones gone. It also asks for the name in another letter case.
    reply.headers.emplace_back("X-Extra", "  spaced value ");
    server.route("GET", "/hello", reply);

    HttpRequest request = get("/hello?x=1");
    request.headers.emplace_back("X-Custom", "abc");
    const HttpResult result = send(client, request);

    ASSERT_TRUE(result.has_value()) << result.error().to_error().detailed();
    EXPECT_EQ(result->status(), 200);
    EXPECT_EQ(result->body, R"({"ok":true})");
    EXPECT_EQ(result->header("content-type"), "application/json");
    EXPECT_EQ(result->header("X-EXTRA"), "spaced value");

    const auto seen = server.requests_to("/hello");
    // The size check has to be an ASSERT, because the lines after it index element 0 and would
    // read past an empty vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].query, "x=1");
    EXPECT_EQ(seen[0].header("x-custom"), "abc");
    // A plain client must not add these headers by itself. The download client further down does
    // send a user-agent, so that header comes from how a client is made and not from the transfer
    // code.
    EXPECT_FALSE(seen[0].header("content-type"));
    EXPECT_FALSE(seen[0].header("user-agent"));
    EXPECT_FALSE(seen[0].header("authorization"));
}

TEST_F(HttpClientTest, JsonAndRawBodiesAreSentByteForByteWithTheirContentType) {
    server.route("POST", "/json", json_reply(201, "{}"));
    server.route("PUT", "/raw", json_reply(200, "{}"));
    server.route("DELETE", "/none", json_reply(204, ""));

    // Holds characters outside ASCII and a null member, so a step that re-encoded or rebuilt the
    // JSON would show up in the byte comparison below.
    const std::string json_body = "{\"a\":\"ção\",\"b\":null}";
    ASSERT_TRUE(send(client, json_request("POST", server.base_url() + "/json", json_body)));

    HttpRequest raw = get("/raw");
    raw.method = "PUT";
    // The length of 10 is needed because the bytes include a NUL: built from the literal alone,
    // the string would end after 8 bytes and the last two would never be tested.
    raw.body = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
    raw.content_type = "application/octet-stream";
    // The request is passed as a copy, which leaves raw.body intact for the comparison with what
    // the server received.
    ASSERT_TRUE(send(client, raw));

    // No body is set at all, which is different from an empty JSON body: the server must see
    // neither content nor a content-type header.
    HttpRequest none = get("/none");
    none.method = "DELETE";
    const HttpResult deleted = send(client, none);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status(), 204);
    EXPECT_EQ(deleted->body, "");

    const auto posted = server.requests_to("/json");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].body, json_body);
    EXPECT_EQ(posted[0].header("content-type"), "application/json");
    const auto put = server.requests_to("/raw");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].body, *raw.body);
    EXPECT_EQ(put[0].header("content-type"), "application/octet-stream");
    const auto removed = server.requests_to("/none");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].body, "");
    EXPECT_FALSE(removed[0].header("content-type"));
}

TEST_F(HttpClientTest, HeaderValuesThatCouldSmuggleHeadersAreRefusedBeforeSending) {
    server.route("GET", "/h", json_reply(200, "{}"));
    for (const std::string& value :
         std::vector<std::string>{"a\r\nX-Injected: 1", "a\nb", std::string("a\0b", 3), "a\x7f"}) {
        HttpRequest request = get("/h");
        request.headers.emplace_back("Authorization", "Bearer " + value);
        const HttpResult result = send(client, request);
        ASSERT_FALSE(result);
        // A refused header is reported as a request error without a head, the same shape as a
        // failed connection. Callers that need to tell the two apart cannot do so by kind alone.
        EXPECT_EQ(result.error().kind, HttpError::Kind::Request);
        EXPECT_FALSE(result.error().head_received());
        // The refused value never shows up in the texts.
        EXPECT_EQ(result.error().to_error().detailed().find("Bearer"), std::string::npos);
    }
    // Checked once after the loop: none of the four values may have led to a request, not even one
    // with the header left out.
    EXPECT_TRUE(server.requests_to("/h").empty());

    // The counterpart to the refusals: a tab and bytes above 0x7f are allowed in a value, while
    // CR, LF, NUL and 0x7f are not. A filter that accepted only printable ASCII would fail here.
    HttpRequest fine = get("/h");
    fine.headers.emplace_back("Authorization", "Bearer t\xc3\xa9st\tx");
    EXPECT_TRUE(send(client, fine));
}

TEST_F(HttpClientTest, TransportFailureNamesTheUrlWithoutItsQuery) {
    // A port nobody listens on: bind one, then close it.
    std::uint16_t port = 0;
    {
        FakeBackend gone;
        port = gone.port();
    }
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/file.pak?X-Signature=secret&token=abc";
    const HttpResult result = send(client, request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Request);
    // Compares the whole text, so the URL has to end right at the path: everything from the
    // question mark on is cut, whatever the parameters are called.
    EXPECT_EQ(result.error().message,
              "error sending request for url (http://127.0.0.1:" + std::to_string(port) + "/file.pak)");
    // The detailed form is searched separately because it may carry more text than the message,
    // and the query must not return through that route.
    const std::string detailed = result.error().to_error().detailed();
    EXPECT_EQ(detailed.find("secret"), std::string::npos);
    EXPECT_EQ(detailed.find('?'), std::string::npos);
}

TEST_F(HttpClientTest, WholeRequestLimitCoversATricklingBody) {
    ScriptedReply slow = json_reply(200, std::string(200, 'x'));
    slow.trickle = 50ms;  // ten seconds for the whole body; the head goes out at once
    server.route("GET", "/slow", slow);
    // The body would need 200 × 50 ms = 10 s, so the 2 s limit falls in the middle of it. Data
    // keeps flowing all the while, which shows that the limit counts total time and not silence.
    const HttpClient limited = make_http_client(HttpClientOptions{.timeout = 2s});

    const HttpResult result = send(limited, get("/slow"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Timeout);
    EXPECT_EQ(result.error().status, 200);  // the head had arrived: the body could not be read
    EXPECT_EQ(result.error().message, "operation timed out");
}

TEST_F(HttpClientTest, WholeRequestLimitCoversAServerThatNeverAnswers) {
    ScriptedReply late = json_reply(200, "{}");
    late.delay = 5s;
    server.route("GET", "/late", late);
    // The limit is far below the 5 s delay, so it expires before any reply. Together with the
    // previous test this fixes the rule: a timeout carries a status only if the head had arrived.
    const HttpClient limited = make_http_client(HttpClientOptions{.timeout = 200ms});

    const HttpResult result = send(limited, get("/late"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Timeout);
    EXPECT_FALSE(result.error().head_received());
}

TEST_F(HttpClientTest, LowSpeedLimitEndsAStalledTransfer) {
    server.put_object("/stalled.bin", std::string(1000, 'a'), ObjectFaults{.stall = true});
    // No whole-request timeout is set here, so the low-speed limit is the one that has to end the
    // transfer.
    const HttpClient watchful = make_http_client(HttpClientOptions{.low_speed_time = 1s});

    const HttpResult result = send(watchful, get("/stalled.bin"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Timeout);
}

TEST_F(HttpClientTest, DownloadResumesWithRangeAfterTheServerDropsTheConnection) {
    std::string object;
    // The letters repeat every 26 bytes, so offset 12,345 holds 'v' (12,345 % 26 = 21). A resume
    // that was off by a few bytes would break the pattern and fail the final comparison.
    for (int i = 0; i < 50'000; ++i) object += static_cast<char>('a' + i % 26);
    // With drops at 1, only the first request is cut off after 12,345 bytes; the second one is
    // served to its end.
    server.put_object("/game/data.pak", object, ObjectFaults{.drop_after = 12'345, .drops = 1});
    const DownloadHandle downloader = new_downloader();

    // Both transfers append to this one string, so at the end it must equal the object with no gap
    // and no byte repeated.
    std::string received;
    const auto sink = [&received] {
        return BodySink{.on_head = [](const HttpHead&) { return true; },
                        .on_data =
                            [&received](std::string_view piece) {
                                received.append(piece);
                                return true;
                            }};
    };

    const HttpResult first =
        run_task(runtime, downloader.client.send_streaming(get("/game/data.pak"), sink(), downloader.transfer_flags()));
    ASSERT_FALSE(first);
    // The head had arrived before the connection broke, so the error is of kind Body and keeps
    // status 200. The bytes delivered up to then stay with the sink and are the starting point for
    // the resume.
    EXPECT_EQ(first.error().kind, HttpError::Kind::Body);
    EXPECT_EQ(first.error().status, 200);
    ASSERT_EQ(received.size(), 12'345u);

    HttpRequest rest = get("/game/data.pak");
    // Offsets start at zero, so the number of bytes held is also the offset of the first missing
    // one: 12,345 bytes cover 0 to 12,344. The server answers with 12345-49999, the last index of
    // 50,000 bytes.
    rest.range_start = received.size();
    int resumed_status = 0;
    BodySink resume = sink();
    // Only the head callback is replaced, to record the status. 206 matters because a 200 would
    // mean the whole object again, and appending that would corrupt what was already received.
    resume.on_head = [&resumed_status](const HttpHead& head) {
        resumed_status = head.status;
        return true;
    };
    const HttpResult second =
        run_task(runtime, downloader.client.send_streaming(rest, std::move(resume), downloader.transfer_flags()));
    ASSERT_TRUE(second) << second.error().to_error().detailed();
    EXPECT_EQ(resumed_status, 206);
    EXPECT_EQ(second->header("content-range"), "bytes 12345-49999/50000");
    EXPECT_EQ(received, object);

    const auto seen = server.requests_to("/game/data.pak");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].header("range"));
    EXPECT_EQ(seen[1].header("range"), "bytes=12345-");
    EXPECT_EQ(seen[1].header("user-agent"), "Halvenport/0.1.0");
}

TEST_F(HttpClientTest, CancelAndPauseStopATransferOnAStalledServer) {
    ScriptedReply stalled = json_reply(200, std::string(4096, 'z'));
    stalled.content_type = "application/octet-stream";
    stalled.stall_after = 1000;
    server.route("GET", "/stall.bin", stalled);
    for (const bool use_cancel : {true, false}) {
        // Each pass needs a new handle: the flags stay raised after the transfer, as the checks at
        // the end of the loop show, so a reused handle would carry the cancel into the pause pass.
        const DownloadHandle downloader = new_downloader();
        std::promise<void> stalled_bytes;
        std::size_t received = 0;
        BodySink sink{.on_head = [](const HttpHead&) { return true; },
                      .on_data =
                          [&](std::string_view piece) {
                              received += piece.size();
                              // Pieces can arrive in any sizes, but their sum stops at 1,000
                              // because the server stalls there, so the equality holds once. That
                              // matters because a second set_value on the same promise would
                              // throw.
                              if (received == stalled.stall_after) stalled_bytes.set_value();
                              return true;
                          }};
        // The flag goes up once every byte before the stall has arrived: the server has gone quiet.
        std::thread setter([&, arrived = stalled_bytes.get_future()] {
            // Waiting for the signal makes the count below exact. A flag raised earlier could end
            // the transfer with fewer than 1,000 bytes, and the test would no longer cover a
            // server that has gone quiet.
            arrived.wait();
            (use_cancel ? downloader.cancel : downloader.pause)->store(true);
        });
        const HttpResult result = run_task(
            runtime, downloader.client.send_streaming(get("/stall.bin"), std::move(sink), downloader.transfer_flags()));
        // The join comes before the assertions because a failing ASSERT returns from the test, and
        // destroying a thread that is still joinable terminates the process.
        setter.join();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, use_cancel ? HttpError::Kind::Cancelled : HttpError::Kind::Paused);
        EXPECT_EQ(result.error().status, 200);
        EXPECT_EQ(received, 1000u);
        // The transfer reads the flags but does not reset them, and stopping by one must not raise
        // the other.
        EXPECT_EQ(downloader.cancel->load(), use_cancel);
        EXPECT_EQ(downloader.pause->load(), !use_cancel);
    }
}

TEST_F(HttpClientTest, ASinkThatRefusesDataStopsTheTransfer) {
    // The object exists, so the head arrives with 200 and on_head, which accepts only 404, returns
    // false. The data callback accepts everything, so the abort can come only from the head.
    server.put_object("/big.bin", std::string(100'000, 'q'));
    const HttpResult result = run_task(
        runtime, client.send_streaming(get("/big.bin"),
                                       BodySink{.on_head = [](const HttpHead& head) { return head.status == 404; },
                                                .on_data = [](std::string_view) { return true; }}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Aborted);
}

// A body read from its source as it is sent: `fail_at` stops it once that many bytes have gone.
class PieceSource final : public BodySource {
public:
    PieceSource(std::string bytes, std::size_t fail_at) : m_bytes(std::move(bytes)), m_fail_at(fail_at) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    // Returns the number of bytes copied, or nullopt to stop the transfer. The limit is tested
    // before copying, so a piece that starts below it may run past it. With a limit of 8,192 and
    // buffers of at least 4,096 bytes, two reads succeed and the third returns nullopt.
    std::optional<std::size_t> read(std::span<char> buffer) override {
        if (m_at >= m_fail_at) return std::nullopt;
        // The 4,096 cap makes sure a large body takes several reads however big the buffer is:
        // 50,000 bytes need at least 13. The test depends on this when it expects more than one
        // read.
        const std::size_t n = std::min({buffer.size(), m_bytes.size() - m_at, std::size_t{4096}});
        std::copy_n(m_bytes.data() + m_at, n, buffer.data());
        m_at += n;
        ++reads;
        return n;
    }
    // Moves only the position back, so the same bytes can be read again; the read counter keeps
    // running across a rewind.
    bool rewind() override {
        m_at = 0;
        return true;
    }
    int reads = 0;

private:
    std::string m_bytes;
    std::size_t m_fail_at;
    std::size_t m_at = 0;
};

TEST_F(HttpClientTest, ABodySourceIsSentAsItIsReadAndOneThatStopsEndsTheTransfer) {
    server.route("PUT", "/streamed", json_reply(200, "{}"));
    std::string bytes;
    // A period of 251 does not divide the 4,096-byte piece size, so pieces that were swapped or
    // sent twice would change the body. The values also include NUL and bytes above 0x7f.
    for (int i = 0; i < 50'000; ++i) bytes += static_cast<char>(i % 251);

    HttpRequest put = get("/streamed");
    put.method = "PUT";
    put.content_type = "application/octet-stream";
    // The test keeps its own shared pointer to the source so that it can read the counter after
    // the request has finished.
    auto source = std::make_shared<PieceSource>(bytes, bytes.size());
    put.body_source = source;
    ASSERT_TRUE(send(client, put));
    const auto received = server.requests_to("/streamed");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, bytes);
    // The length comes from size() and is announced up front, which is why a source that stops
    // early cannot end in a valid shorter body.
    EXPECT_EQ(received[0].header("content-length"), std::to_string(bytes.size()));
    EXPECT_EQ(received[0].header("content-type"), "application/octet-stream");
    EXPECT_GT(source->reads, 1);

    // The same request is sent again with a source that stops after 8,192 of the 50,000 bytes it
    // announces.
    put.body_source = std::make_shared<PieceSource>(bytes, 8192);
    const HttpResult stopped = send(client, put);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, HttpError::Kind::Aborted);
    EXPECT_EQ(stopped.error().message, "transfer stopped by its body source");
    // Still one, from the first upload: the broken-off second one never became a complete request
    // on the server.
    EXPECT_EQ(server.requests_to("/streamed").size(), 1u);
}

TEST_F(HttpClientTest, ADefaultHandleIsNoClientAndSendsNothing) {
    server.route("GET", "/hello", json_reply(200, "{}"));
    const HttpClient none;
    const HttpResult result = send(none, get("/hello"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HttpError::Kind::Request);
    EXPECT_EQ(result.error().message, "error sending request: no client");
    // Looks at all requests and not just this path, so nothing at all may have reached the server.
    EXPECT_TRUE(server.requests().empty());
}

// Threads of this process with that name.
int threads_named(const std::string& name) {
    // Linux lists each thread of the process as a directory here, with its name in the file
    // "comm". The kernel cuts names to 15 characters; "http-transfers" has 14 and fits, but a
    // longer name would never match. A thread that ends between the listing and the open gives an
    // empty line and is not counted.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    return count;
}

TEST_F(HttpClientTest, AClientHoldsAThreadOnlyWhileItHasTransfers) {
    server.route("GET", "/hello", json_reply(200, "hi"));
    ScriptedReply late = json_reply(200, "late");
    late.delay = 4s;  // longer than a thread stays idle
    server.route("GET", "/late", late);
    // Counts are compared with this baseline and not with zero, since other clients in the process
    // may have threads of the same name.
    const int before = threads_named("http-transfers");
    const HttpClient idle = make_http_client(HttpClientOptions{.transfer_threads = 3});
    EXPECT_EQ(threads_named("http-transfers"), before) << "made, it has nothing to do";

    // The second round starts with a client whose thread has already ended once, so stopping and
    // starting again is shown to be repeatable.
    for (int round = 0; round < 2; ++round) {
        // A transfer that takes longer than the idle limit keeps its thread until it ends.
        const HttpResult slow = send(idle, get("/late"));
        ASSERT_TRUE(slow) << round;
        EXPECT_EQ(slow->body, "late");
        // The thread leaves some time after its last transfer and not together with the reply, so
        // the count has to be polled.
        ASSERT_TRUE(test::poll_until([&] { return threads_named("http-transfers") == before; })) << round;
        // The next request starts a thread again, on the connections kept.
        const HttpResult again = send(idle, get("/hello"));
        ASSERT_TRUE(again) << round;
        EXPECT_EQ(again->body, "hi");
        ASSERT_TRUE(test::poll_until([&] { return threads_named("http-transfers") == before; })) << round;
    }
}

// The end of the process stops every client: what runs fails as shut down and no thread is left.
// Process-wide and for good, so it runs in a child of its own.
TEST(HttpClientShutDown, FailsWhatRunsJoinsEveryThreadAndRefusesLaterRequests) {
    // In this style the child process runs the test binary afresh for this one test instead of
    // continuing from a fork. Threads of earlier tests are therefore absent, and the checks inside
    // can demand a count of exactly zero.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells which step failed: 2, the request never reached the server; 3, the
    // running transfer did not end with the shut-down message; 4, transfer threads were left; 5, a
    // later request succeeded or started a thread. The wait before the shutdown is needed so that
    // a transfer is really running. _Exit skips destructors, so the child does not depend on
    // tearing down a server that still owes a reply.
    EXPECT_EXIT(
        {
            base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
            testing::FakeBackend server;
            ScriptedReply never = json_reply(200, "{}");
            never.delay = 60s;
            server.route("GET", "/never", never);
            const HttpClient client = make_http_client(HttpClientOptions{.transfer_threads = 2});
            HttpRequest request;
            request.url = server.base_url() + "/never";
            std::promise<HttpResult> result;
            client.submit(request, std::nullopt, {}, [&](HttpResult r) { result.set_value(std::move(r)); });
            if (!test::poll_until([&] { return server.requests_to("/never").size() == 1; })) std::_Exit(2);
            shut_down_http_clients();
            const HttpResult stopped = result.get_future().get();
            if (stopped || stopped.error().message != "error sending request: client shut down") std::_Exit(3);
            if (threads_named("http-transfers") != 0) std::_Exit(4);
            std::promise<HttpResult> later;
            client.submit(request, std::nullopt, {}, [&](HttpResult r) { later.set_value(std::move(r)); });
            if (later.get_future().get() || threads_named("http-transfers") != 0) std::_Exit(5);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpClientTest, ManyConcurrentRequestsShareOneClient) {
    // The handler echoes what follows "/n/", so "/n/17" is answered with "17" and an answer given
    // to the wrong request can be recognised.
    server.route("GET", "/n/*",
                 [](const testing::RecordedRequest& request) { return json_reply(200, request.path.substr(3)); });
    // One transfer thread, and several that the requests are spread over: each answer reaches its own request.
    for (const unsigned threads : {1u, 4u}) {
        const HttpClient shared = make_http_client(HttpClientOptions{.transfer_threads = threads});
        std::vector<std::future<HttpResult>> results;
        for (int i = 0; i < 40; ++i) {
            // With use_future the coroutine starts without being waited for, so the loop launches
            // all 40 requests before the first result is collected.
            results.push_back(boost::asio::co_spawn(runtime.executor(), shared.send(get("/n/" + std::to_string(i))),
                                                    boost::asio::use_future));
        }
        for (int i = 0; i < 40; ++i) {
            // Results are collected by index and not by completion, so each body is compared with
            // the number its own request asked for.
            const HttpResult result = results[static_cast<std::size_t>(i)].get();
            ASSERT_TRUE(result) << threads;
            EXPECT_EQ(result->body, std::to_string(i)) << threads;
        }
    }
}

// Transfer handles are kept for later requests: nothing of one request may reach the next.
TEST_F(HttpClientTest, ALaterRequestCarriesNothingOverFromAnEarlierOne) {
    server.put_object("/object.bin", std::string(1000, 'o'));
    server.route("POST", "/post", json_reply(201, "{}"));
    server.route("GET", "/plain", json_reply(200, "plain"));
    struct Case {
        const char* name;
        HttpRequest first;
    };
    // Each first request sets things the plain GET afterwards lacks: a range, a method with a body
    // and content type, an extra header, or a failing status. The checks below look for each of
    // these traces.
    HttpRequest ranged = get("/object.bin");
    ranged.range_start = 100;
    ranged.range_end = 199;
    ranged.headers = {{"X-Extra", "one"}};
    HttpRequest posted = json_request("POST", server.base_url() + "/post", R"({"a":1})");
    posted.headers = {{"X-Extra", "two"}};
    HttpRequest refused = get("/object.bin");
    refused.range_start = 5000;  // past the end: 416
    const Case cases[] = {{"ranged", ranged}, {"posted", posted}, {"refused", refused}};
    for (const unsigned threads : {1u, 2u}) {
        const HttpClient reusing = make_http_client(HttpClientOptions{.transfer_threads = threads});
        for (const auto& c : cases) {
            // Without clearing, the requests to "/plain" would add up over the cases and the
            // expected count of one would fail from the second case on.
            server.clear_requests();
            // One thread handles both requests whichever way they are spread: the second follows the first.
            (void)send(reusing, c.first);
            // Starts only after the first request has ended, since send blocks. The first result
            // is ignored because only its leftovers matter, and one of the cases is meant to be
            // turned down.
            const HttpResult second = send(reusing, get("/plain"));
            ASSERT_TRUE(second) << c.name << " " << threads;
            EXPECT_EQ(second->status(), 200) << c.name;
            EXPECT_EQ(second->body, "plain") << c.name;
            const auto recorded = server.requests_to("/plain");
            ASSERT_EQ(recorded.size(), 1u) << c.name;
            EXPECT_EQ(recorded[0].method, "GET") << c.name;
            EXPECT_EQ(recorded[0].body, "") << c.name;
            EXPECT_FALSE(recorded[0].header("range")) << c.name;
            EXPECT_FALSE(recorded[0].header("x-extra")) << c.name;
            EXPECT_FALSE(recorded[0].header("content-type")) << c.name;
        }
    }
}

TEST(HttpClientTls, TrustsTheGivenRootsAndChecksTheHostName) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server(FakeBackend::Options{.tls = true});
    server.route("GET", "/secure", json_reply(200, "secret-ok"));

    const HttpClient trusting = make_http_client(HttpClientOptions{.ca_file = server.ca_file()});
    // The same request goes to both clients below, so the different outcomes come from the roots
    // they trust.
    HttpRequest request;
    request.url = server.tls_base_url() + "/secure";
    const HttpResult ok = run_task(runtime, trusting.send(request));
    ASSERT_TRUE(ok) << ok.error().to_error().detailed();
    EXPECT_EQ(ok->body, "secret-ok");
    ASSERT_EQ(server.requests_to("/secure").size(), 1u);
    EXPECT_TRUE(server.requests_to("/secure")[0].tls);

    // The system bundle does not know the test CA.
    const HttpClient system_roots = make_http_client();
    const HttpResult refused = run_task(runtime, system_roots.send(request));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpError::Kind::Request);

    // The certificate names "localhost" only; the same server reached by its address fails the name check.
    HttpRequest other_name;
    other_name.url =
        "https://127.0.0.1:" + server.tls_base_url().substr(std::string("https://localhost:").size()) + "/secure";
    // Uses the client that trusts the test CA, so the chain is accepted and the name is all that
    // can fail.
    const HttpResult mismatch = run_task(runtime, trusting.send(other_name));
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().kind, HttpError::Kind::Request);
}

// ---------------------------------------------------------------------------------------------------
// Redirects

ScriptedReply redirect_to(std::string location, int status = 302) {
    // The body is empty, so a test that receives "landed" or another text knows that the redirect
    // was really followed.
    ScriptedReply reply = json_reply(status, "");
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

// The rule applies to every hop and not just to the first URL: "/plain-via-secure" starts on http,
// may move up to https, and is refused only when that second answer points back down to http.
TEST(HttpClientRedirects, HttpsNeverRedirectsToHttpWhateverTheClient) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend server(FakeBackend::Options{.tls = true});
    const std::string plain = server.base_url();
    const std::string secure = server.tls_base_url();
    server.route("GET", "/landing", json_reply(200, "landed"));
    server.route("GET", "/secure-to-plain", redirect_to(plain + "/landing"));
    server.route("GET", "/secure-to-secure", redirect_to(secure + "/landing", 301));
    server.route("GET", "/plain-to-plain", redirect_to(plain + "/landing", 307));
    server.route("GET", "/plain-to-secure", redirect_to(secure + "/landing"));
    // Through https and back down to http.
    server.route("GET", "/plain-via-secure", redirect_to(secure + "/secure-to-plain"));

    struct Case {
        std::string url;
        bool follows;
    };
    const Case cases[] = {
        {secure + "/secure-to-plain", false}, {plain + "/plain-via-secure", false},
        {secure + "/secure-to-secure", true}, {plain + "/plain-to-plain", true},
        {plain + "/plain-to-secure", true},
    };
    // Both settings must give the same results. The server is on loopback, and a request that
    // starts at a local address may be redirected to a local one, so the stay-outside rule does
    // not interfere here.
    for (const bool stay_outside : {false, true}) {
        const HttpClient client =
            make_http_client(HttpClientOptions{.ca_file = server.ca_file(), .redirects_stay_outside = stay_outside});
        for (const Case& c : cases) {
            server.clear_requests();
            HttpRequest request;
            request.url = c.url;
            // Sent with every case so that following a forbidden redirect would mean a request
            // carrying credentials over plain http.
            request.headers.emplace_back("Authorization", "Bearer session-token");
            const HttpResult result = run_task(runtime, client.send(request));
            const auto landed = server.requests_to("/landing");
            if (c.follows) {
                ASSERT_TRUE(result) << c.url << ": " << result.error().to_error().detailed();
                EXPECT_EQ(result->body, "landed") << c.url;
                EXPECT_EQ(landed.size(), 1u) << c.url;
                continue;
            }
            ASSERT_FALSE(result) << c.url;
            EXPECT_EQ(result.error().kind, HttpError::Kind::Request) << c.url;
            // The server did answer with a redirect, but that reply does not count as a received
            // head: the caller sees a failure without a status.
            EXPECT_FALSE(result.error().head_received()) << c.url;
            EXPECT_EQ(result.error().detail, "redirect from https to http refused") << c.url;
            // Nothing was sent in the clear, the token least of all.
            EXPECT_TRUE(landed.empty()) << c.url;
        }
    }
}

// The servers of a test all listen on loopback, so one loopback address plays a host outside the
// user's network: requests to it count as leaving the machine.
constexpr std::string_view kOutsideAddress = "127.0.0.2";

bool local_unless_outside(std::string_view address) {
    return address != kOutsideAddress && is_local_network_address(address);
}

TEST(HttpClientRedirects, AnOutsideHostCannotRedirectIntoTheLocalNetwork) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 1}};
    FakeBackend inside;
    FakeBackend outside(FakeBackend::Options{.address = std::string(kOutsideAddress)});
    inside.route("GET", "/router", json_reply(200, "inside"));
    outside.route("GET", "/picture", json_reply(200, "outside"));
    const std::string inside_port = std::to_string(inside.port());
    outside.route("GET", "/to-address", redirect_to(inside.base_url() + "/router"));
    // A name is checked by the address it resolved to, not by how it reads.
    outside.route("GET", "/to-name", redirect_to("http://localhost:" + inside_port + "/router"));
    outside.route("GET", "/to-outside", redirect_to(outside.base_url() + "/picture"));
    inside.route("GET", "/to-inside", redirect_to(inside.base_url() + "/router"));

    // The rule and the address check are separate options: this client has both, the next only the
    // check, and the third only the rule with its default check. The second shows that the check
    // alone refuses nothing.
    const HttpClient guarded =
        make_http_client(HttpClientOptions{.redirects_stay_outside = true, .is_local_address = local_unless_outside});
    const HttpClient unguarded = make_http_client(HttpClientOptions{.is_local_address = local_unless_outside});
    const HttpClient real_rule = make_http_client(HttpClientOptions{.redirects_stay_outside = true});
    struct Case {
        const char* name;
        // A reference, so the clients have to be declared before the table and outlive it.
        const HttpClient& client;
        std::string url;
        std::string body;  // empty: refused
    };
    const Case cases[] = {
        {"outside to a local address", guarded, outside.base_url() + "/to-address", ""},
        {"outside to a name resolving locally", guarded, outside.base_url() + "/to-name", ""},
        {"outside to outside", guarded, outside.base_url() + "/to-outside", "outside"},
        // A local first request may stay local: a development server redirecting within itself.
        {"local to local", real_rule, inside.base_url() + "/to-inside", "inside"},
        {"a client without the rule", unguarded, outside.base_url() + "/to-address", "inside"},
    };
    for (const Case& c : cases) {
        inside.clear_requests();
        HttpRequest request;
        request.url = c.url;
        const HttpResult result = run_task(runtime, c.client.send(request));
        const auto reached = inside.requests_to("/router");
        if (!c.body.empty()) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().to_error().detailed();
            EXPECT_EQ(result->body, c.body) << c.name;
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, HttpError::Kind::Request) << c.name;
        EXPECT_EQ(result.error().detail, "redirect to a local network address refused") << c.name;
        // The refusal has to come before the request is sent; an error reported after the local
        // server was reached would be too late.
        EXPECT_TRUE(reached.empty()) << c.name;
    }
}

TEST(LocalNetworkAddress, TellsLoopbackLinkLocalAndPrivateFromTheRest) {
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"10.0.0.7", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"192.168.1.1", true},
        {"192.169.0.1", false},
        {"169.254.169.254", true},
        {"0.0.0.0", true},
        {"8.8.8.8", false},
        {"100.64.0.1", false},
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"febf::1", true},
        {"fec0::1", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"2001:db8::1", false},
        {"2a00:1450::200e", false},
        {"::ffff:192.168.0.1", true},
        {"::ffff:8.8.8.8", false},
        {"", true},
        {"not an address", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_local_network_address(c.address), c.local) << c.address;
}

TEST(FakeBackendWebSocket, EchoesEachMessage) {
    namespace beast = boost::beast;
    FakeBackend server;
    // The context is never run: all calls on the stream are the blocking ones, which need no event
    // loop.
    boost::asio::io_context io;
    beast::websocket::stream<beast::tcp_stream> ws(io);
    beast::get_lowest_layer(ws).connect(
        boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
    ws.handshake("127.0.0.1", "/ws");
    ws.write(boost::asio::buffer(std::string(R"({"type":"ping"})")));
    beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"type":"ping"})");
    ws.close(beast::websocket::close_code::normal);
    // The fake server also records what it echoes, so other tests can check messages sent to it.
    EXPECT_EQ(server.websocket_messages(), std::vector<std::string>{R"({"type":"ping"})"});
}

// With several serving threads, connections land on different ones: what the test pushes or drops
// still reaches every open connection, and route handlers still run one at a time.
TEST(FakeBackendThreads, PushesAndDropsReachConnectionsOnEveryThread) {
    namespace beast = boost::beast;
    for (const unsigned threads : {1u, 3u}) {
        FakeBackend server(FakeBackend::Options{.threads = threads});
        boost::asio::io_context io;
        // Held by pointer, so a growing vector moves only the pointers and leaves the open streams
        // where they are.
        std::vector<std::unique_ptr<beast::websocket::stream<beast::tcp_stream>>> peers;
        for (int i = 0; i < 3; ++i) {
            auto& ws = *peers.emplace_back(std::make_unique<beast::websocket::stream<beast::tcp_stream>>(io));
            beast::get_lowest_layer(ws).connect(
                boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
            ws.handshake("127.0.0.1", "/ws");
        }
        // A finished handshake on this side does not prove that the server has already listed the
        // connection. A push sent before all three are counted could miss one, and the blocking
        // read below would then wait for it.
        ASSERT_TRUE(test::poll_until([&] { return server.realtime_connection_count() == 3; })) << threads;
        server.push_realtime("first");
        server.push_realtime("second");
        for (auto& ws : peers) {
            for (const char* expected : {"first", "second"}) {
                // A new buffer for each message, because read appends: with a shared one the
                // second comparison would see "firstsecond".
                beast::flat_buffer buffer;
                ws->read(buffer);
                EXPECT_EQ(beast::buffers_to_string(buffer.data()), expected) << threads;
            }
        }
        server.drop_realtime_connections();
        for (auto& ws : peers) {
            beast::flat_buffer buffer;
            beast::error_code ec;
            // The overload with an error code is used because the dropped connection is the
            // expected outcome here; the other one would throw.
            ws->read(buffer, ec);
            EXPECT_TRUE(ec) << threads;
        }
        EXPECT_TRUE(test::poll_until([&] { return server.realtime_connection_count() == 0; })) << threads;
    }
}

TEST(FakeBackendThreads, RouteHandlersRunOneAtATime) {
    base::Runtime runtime{base::Runtime::Options{.worker_threads = 2}};
    FakeBackend server(FakeBackend::Options{.threads = 4});
    // Plain counters, as a test's handler would keep them. The first handler stays until the second
    // request has arrived (on another connection, so on another thread): had the second handler not
    // waited for the first, the two would overlap here.
    int inside = 0;
    int overlaps = 0;
    server.route("GET", "/count/*", [&](const testing::RecordedRequest& request) {
        // If a second handler entered while the first was still inside, the counter would go from
        // 1 to 2 and the overlap would be recorded.
        if (++inside > 1) ++overlaps;
        if (request.path == "/count/first")
            (void)test::poll_until([&] { return server.requests_to("/count/second").size() == 1; });
        --inside;
        return json_reply(200, "{}");
    });
    const HttpClient client = make_http_client();
    const auto start = [&](const std::string& path) {
        HttpRequest request;
        request.url = server.base_url() + path;
        return boost::asio::co_spawn(runtime.executor(), client.send(request), boost::asio::use_future);
    };
    auto first = start("/count/first");
    // The second request starts only after the first has arrived. In the other order it could
    // finish before the first handler began, and the test would pass without having tried an
    // overlap.
    ASSERT_TRUE(test::poll_until([&] { return server.requests_to("/count/first").size() == 1; }));
    auto second = start("/count/second");
    // Goes through pointers because futures cannot be copied. Once both replies are in, both
    // handlers have returned and the counter can be read.
    for (auto* result : {&first, &second}) {
        const HttpResult got = result->get();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status(), 200);
    }
    EXPECT_EQ(overlaps, 0);
}

}  // namespace
}  // namespace halvenport::api
