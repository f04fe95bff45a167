#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace halvenport::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Holds the replies that carry it until the test releases it, so a test can act while a reply is on its
// way. Shared by copies; releasing twice is harmless, and a reply that arrives after the release goes at once.
class ReplyHold {
public:
    ReplyHold();
    // Lets every held reply and every later one go.
    void release() const;
    // The replies waiting now (each counted once its request has arrived).
    std::size_t waiting() const;

    struct State;
    std::shared_ptr<State> state;
};

// One request as the server received it. Header names are lower-case.
struct RecordedRequest {
    std::string method;
    std::string target;  // path and query, as sent
    std::string path;    // without the query, still percent-encoded
    std::string query;   // without the "?"
    Headers headers;
    std::string body;
    bool tls = false;

    std::optional<std::string> header(std::string_view name) const;
};

// What a route answers, and how badly.
struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    Headers headers;
    // Waits this long before sending anything.
    std::chrono::milliseconds delay{0};
    // Announces the whole body, sends only this many bytes of it and closes the connection.
    std::optional<std::size_t> drop_after;
    // Sends the head and this many body bytes, then nothing at all until the client goes away.
    std::optional<std::size_t> stall_after;
    // Sends the body one byte at a time with this pause between bytes.
    std::optional<std::chrono::milliseconds> trickle;
    // Instead of `body`: a view into shared bytes (stored objects), so large objects are not copied.
    std::shared_ptr<const std::string> shared_body;
    std::string_view shared_view;
    // Sends the body with chunked transfer coding (64 KiB chunks) instead of a Content-Length.
    bool chunked = false;
    // Sends nothing until this hold is released.
    std::optional<ReplyHold> hold;
};

ScriptedReply json_reply(int status, std::string body);
// {"error": text} with the status, as the backend reports a refused request.
ScriptedReply error_reply(int status, std::string_view text);
// The reply to a request without a valid session.
ScriptedReply unauthorized();
// A request's body when it is a JSON object.
std::optional<nlohmann::json> object_body(const RecordedRequest& request);

using RouteHandler = std::function<ScriptedReply(const RecordedRequest&)>;

// Faults of one stored object, applied to its next GETs.
struct ObjectFaults {
    // The next `drops` GETs send this many body bytes and close the connection.
    std::size_t drop_after = 0;
    int drops = 0;
    // Every GET sends its head and then stalls.
    bool stall = false;
    // Every GET sends its head and this many body bytes, then stalls.
    std::optional<std::size_t> stall_after;
};

// A real HTTP/1.1 and WebSocket server on 127.0.0.1 with an ephemeral port, run by a thread of its own
// (or several, see Options::threads). Routes answer scripted replies, stored objects are served with
// Range support, every request is recorded, and "/ws" is the realtime endpoint: it accepts WebSocket
// upgrades (or refuses them with a chosen status), records and echoes each client message, and sends
// what the test pushes.
class FakeBackend {
public:
    struct Options {
        // Also listen with TLS, under a certificate for "localhost" from a CA made now.
        bool tls = false;
        // 0 picks a free port.
        std::uint16_t port = 0;
        // The loopback address listened on; another one (127.0.0.2) stands for a second host.
        std::string address = "127.0.0.1";
        // Threads serving connections, each connection staying on one of them; with more than one, a
        // thread of its own accepts. Route handlers are still called one at a time, so a handler never
        // needs a lock of its own.
        unsigned threads = 1;
        // Holds every reply this long before its head goes out, as a server that far away would (on top
        // of a reply's own delay); other requests are served meanwhile.
        std::chrono::milliseconds reply_delay{0};
        // Takes request bodies in at most this many bytes a second, as a server at the end of a slow
        // uplink receives them (0: as fast as they come).
        std::size_t request_body_rate = 0;
    };

    FakeBackend();
    explicit FakeBackend(Options options);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    std::uint16_t port() const;
    // "http://<address>:<port>"
    std::string base_url() const;
    // "https://localhost:<tls port>"; only with Options::tls.
    std::string tls_base_url() const;
    // The PEM file of the test CA that signed the TLS certificate; only with Options::tls.
    std::string ca_file() const;

    // Answers METHOD PATH (PATH without query; a "*" segment matches any one segment). Later routes win.
    void route(std::string method, std::string path, ScriptedReply reply);
    void route(std::string method, std::string path, RouteHandler handler);
    // Holds the reply of every later request that `which` picks (whatever answers it) until `hold` is
    // released; `which` runs on the server's thread.
    void hold_replies(std::function<bool(const RecordedRequest&)> which, ReplyHold hold);
    // Every later request, whatever its route, gets a reply cut off after its head, as from a server going
    // down (the client sees its transfer fail); false serves them again.
    void cut_every_reply(bool cut);
    // Fallback for requests no route matches (after the stored objects); default: 404 {"error":"not found"}.
    void fallback(RouteHandler handler);

