/*
 * Runs an HTTP, TLS and WebSocket server in-process on background threads, so that a test can
 * script its replies and inspect what a client sent. An accept loop hands each socket to a
 * connection coroutine, which reads a request, records it, asks `State::answer` for a reply and
 * writes that reply with whatever delay, cut or stall it carries. An upgrade on `/ws` turns the
 * connection into a realtime peer instead. Test threads and connection threads meet in `State`
 * under its `mutex`; actions on open peers are posted to the thread that owns the connection.
 */
#include "fake_backend.hpp"

#include "test_ca.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace halvenport::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
using namespace asio::experimental::awaitable_operators;

namespace {

// The parameter is `unsigned char` because `std::tolower` is undefined for negative values, which
// a plain `char` above 127 can be.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The segments are views into `path`, so the text must outlive the result. Empty segments are
// kept: "/a/b" gives "", "a", "b", and "/a/" gives "", "a", "", so a trailing slash makes a
// different path. An empty path gives one empty segment.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return segments;
}

bool path_matches(std::string_view pattern, std::string_view path) {
    const auto want = split_path(pattern);
    const auto have = split_path(path);
    if (want.size() != have.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] != "*" && want[i] != have[i]) return false;
    }
    return true;
}

std::string reason_for(int status) {
    const auto phrase = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return std::string(phrase);
}

struct Route {
    std::string method;
    std::string pattern;
    RouteHandler handler;
};

// The bytes are immutable once stored, while `faults` changes as requests use it up.
struct StoredObject {
    // Shared with replies in flight, so serving a large object never copies it.
    std::shared_ptr<const std::string> bytes;
    ObjectFaults faults;
};

// "bytes=a-b", "bytes=a-" or "bytes=-n" against an object of `size` bytes: [first, last], or none when
// the range cannot be satisfied. A header that is not one such range is ignored (the whole object).
struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
// The two optionals mean different things. An empty outer one makes the caller answer 416; a set
// outer one with an empty inner one means the whole object. Both ends of a returned range are
// inclusive and lie within the object.
std::optional<std::optional<ByteRange>> parse_range(std::string_view header, std::size_t size) {
    if (!header.starts_with("bytes=")) return std::optional<ByteRange>{};
    header.remove_prefix(6);
    const auto dash = header.find('-');
    if (dash == std::string_view::npos || header.find(',') != std::string_view::npos) return std::optional<ByteRange>{};
    const auto number = [](std::string_view text) -> std::optional<std::size_t> {
        std::size_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be digits: a trailing character, an empty text or a value too large
        // for `size_t` gives no number.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
        return value;
    };
    const std::string_view first_text = header.substr(0, dash);
    const std::string_view last_text = header.substr(dash + 1);
    if (first_text.empty()) {
        const auto suffix = number(last_text);
        if (!suffix || *suffix == 0 || size == 0) return std::nullopt;
        // A suffix longer than the object is cut to its size, which keeps the subtraction below
        // from wrapping. With 100 bytes, "bytes=-30" gives 70 to 99 and "bytes=-500" gives 0 to
        // 99.
        const std::size_t length = std::min(*suffix, size);
        return std::optional<ByteRange>{ByteRange{size - length, size - 1}};
    }
    const auto first = number(first_text);
    if (!first) return std::optional<ByteRange>{};
    // This also catches an empty object, as any start is then at or past the end, so `size - 1`
    // below cannot wrap.
    if (*first >= size) return std::nullopt;
    std::size_t last = size - 1;
    if (!last_text.empty()) {
        const auto given = number(last_text);
        if (!given || *given < *first) return std::optional<ByteRange>{};
        // An end past the object is clamped: with 100 bytes, "bytes=10-500" gives 10 to 99.
        last = std::min(*given, size - 1);
    }
    return std::optional<ByteRange>{ByteRange{*first, last}};
}

}  // namespace

// Only the wanted name is lowered here, because `serve_connection` already stores the header names
// in lower case. When a header was repeated, the first one stored is returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers) {
        if (key == wanted) return value;
    }
    return std::nullopt;
}

// Shared by the copies of a `ReplyHold`, so a test can release through its own copy while
// connections wait on theirs. `mutex` guards the other three fields.
struct ReplyHold::State {
    std::mutex mutex;
    bool released = false;
    std::size_t waiting = 0;
    std::vector<std::function<void()>> wakers;
};

ReplyHold::ReplyHold() : state(std::make_shared<State>()) {}