    // Serves GET and HEAD of `path` from these bytes, with Range support.
    void put_object(std::string path, std::string bytes, ObjectFaults faults = {});
    std::optional<std::string> object(std::string_view path) const;

    std::vector<RecordedRequest> requests() const;
    // The requests whose path (without query) is `path`.
    std::vector<RecordedRequest> requests_to(std::string_view path) const;
    void clear_requests();

    // Messages received on "/ws" connections, in order.
    std::vector<std::string> websocket_messages() const;
    void clear_websocket_messages();
    // Answers later upgrades with this HTTP status instead of accepting them; 0 accepts again.
    void refuse_realtime(int status);
    // Sends one text frame to every open realtime connection.
    void push_realtime(std::string text);
    // Names the account of each later realtime connection from its upgrade request ("" for nobody).
    void identify_realtime(std::function<std::string(const RecordedRequest&)> who);
    // Sends one text frame to the open realtime connections of that account only.
    void push_realtime_to(std::string user_id, std::string text);
    // Hears every client frame with the account of its connection; runs on the server's thread.
    void on_realtime_message(std::function<void(const std::string& user_id, const std::string& text)> listener);
    // Closes every open realtime connection without a close frame.
    void drop_realtime_connections();
    // Every open realtime connection goes quiet, as behind a hung server whose TCP still answers: nothing
    // more is read from it, echoed or pushed on it, and it stays open (and counted) until it is dropped.
    void silence_realtime_connections();
    std::size_t realtime_connection_count() const;
    // Upgrades accepted so far.
    std::size_t realtime_handshakes() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Fills a backend with a small consistent world: accounts, a store, an inventory, the game catalogue and
// object storage, achievements and statistics. The accounts are "demo"/"demo1234" and "amiga"/"amiga1234".
// A session of the demo account, opened when the world is installed.
struct DemoSession {
    std::string token;
    std::string user_json;
    // Adds one notification and one platform notice to the demo account's inbox and pushes both to
    // every open realtime connection.
    std::function<void()> push_inbox_news;
    // amiga greets demo with a direct message, pushed to demo's open realtime connections.
    std::function<void()> send_greeting;
    // Whether a request carries a session of any of the world's accounts.
    std::function<bool(const RecordedRequest&)> signed_in;
    // The account whose token a request carries, even once that session was ended ("" for none).
    std::function<std::string(const RecordedRequest&)> token_account;
};

struct DemoWorldOptions {
    // Also the accounts bia, rafa, troll and nico around demo, so every kind of friend row shows.
    bool social_circle = false;
    // An https base serving "/media/": the store\'s games carry art addresses under it.
    std::string art_base;
    // amiga answers demo's messages live (typing, then a reply), for a launcher alone in the demo world.
    bool amiga_answers = false;
};

DemoSession install_demo_world(FakeBackend& backend, const DemoWorldOptions& options = {});

// The store's games the demo catalogue lists beside The Gloam, Emberfold and Lanterns, so a game bought
// in the demo reaches the library. Those with a Linux build are published by install_demo_store_games
// (publisher.hpp) at "<id>/manifest-linux.json"; the others list a Windows manifest only.
struct DemoCatalogGame {
    std::string id;
    std::string name;
    std::uint32_t app_id = 0;
    bool linux_build = true;
};
std::vector<DemoCatalogGame> demo_store_catalog_games();

// Serves the demo store's pictures from `art_dir` (what the demo-art program drew) under "/media/", and
// each demo trailer's still under "/vi/<video>/hqdefault.jpg", as the video service's still host would:
// a shot of its game. With `art_base` naming this backend's https base, the demo shows no picture from
// elsewhere.
void serve_demo_art(FakeBackend& backend, const std::filesystem::path& art_dir);

// Runs `demo.push_inbox_news` once, `delay` after the first realtime connection opened, on a thread of its
// own; destroying the returned thread before it fired cancels it.
std::jthread start_demo_inbox_news(FakeBackend& backend, DemoSession demo, std::chrono::milliseconds delay);

// The same for `demo.send_greeting`.
std::jthread start_demo_greeting(FakeBackend& backend, DemoSession demo, std::chrono::milliseconds delay);

}  // namespace halvenport::testing