// `released` stays true, so a reply that reaches the hold later passes straight through. Setting
// it and taking the wakers under one lock means a waiter either sees the flag or has its waker in
// the list taken here. A second call finds no wakers left.
void ReplyHold::release() const {
    std::vector<std::function<void()>> wakers;
    {
        std::lock_guard lock(state->mutex);
        state->released = true;
        wakers.swap(state->wakers);
    }
    // The wakers run after the lock is dropped; they only post to the connection's executor, so
    // the caller does not wait for the replies to go out.
    for (auto& wake : wakers) wake();
}

// A waiter leaves this count when its coroutine resumes, so the number can stay above zero for a
// moment after `release` returns.
std::size_t ReplyHold::waiting() const {
    std::lock_guard lock(state->mutex);
    return state->waiting;
}

ScriptedReply json_reply(int status, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Connection coroutines hold a plain pointer: they are destroyed with `io` and `more_io`, before the rest
// of the state.
struct FakeBackend::State {
    std::optional<asio::ssl::context> ssl;
    std::optional<TestCertificates> certificates;
    // Accepts, and serves connections; with more threads, `io` only accepts and connections are dealt out
    // in turn to the contexts of `more_io`, each run by one thread, so a connection never needs a strand
    // and a handler that waits never holds up an accept. `io` goes first: a pending accept there holds a
    // socket of the context it deals to.
    std::vector<std::unique_ptr<asio::io_context>> more_io;
    asio::io_context io;
    std::atomic<std::size_t> next_io{0};
    std::optional<tcp::acceptor> acceptor;
    std::optional<tcp::acceptor> tls_acceptor;
    std::vector<std::thread> threads;
    // This and `request_body_rate` are set in the constructor before any thread starts and are not
    // changed afterwards, which is why connections read them without the lock.
    std::chrono::milliseconds reply_delay{0};
    std::size_t request_body_rate = 0;

    // Guards the routes, fallback, objects, recordings, holds and realtime fields below. It is not
    // recursive, so `answer` copies a handler out and drops the lock before the call; a handler
    // can then use the backend's own methods, such as adding a route or reading the requests.
    mutable std::mutex mutex;
    // Held while a route handler runs: handlers are written for one request at a time.
    std::mutex handler_mutex;
    std::vector<Route> routes;
    RouteHandler fallback;
    bool cut_every_reply = false;
    std::map<std::string, StoredObject, std::less<>> objects;
    std::vector<RecordedRequest> recorded;
    std::vector<std::string> ws_messages;

    // Open realtime connections by number: what sends a text frame to the client, and what drops the
    // connection. Both run on the connection's own thread (its executor).
    struct RealtimePeer {
        asio::any_io_executor executor;
        std::function<void(std::string)> send;
        std::function<void()> drop;
        std::string user_id;
        std::function<void()> silence;
    };
    std::function<std::string(const RecordedRequest&)> realtime_identity;
    std::function<void(const std::string&, const std::string&)> realtime_listener;
    // An entry's functions refer to locals of the `serve_websocket` coroutine that added it, which
    // removes the entry before those locals go away.
    std::map<int, RealtimePeer> realtime_peers;
    int next_peer = 0;
    // Grows with each connection that gets past the refusal check and does not fall when one
    // closes, unlike the size of `realtime_peers`.
    std::size_t realtime_accepted = 0;
    int realtime_refusal = 0;
    // Holds laid over every route: the first that picks a request holds its reply.
    std::vector<std::pair<std::function<bool(const RecordedRequest&)>, ReplyHold>> holds;

    ScriptedReply answer(const RecordedRequest& request);
    std::optional<ScriptedReply> answer_object(const RecordedRequest& request);
    // The context the next accepted connection is served on.
    asio::io_context& next_context();
    // Runs `act`, on the connection's own thread, for each realtime connection open when the main thread
    // gets to it.
    void for_each_peer(std::function<void(RealtimePeer&)> act);
};

asio::io_context& FakeBackend::State::next_context() {
    if (more_io.empty()) return io;
    // Relaxed order is enough because the counter only spreads connections and publishes no other
    // data. With three contexts the turns go 0, 1, 2, 0.
    return *more_io[next_io.fetch_add(1, std::memory_order_relaxed) % more_io.size()];
}

void FakeBackend::State::for_each_peer(std::function<void(RealtimePeer&)> act) {
    asio::post(io, [this, act = std::move(act)] {
        std::vector<std::pair<int, RealtimePeer>> peers;
        {
            std::lock_guard lock(mutex);
            // The peers are copied so that `act` runs without the lock, since `act` may end up in
            // code that takes it.
            peers.assign(realtime_peers.begin(), realtime_peers.end());
        }
        const asio::any_io_executor here = io.get_executor();
        for (auto& [id, peer] : peers) {
            // With a single thread, connections live on `io` itself. Entries are removed on that
            // same thread, so none can vanish while this loop runs and no second lookup is needed.
            if (peer.executor == here) {
                act(peer);
                continue;
            }
            // A peer served by another thread is looked up again there: it may have closed since, and
            // it is only removed on that thread, so one found there stays valid while `act` runs.
            asio::post(peer.executor, [this, id, act] {
                RealtimePeer found;
                {
                    std::lock_guard lock(mutex);
                    const auto it = realtime_peers.find(id);
                    if (it == realtime_peers.end()) return;
                    found = it->second;
                }
                act(found);
            });
        }
    });
}

// Gives nothing for other methods or an unknown path, so that `answer` can go on to the fallback.
// It takes `mutex` itself, so the caller must not hold it. The path is compared whole; "*" has no
// meaning here.
std::optional<ScriptedReply> FakeBackend::State::answer_object(const RecordedRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    std::lock_guard lock(mutex);
    const auto it = objects.find(request.path);
    if (it == objects.end()) return std::nullopt;
    StoredObject& object = it->second;
    const std::size_t size = object.bytes->size();

    ScriptedReply reply;
    reply.content_type = "application/octet-stream";
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    const auto range_header = request.header("range");
    const auto range = range_header ? parse_range(*range_header, size)
                                    : std::optional<std::optional<ByteRange>>{std::optional<ByteRange>{}};
    if (!range) {
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return reply;
    }
    if (*range) {
        const ByteRange r = **range;
        reply.status = 206;
        // The reply shares ownership of the bytes, so the view stays valid even if `put_object`
        // replaces the object while the reply is being sent.
        reply.shared_body = object.bytes;
        // The added one is there because both ends are inclusive: "bytes=200-299" of 1000 bytes
        // gives a view of 100 bytes and "Content-Range: bytes 200-299/1000".
        reply.shared_view = std::string_view(*object.bytes).substr(r.first, r.last - r.first + 1);
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) +
                                                        "/" + std::to_string(size));
    } else {
        reply.shared_body = object.bytes;
        reply.shared_view = *object.bytes;
    }
    if (object.faults.stall) reply.stall_after = 0;
    // A given stall position replaces the zero set by `stall`. It counts from the start of the
    // bytes being sent, so for a range it is relative to the range and not to the object.
    if (object.faults.stall_after) reply.stall_after = std::min(*object.faults.stall_after, reply.shared_view.size());
    // Only a GET uses up a drop, so a HEAD that probes the size first does not. With `drops` at 2,
    // the first two GETs are cut and the third is served whole. An unsatisfiable range has
    // returned above and uses up none.
    if (object.faults.drops > 0 && request.method == "GET") {
        --object.faults.drops;
        reply.drop_after = std::min(object.faults.drop_after, reply.shared_view.size());
    }
    return reply;
}

// The order of precedence is the cut of every reply, then the routes, the stored objects, the
// fallback and finally a 404.
ScriptedReply FakeBackend::State::answer(const RecordedRequest& request) {
    RouteHandler handler;
    {
        std::lock_guard lock(mutex);
        if (cut_every_reply) {
            ScriptedReply cut = json_reply(200, R"({"error":"going down"})");
            // The head still announces the full body, but none of it is sent before the connection
            // closes, so the client sees a truncated reply and not an empty one.
            cut.drop_after = 0;
            return cut;
        }
        // Searching from the back lets a route added later override an earlier one that matches
        // the same request, so a test can change an answer midway.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if (it->method == request.method && path_matches(it->pattern, request.path)) {
                handler = it->handler;
                break;
            }
        }
    }
    if (handler) {
        std::lock_guard serial(handler_mutex);
        return handler(request);
    }
    if (auto reply = answer_object(request)) return std::move(*reply);
    {
        std::lock_guard lock(mutex);
        handler = fallback;
    }
    if (handler) {
        std::lock_guard serial(handler_mutex);
        return handler(request);
    }
    return json_reply(404, R"({"error":"not found"})");
}

namespace {

template <typename Stream>
void close_stream(Stream& stream) {
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(stream).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// Waits until the peer closes the connection (or the server stops).
template <typename Stream>
asio::awaitable<void> wait_for_close(Stream& stream) {
    char byte = 0;
    while (true) {
        auto [ec, n] = co_await stream.async_read_some(asio::buffer(&byte, 1), use_tuple);
        if (ec) co_return;
    }
}

// A realtime connection gone quiet, as behind a hung server: nothing more is read from it or sent on it,
// and its socket stays open until it is dropped (`parked` is cancelled then). On the connection's thread.
struct Silence {
    explicit Silence(const asio::any_io_executor& executor) : parked(executor, asio::steady_timer::time_point::max()) {}
    bool silent = false;
    asio::steady_timer parked;
};

template <typename Ws>
asio::awaitable<void> write_pushed(Ws& ws, asio::experimental::channel<void(beast::error_code, std::string)>& outgoing,
                                   const Silence& silence) {
    while (true) {
        auto [ec, text] = co_await outgoing.async_receive(use_tuple);
        if (ec) co_return;
        // Texts are still taken from the channel while silent, and thrown away, so they do not
        // pile up in it.
        if (silence.silent) continue;
        ws.text(true);
        auto [write_ec, written] = co_await ws.async_write(asio::buffer(text), use_tuple);
        if (write_ec) co_return;
    }
}

template <typename Ws>
asio::awaitable<void> read_client_frames(FakeBackend::State* state, Ws& ws,
                                         asio::experimental::channel<void(beast::error_code, std::string)>& outgoing,
                                         std::string user_id, Silence& silence) {
    beast::flat_buffer buffer;
    while (true) {
        auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
        if (ec) co_return;
        // A frame that arrives after the silence began is neither recorded nor echoed. The
        // coroutine parks instead of returning, because its return would end the `||` in
        // `serve_websocket` and close the socket.
        if (silence.silent) {
            (void)co_await silence.parked.async_wait(use_tuple);
            co_return;
        }
        std::string message = beast::buffers_to_string(buffer.data());
        std::function<void(const std::string&, const std::string&)> listener;
        {
            std::lock_guard lock(state->mutex);
            state->ws_messages.push_back(message);
            listener = state->realtime_listener;
        }
        // The listener was copied under the lock and is called without it, so it can use the
        // backend's methods. It runs on the connection's thread, and the echo waits until it
        // returns.
        if (listener) listener(user_id, message);
        // `try_send` does not wait: when the channel is full, the echo is dropped. The message is
        // moved last, after it was recorded and shown to the listener.
        outgoing.try_send(beast::error_code{}, std::move(message));
        // `async_read` appends to the buffer, so without this the next message would begin with
        // the previous one.
        buffer.consume(buffer.size());
    }
}

// The realtime endpoint: records every client frame, echoes it, and sends what the test pushes.
template <typename Stream>
asio::awaitable<void> serve_websocket(FakeBackend::State* state, Stream stream,
                                      http::request<http::string_body> request, const RecordedRequest& recorded) {
    int refusal = 0;
    std::function<std::string(const RecordedRequest&)> identity;
    {
        std::lock_guard lock(state->mutex);
        refusal = state->realtime_refusal;
        identity = state->realtime_identity;
    }
    // Called without the lock, and before the refusal is acted on, so the identity function sees
    // refused requests too. With no function set the user id is empty.
    const std::string user_id = identity ? identity(recorded) : std::string();
    if (refusal != 0) {
        http::response<http::string_body> response{http::int_to_status(static_cast<unsigned>(refusal)), 11};
        response.set(http::field::content_type, "application/json");
        response.body() = R"({"error":"refused"})";
        response.prepare_payload();
        co_await http::async_write(stream, response, use_tuple);
        close_stream(stream);
        co_return;
    }

    websocket::stream<Stream> ws(std::move(stream));
    const auto executor = co_await asio::this_coro::executor;
    // This channel type has no locking of its own, so sends and receives must stay on the
    // connection's thread; `for_each_peer` posts there for that reason. It holds up to 1024 texts
    // that have not been written yet.
    asio::experimental::channel<void(beast::error_code, std::string)> outgoing(executor, 1024);
    Silence silence(executor);
    int id = 0;
    {
        // Counted and reachable before the upgrade is answered: a client that has seen the answer is always
        // counted, and a drop or a pushed message right after it connects reaches it (a message waits in
        // `outgoing` until the upgrade is done).
        std::lock_guard lock(state->mutex);
        // Numbers are not reused, so a lookup posted for a closed connection cannot hit a newer
        // one.
        id = state->next_peer++;
        ++state->realtime_accepted;
        state->realtime_peers[id] = FakeBackend::State::RealtimePeer{
            executor, [&outgoing](std::string text) { outgoing.try_send(beast::error_code{}, std::move(text)); },
            [&ws, &silence] {
                // Wakes a reader parked by `silence`, which has no read pending that closing the
                // socket could end.
                silence.parked.cancel();
                close_stream(ws.next_layer());
            },
            user_id, [&silence] { silence.silent = true; }};
    }
    auto [accept_ec] = co_await ws.async_accept(request, use_tuple);
    if (!accept_ec)
        co_await (read_client_frames(state, ws, outgoing, user_id, silence) || write_pushed(ws, outgoing, silence));
    {
        std::lock_guard lock(state->mutex);
        // Must come before the function returns, because the entry's functions hold references to
        // this coroutine's locals.
        state->realtime_peers.erase(id);
    }
    close_stream(ws.next_layer());
}

// Waits on the connection's executor until the hold is released; the release cancels the timer there.
asio::awaitable<void> wait_for_release(const ReplyHold& hold) {
    auto executor = co_await asio::this_coro::executor;
    auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    {
        std::lock_guard lock(hold.state->mutex);
        if (hold.state->released) co_return;
        // The cancel is posted and not called directly because `release` may run on another thread
        // and a timer must not be used from two at once. Since the executor runs on one thread,
        // the posted cancel cannot run before this coroutine has begun its wait below.
        hold.state->wakers.push_back([executor, timer] { asio::post(executor, [timer] { timer->cancel(); }); });
        ++hold.state->waiting;
    }
    co_await timer->async_wait(use_tuple);
    std::lock_guard lock(hold.state->mutex);
    --hold.state->waiting;
}

// Reads a request whose body comes in at most `rate` bytes a second: a small buffer, and after each read
// a pause as long as its bytes take at that rate.
template <typename Stream, typename Parser>
asio::awaitable<boost::system::error_code> read_throttled(Stream& stream, beast::flat_buffer& buffer, Parser& parser,
                                                          std::size_t rate) {
    auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (!ec && !parser.is_done()) {
        std::tie(ec, n) = co_await http::async_read_some(stream, buffer, parser, use_tuple);
        // At a rate of 1000 bytes a second, a read of 500 bytes is followed by a pause of 500 ms.
        // The rate must not be zero; the caller checks that.
        timer.expires_after(std::chrono::microseconds(n * 1'000'000 / rate));
        co_await timer.async_wait(use_tuple);
    }
    co_return ec;
}

// Serves requests one after another until a read or write fails, the reply ends the connection, or
// it becomes a WebSocket. The stream is owned by this coroutine, so returning closes the socket.
template <typename Stream>
asio::awaitable<void> serve_connection(FakeBackend::State* state, Stream stream, bool tls) {
    // Lives across requests because a read may take in the first bytes of the next request, which
    // must not be lost.
    beast::flat_buffer buffer;
    // A throttled body is read a little at a time.
    if (state->request_body_rate > 0) buffer.max_size(16 * 1024);
    while (true) {
        // A parser handles a single message, so each request gets a new one. A body over the limit
        // makes the read fail and closes the connection without a reply.
        http::request_parser<http::string_body> parser;
        parser.body_limit(512 * 1024 * 1024);
        boost::system::error_code read_ec;
        if (state->request_body_rate > 0) {
            read_ec = co_await read_throttled(stream, buffer, parser, state->request_body_rate);
        } else {
            std::tie(read_ec, std::ignore) = co_await http::async_read(stream, buffer, parser, use_tuple);
        }
        if (read_ec) co_return;
        http::request<http::string_body> request = parser.release();

        RecordedRequest recorded;
        recorded.method = std::string(request.method_string());
        recorded.target = std::string(request.target());
        const auto question = recorded.target.find('?');
        // With no "?" the position is `npos` and the whole target is taken. "/a?x=1" gives the
        // path "/a" and the query "x=1".
        recorded.path = recorded.target.substr(0, question);
        if (question != std::string::npos) recorded.query = recorded.target.substr(question + 1);
        for (const auto& field : request) {
            recorded.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
        }
        recorded.body = request.body();
        recorded.tls = tls;
        {
            std::lock_guard lock(state->mutex);
            // Recorded before the reply is chosen, held or delayed, so a test can see a request
            // whose reply is still pending.
            state->recorded.push_back(recorded);
        }

        if (websocket::is_upgrade(request) && recorded.path == "/ws") {
            // The stream is moved away here, so this coroutine has to end afterwards. `recorded`
            // may be passed by reference because this frame stays alive while it waits.
            co_await serve_websocket(state, std::move(stream), std::move(request), recorded);
            co_return;
        }

        ScriptedReply reply = state->answer(recorded);
        // A hold carried by the reply itself wins over those laid over all routes. The predicates
        // run with `mutex` held, so they must not call backend methods that lock it.
        if (!reply.hold) {
            std::lock_guard lock(state->mutex);
            for (const auto& [picks, hold] : state->holds)
                if (picks(recorded)) {
                    reply.hold = hold;
                    break;
                }
        }
        if (reply.hold) co_await wait_for_release(*reply.hold);
        // The two delays add up, and they start only once a hold has been released.
        if (const auto delay = reply.delay + state->reply_delay; delay.count() > 0) {
            asio::steady_timer timer(co_await asio::this_coro::executor, delay);
            co_await timer.async_wait(use_tuple);
        }

        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_for(reply.status) + "\r\n";
        const std::string_view content = reply.shared_body ? reply.shared_view : std::string_view(reply.body);
        if (!reply.content_type.empty() && (!content.empty() || reply.status != 204)) {
            head += "Content-Type: " + reply.content_type + "\r\n";
        }
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        if (reply.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (reply.status != 204 && reply.status != 304) {
            // The length is that of the full content, even for a HEAD or a reply that is cut or
            // stalls. With 1000 bytes and `drop_after` at 300, the head says 1000, 300 are sent,
            // and the client can tell that the rest is missing.
            head += "Content-Length: " + std::to_string(content.size()) + "\r\n";
        }
        // After a reply that stops short, the client could not tell where the next one begins, so
        // the connection is not reused.
        const bool keep_alive = request.keep_alive() && !reply.drop_after && !reply.stall_after;
        head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        std::string_view body = recorded.method == "HEAD" ? std::string_view{} : content;

        if (reply.drop_after) body = body.substr(0, std::min(*reply.drop_after, body.size()));
        if (reply.stall_after) body = body.substr(0, std::min(*reply.stall_after, body.size()));
        if (reply.chunked && recorded.method != "HEAD") {
            auto [head_ec, head_n] = co_await asio::async_write(stream, asio::buffer(head), use_tuple);
            if (head_ec) co_return;
            constexpr std::size_t kChunk = 64 * 1024;
            for (std::size_t at = 0; at < body.size(); at += kChunk) {
                const std::string_view piece = body.substr(at, kChunk);
                char size_line[24];
                std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
                std::string framed = size_line;
                framed.append(piece);
                framed += "\r\n";
                auto [ec, n] = co_await asio::async_write(stream, asio::buffer(framed), use_tuple);
                if (ec) co_return;
            }
            auto [end_ec, end_n] =
                co_await asio::async_write(stream, asio::buffer(std::string_view("0\r\n\r\n")), use_tuple);
            if (end_ec) co_return;
        } else if (reply.trickle) {
            auto [head_ec, head_n] = co_await asio::async_write(stream, asio::buffer(head), use_tuple);
            if (head_ec) co_return;
            asio::steady_timer timer(co_await asio::this_coro::executor);
            // The pause follows each byte, so 50 bytes with a trickle of 10 ms take at least half
            // a second.
            for (std::size_t i = 0; i < body.size(); ++i) {
                auto [ec, n] = co_await asio::async_write(stream, asio::buffer(body.data() + i, 1), use_tuple);
                if (ec) co_return;
                timer.expires_after(*reply.trickle);
                co_await timer.async_wait(use_tuple);
            }
        } else {
            // Head and body go out together: one send for a small reply instead of two. Plain
            // connections write straight to the socket: the stream wrapper's per-operation bookkeeping
            // slows large bodies down several times.
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(head), asio::buffer(body)};
            boost::system::error_code ec;
            if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                std::tie(ec, std::ignore) = co_await asio::async_write(stream.socket(), buffers, use_tuple);
            } else {
                // Over TLS head and body go out apart, as before: one gathered write of a large body
                // stalled the encrypted stream.
                std::tie(ec, std::ignore) = co_await asio::async_write(stream, buffers[0], use_tuple);
                if (!ec && !body.empty())
                    std::tie(ec, std::ignore) = co_await asio::async_write(stream, buffers[1], use_tuple);
            }
            if (ec) co_return;
        }
        if (reply.stall_after) {
            // Keeps the socket open without sending more, so the client runs into its own timeout
            // and not into a closed connection.
            co_await wait_for_close(stream);
            co_return;
        }
        if (!keep_alive) {
            close_stream(stream);
            co_return;
        }
    }
}

asio::awaitable<void> accept_plain(FakeBackend::State* state) {
    while (true) {
        asio::io_context& context = state->next_context();
        // The socket is created on the chosen context, so its later operations complete on that
        // context's thread although the accept itself runs on `io`.
        auto [ec, socket] = co_await state->acceptor->async_accept(context, use_tuple);
        if (ec) co_return;
        // A trickled reply goes out in many small writes; without this each waits for a delayed ACK.
        socket.set_option(tcp::no_delay(true), ec);
        asio::co_spawn(context, serve_connection(state, beast::tcp_stream(std::move(socket)), false), asio::detached);
    }
}

asio::awaitable<void> handshake_and_serve(FakeBackend::State* state, tcp::socket socket) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *state->ssl);
    // The handshake runs in the connection's own coroutine and not in the accept loop, so a client
    // that is slow to finish it does not keep others from being accepted. After a failed handshake
    // nothing is recorded.
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, use_tuple);
    if (ec) co_return;
    co_await serve_connection(state, std::move(stream), true);
}

asio::awaitable<void> accept_tls(FakeBackend::State* state) {
    while (true) {
        asio::io_context& context = state->next_context();
        auto [ec, socket] = co_await state->tls_acceptor->async_accept(context, use_tuple);
        if (ec) co_return;
        socket.set_option(tcp::no_delay(true), ec);
        asio::co_spawn(context, handshake_and_serve(state, std::move(socket)), asio::detached);
    }
}

// Each step throws on failure, for instance when the port is taken. Port 0 lets the system choose
// a free one. `address` must be a numeric address, not a host name. Once this returns, clients can
// connect, and they queue until the accept loop runs.
tcp::acceptor open_acceptor(asio::io_context& io, const std::string& address, std::uint16_t port) {
    tcp::acceptor acceptor(io);
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor;
}

}  // namespace

FakeBackend::FakeBackend() : FakeBackend(Options{}) {}

// Everything the coroutines read is set up before the first thread starts: `co_spawn` only queues
// the accept loops until `io` runs. A listener that cannot be opened therefore throws while there
// is no thread to join.
FakeBackend::FakeBackend(Options options) : m_state(std::make_unique<State>()) {
    m_state->reply_delay = options.reply_delay;
    m_state->request_body_rate = options.request_body_rate;
    m_state->acceptor.emplace(open_acceptor(m_state->io, options.address, options.port));
    asio::co_spawn(m_state->io, accept_plain(m_state.get()), asio::detached);
    if (options.tls) {
        m_state->certificates.emplace(make_test_certificates());
        m_state->ssl.emplace(asio::ssl::context::tls_server);
        m_state->ssl->use_certificate_chain(asio::buffer(m_state->certificates->server_certificate_pem));
        m_state->ssl->use_private_key(asio::buffer(m_state->certificates->server_key_pem), asio::ssl::context::pem);
        m_state->tls_acceptor.emplace(open_acceptor(m_state->io, options.address, 0));
        asio::co_spawn(m_state->io, accept_tls(m_state.get()), asio::detached);
    }
    // With `threads` at 4 this makes four serving contexts, and the accepting thread below is a
    // fifth. With 0 or 1 none is made and `io` serves the connections too.
    for (unsigned i = 0; options.threads > 1 && i < options.threads; ++i) {
        auto& context = *m_state->more_io.emplace_back(std::make_unique<asio::io_context>(1));
        // The guard keeps `run` from returning while the context has no connection yet. `io` needs
        // none, as its pending accept counts as work.
        m_state->threads.emplace_back([&context, guard = asio::make_work_guard(context)] { context.run(); });
    }
    // Started last because the accept loop reads `more_io`, which must not grow once connections
    // are being dealt out.
    m_state->threads.emplace_back([state = m_state.get()] { state->io.run(); });
}

// All contexts are stopped before any join, so the threads wind down together. Suspended
// coroutines are not resumed; they are destroyed with their contexts. A route handler that is
// still running is waited for, so one that blocks holds up the destructor.
FakeBackend::~FakeBackend() {
    m_state->io.stop();
    for (auto& context : m_state->more_io) context->stop();
    for (auto& thread : m_state->threads) thread.join();
}

// Read from the bound socket, so it gives the real port even when the options asked for port 0.
std::uint16_t FakeBackend::port() const {
    return m_state->acceptor->local_endpoint().port();
}

std::string FakeBackend::base_url() const {
    return "http://" + m_state->acceptor->local_endpoint().address().to_string() + ":" + std::to_string(port());
}

std::string FakeBackend::tls_base_url() const {
    if (!m_state->tls_acceptor) throw std::logic_error("the fake backend has no TLS listener");
    return "https://localhost:" + std::to_string(m_state->tls_acceptor->local_endpoint().port());
}

std::string FakeBackend::ca_file() const {
    if (!m_state->certificates) throw std::logic_error("the fake backend has no TLS listener");
    return m_state->certificates->ca_file.string();
}

void FakeBackend::route(std::string method, std::string path, ScriptedReply reply) {
    // Every matching request gets its own copy of the reply.
    route(std::move(method), std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakeBackend::route(std::string method, std::string path, RouteHandler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->routes.push_back(Route{std::move(method), std::move(path), std::move(handler)});
}

void FakeBackend::hold_replies(std::function<bool(const RecordedRequest&)> which, ReplyHold hold) {
    std::lock_guard lock(m_state->mutex);
    m_state->holds.emplace_back(std::move(which), std::move(hold));
}

void FakeBackend::cut_every_reply(bool cut) {
    std::lock_guard lock(m_state->mutex);
    m_state->cut_every_reply = cut;
}

void FakeBackend::fallback(RouteHandler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->fallback = std::move(handler);
}

// Storing under an existing path replaces both the bytes and the faults, so a count of drops
// starts afresh.
void FakeBackend::put_object(std::string path, std::string bytes, ObjectFaults faults) {
    std::lock_guard lock(m_state->mutex);
    m_state->objects[std::move(path)] = StoredObject{std::make_shared<const std::string>(std::move(bytes)), faults};
}

// Returns a copy of the bytes as stored; the faults affect only what is served over HTTP.
std::optional<std::string> FakeBackend::object(std::string_view path) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->objects.find(path);
    if (it == m_state->objects.end()) return std::nullopt;
    return *it->second.bytes;
}

std::vector<RecordedRequest> FakeBackend::requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->recorded;
}

// Compares the path without its query and takes it literally, so "*" is no wildcard here. Upgrade
// requests to "/ws" are included.
std::vector<RecordedRequest> FakeBackend::requests_to(std::string_view path) const {
    std::lock_guard lock(m_state->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : m_state->recorded) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

void FakeBackend::clear_requests() {
    std::lock_guard lock(m_state->mutex);
    m_state->recorded.clear();
}

std::vector<std::string> FakeBackend::websocket_messages() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->ws_messages;
}

void FakeBackend::clear_websocket_messages() {
    std::lock_guard lock(m_state->mutex);
    m_state->ws_messages.clear();
}

// Zero accepts connections again. The value is read when a connection asks for its upgrade, so
// peers that are already open stay open.
void FakeBackend::refuse_realtime(int status) {
    std::lock_guard lock(m_state->mutex);
    m_state->realtime_refusal = status;
}

// Returns before anything is sent: the text is queued on each connection's thread.
void FakeBackend::push_realtime(std::string text) {
    m_state->for_each_peer([text = std::move(text)](State::RealtimePeer& peer) { peer.send(text); });
}

// The identity is taken once, while a connection is being opened; peers that are already open keep
// the user id they have.
void FakeBackend::identify_realtime(std::function<std::string(const RecordedRequest&)> who) {
    std::lock_guard lock(m_state->mutex);
    m_state->realtime_identity = std::move(who);
}

void FakeBackend::push_realtime_to(std::string user_id, std::string text) {
    // A connection without an identity has an empty user id, so an empty argument would otherwise
    // reach all of those.
    if (user_id.empty()) return;
    m_state->for_each_peer([user_id = std::move(user_id), text = std::move(text)](State::RealtimePeer& peer) {
        if (peer.user_id == user_id) peer.send(text);
    });
}

void FakeBackend::on_realtime_message(std::function<void(const std::string&, const std::string&)> listener) {
    std::lock_guard lock(m_state->mutex);
    m_state->realtime_listener = std::move(listener);
}

// Affects the connections open when the posted call runs; a client that connects later is served
// normally.
void FakeBackend::silence_realtime_connections() {
    m_state->for_each_peer([](State::RealtimePeer& peer) { peer.silence(); });
}

void FakeBackend::drop_realtime_connections() {
    m_state->for_each_peer([](State::RealtimePeer& peer) { peer.drop(); });
}

// A dropped connection leaves the count when its coroutine finishes, so a test should wait for the
// number to fall and not expect it straight after `drop_realtime_connections`.
std::size_t FakeBackend::realtime_connection_count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->realtime_peers.size();
}

std::size_t FakeBackend::realtime_handshakes() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->realtime_accepted;
}

}  // namespace halvenport::testing
