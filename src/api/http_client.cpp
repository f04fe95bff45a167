#include "api/http_client.hpp"

#include "api/client_factory.hpp"
#include "api/url.hpp"
#include "base/logging.hpp"
#include "base/text.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace halvenport::api {

namespace {

const base::Logger& http_log() {
    static const base::Logger logger("halvenport::api::http");
    return logger;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            // Without libcurl there is no network at all; nothing sensible can go on.
            http_log().error("libcurl could not be initialised");
            std::abort();
        }
    });
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

constexpr long kMaxRedirects = 10;

// ---------------------------------------------------------------------------------------------------
// The transfer engine: one curl multi handle and the thread that drives it.

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    HttpRequest request;
    std::string safe_url;  // the URL without query, for texts
    std::optional<BodySink> sink;
    TransferFlags flags;
    std::shared_ptr<const void> joined_stops;  // keeps the client's joined stop linked while this runs
    std::move_only_function<void(HttpResult)> done;

    HttpHead head;                    // the head being received
    std::optional<int> final_status;  // set once the final head is complete
    bool head_delivered = false;
    bool sink_refused = false;
    bool source_failed = false;
    std::string body;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // Where the hops of this transfer went, for the redirect rules (see on_connected).
    bool stay_outside = false;
    bool (*is_local_address)(std::string_view) = nullptr;
    bool connected_once = false;
    bool first_hop_local = false;
    bool went_https = false;
    // Why a hop was refused, as the failure's detail.
    std::string refusal;

    ~Transfer() {
        if (header_list != nullptr) curl_slist_free_all(header_list);
        if (easy != nullptr) curl_easy_cleanup(easy);
    }

    bool deliver_head() {
        if (head_delivered) return true;
        head_delivered = true;
        if (sink && sink->on_head && !sink->on_head(head)) {
            sink_refused = true;
            return false;
        }
        return true;
    }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after 1xx or a followed redirect): forget the previous head.
        transfer->head = {};
        transfer->final_status.reset();
        const auto first_blank = line.find(' ');
        if (first_blank != std::string_view::npos) {
            int status = 0;
            const std::string_view code = line.substr(first_blank + 1, 3);
            for (const char c : code) {
                if (c < '0' || c > '9') break;
                status = status * 10 + (c - '0');
            }
            transfer->head.status = status;
        }
        return line.size();
    }
    const std::string_view content = base::trim(line);
    if (content.empty()) {
        const int status = transfer->head.status;
        const bool followed = is_redirect(status) && transfer->head.header("location").has_value();
        if (status >= 200 && !followed) transfer->final_status = status;
        return line.size();
    }
    const auto colon = content.find(':');
    if (colon == std::string_view::npos) return line.size();
    std::string name(content.substr(0, colon));
    std::ranges::transform(name, name.begin(),
                           [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    transfer->head.headers.emplace_back(std::move(name), std::string(base::trim(content.substr(colon + 1))));
    return line.size();
}

size_t on_body_data(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view piece(data, size * count);
    if (!transfer->deliver_head()) return CURL_WRITEFUNC_ERROR;
    if (transfer->sink) {
        if (transfer->sink->on_data && !transfer->sink->on_data(piece)) {
            transfer->sink_refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        transfer->body.append(piece);
    }
    return piece.size();
}

size_t on_body_read(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto given = transfer->request.body_source->read(std::span<char>(buffer, size * count));
    if (!given || *given > size * count) {
        transfer->source_failed = true;
        return CURL_READFUNC_ABORT;
    }
    return *given;
}

// libcurl rewinds a body it must send again (a redirect keeping the method); only a rewind to the start
// is asked of the source.
int on_body_seek(void* user, curl_off_t offset, int origin) {
    auto* transfer = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset != 0 || !transfer->request.body_source->rewind()) return CURL_SEEKFUNC_CANTSEEK;
    return CURL_SEEKFUNC_OK;
}

// Runs once a hop's connection stands and before its request is sent, so a refused hop gets nothing:
// no path, no header, no body. A redirect from https to http would send the request (and any bearer
// header) in the clear; one into the user's own network after a first hop outside it could reach
// services that trust it.
int on_connected(void* user, char* primary_ip, char* /*local_ip*/, int /*primary_port*/, int /*local_port*/) {
    auto* transfer = static_cast<Transfer*>(user);
    const char* scheme = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_SCHEME, &scheme);
    const bool https = scheme != nullptr && base::equals_ignoring_ascii_case(scheme, "https");
    if (transfer->went_https && !https) {
        transfer->refusal = "redirect from https to http refused";
        return CURL_PREREQFUNC_ABORT;
    }
    transfer->went_https = transfer->went_https || https;

    const std::string_view address = primary_ip != nullptr ? primary_ip : "";
    const auto is_local = transfer->is_local_address != nullptr ? transfer->is_local_address : is_local_network_address;
    const bool local = is_local(address);
    if (!transfer->connected_once) {
        transfer->connected_once = true;
        transfer->first_hop_local = local;
    } else if (transfer->stay_outside && local && !transfer->first_hop_local) {
        transfer->refusal = "redirect to a local network address refused";
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

bool flag_set(const std::shared_ptr<const std::atomic<bool>>& flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

}  // namespace

// A transfer thread with nothing to do ends after this long, so an idle client holds no thread; the next
// request starts another, which finds the connections kept in the multi handle.
constexpr std::chrono::seconds kThreadIdleLimit{3};

// Spare transfer handles a thread keeps for its next transfers: setting up a fresh one costs more than
// a small request itself.
constexpr std::size_t kMaxSpareHandles = 16;

// One multi handle with its connections, and the thread that drives it while it has work. Shared
// between the handles (through Engine) and the process-wide list of drivers, so it outlives its thread.
struct EngineCore {
    HttpClientOptions options;
    CURLM* multi = nullptr;
    // Transfers submitted here and not yet completed, for spreading new ones over the threads.
    std::atomic<std::size_t> load{0};

    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> queued;  // guarded by mutex
    bool stopping = false;                         // guarded by mutex
    bool driving = false;                          // a thread runs run(); guarded by mutex
    std::thread driver;                            // the last thread started; guarded by mutex

    // Touched by the driving thread only.
    std::list<std::unique_ptr<Transfer>> active;
    std::vector<CURL*> spare;

    explicit EngineCore(HttpClientOptions opts) : options(std::move(opts)), multi(curl_multi_init()) {}
    ~EngineCore() {
        for (CURL* easy : spare) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
    }

    // Queues the transfer and makes sure a thread drives it; fails it at once once the client stops.
    void submit(std::unique_ptr<Transfer> transfer);
    // Stops the driver (what runs fails as shut down) and gives back its thread for joining; none
    // when called on that thread itself.
    std::thread stop();

    void run();
    bool idle_exit(std::chrono::steady_clock::time_point idle_since);
    void start(std::unique_ptr<Transfer> transfer);
    void finish(std::list<std::unique_ptr<Transfer>>::iterator it, CURLcode code);
    void fail(std::unique_ptr<Transfer> transfer, HttpError error);
    void complete(std::unique_ptr<Transfer> transfer, HttpResult result);
    HttpError error_for(const Transfer& transfer, CURLcode code) const;
};

namespace {

HttpError shut_down_error(std::optional<int> status = std::nullopt) {
    return HttpError{HttpError::Kind::Request, status, "error sending request: client shut down", {}};
}

// Every client's cores, so the exit path can stop them all and join their threads before the
// process's own clean-up frees what libcurl and OpenSSL use.
struct Drivers {
    std::mutex mutex;
    bool closed = false;
    std::vector<std::shared_ptr<EngineCore>> live;
    // Cores whose last handle went on their own thread, which could not join itself.
    std::vector<std::shared_ptr<EngineCore>> orphaned;
};

Drivers& drivers() {
    static auto* list = new Drivers();  // never destroyed: handles may go during exit
    return *list;
}

void join(std::thread thread) {
    if (thread.joinable()) thread.join();
}

}  // namespace

void EngineCore::submit(std::unique_ptr<Transfer> transfer) {
    std::unique_lock lock(mutex);
    if (stopping) {
        lock.unlock();
        fail(std::move(transfer), shut_down_error());
        return;
    }
    queued.push_back(std::move(transfer));
    if (driving) {
        lock.unlock();
        curl_multi_wakeup(multi);
        return;
    }
    // The previous thread has left run() for good: joining it takes no time.
    join(std::move(driver));
    try {
        driver = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "http-transfers");
            run();
        });
        driving = true;
    } catch (const std::system_error&) {
        std::deque<std::unique_ptr<Transfer>> refused;
        refused.swap(queued);
        lock.unlock();
        for (auto& waiting : refused)
            fail(std::move(waiting),
                 HttpError{
                     HttpError::Kind::Request, std::nullopt, "error sending request: no thread for the transfer", {}});
    }
}

std::thread EngineCore::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (driver.get_id() != std::this_thread::get_id()) thread = std::move(driver);
    }
    curl_multi_wakeup(multi);
    return thread;
}

struct HttpClient::Engine {
    std::vector<std::shared_ptr<EngineCore>> cores;
    std::atomic<std::size_t> next{0};

    explicit Engine(const HttpClientOptions& options) {
        const unsigned count = std::max(1u, options.transfer_threads);
        for (unsigned i = 0; i < count; ++i) {
            auto core = std::make_shared<EngineCore>(options);
            if (core->multi == nullptr) {
                http_log().error("libcurl could not create a transfer handle");
                std::abort();
            }
            cores.push_back(std::move(core));
        }
        Drivers& list = drivers();
        std::vector<std::shared_ptr<EngineCore>> ended;
        {
            std::lock_guard lock(list.mutex);
            list.live.insert(list.live.end(), cores.begin(), cores.end());
            if (list.closed) {
                for (const auto& core : cores) {
                    std::lock_guard core_lock(core->mutex);
                    core->stopping = true;
                }
            }
            // Orphans whose thread has ended are joined here, so they do not pile up.
            std::erase_if(list.orphaned, [&](const std::shared_ptr<EngineCore>& core) {
                std::lock_guard core_lock(core->mutex);
                if (core->driving) return false;
                ended.push_back(core);
                return true;
            });
        }
        for (const auto& core : ended) join(core->stop());
    }

    ~Engine() {
        Drivers& list = drivers();
        {
            std::lock_guard lock(list.mutex);
            std::erase_if(list.live, [&](const auto& core) { return std::ranges::find(cores, core) != cores.end(); });
        }
        for (const auto& core : cores) {
            std::thread thread = core->stop();
            if (thread.joinable()) {
                thread.join();
                continue;
            }
            // The last handle went inside a completion on this core's own thread, which ends by itself.
            bool driving = false;
            {
                std::lock_guard core_lock(core->mutex);
                driving = core->driving;
            }
            if (!driving) continue;
            std::lock_guard lock(list.mutex);
            list.orphaned.push_back(core);
        }
    }

    // The core with the fewest transfers; among equals, the next in turn.
    EngineCore& pick() {
        const std::size_t first = next.fetch_add(1, std::memory_order_relaxed);
        EngineCore* best = nullptr;
        for (std::size_t i = 0; i < cores.size(); ++i) {
            EngineCore& core = *cores[(first + i) % cores.size()];
            if (best == nullptr ||
                core.load.load(std::memory_order_relaxed) < best->load.load(std::memory_order_relaxed))
                best = &core;
        }
        return *best;
    }
};

void shut_down_http_clients() {
    Drivers& list = drivers();
    std::vector<std::shared_ptr<EngineCore>> cores;
    {
        std::lock_guard lock(list.mutex);
        list.closed = true;
        cores = list.live;
        cores.insert(cores.end(), list.orphaned.begin(), list.orphaned.end());
        list.orphaned.clear();
    }
    for (const auto& core : cores) join(core->stop());
}

// Every submitted transfer ends here, once, on the transfer thread: its handle is kept for the next
// transfer (reset, but with the multi handle's connections) and the completion runs.
void EngineCore::complete(std::unique_ptr<Transfer> transfer, HttpResult result) {
    if (transfer->easy != nullptr && spare.size() < kMaxSpareHandles) {
        curl_easy_reset(transfer->easy);
        spare.push_back(std::exchange(transfer->easy, nullptr));
    }
    auto done = std::move(transfer->done);
    transfer.reset();
    load.fetch_sub(1, std::memory_order_relaxed);
    done(std::move(result));
}

void EngineCore::fail(std::unique_ptr<Transfer> transfer, HttpError error) {
    complete(std::move(transfer), std::unexpected(std::move(error)));
}

void EngineCore::start(std::unique_ptr<Transfer> transfer) {
    auto& request = transfer->request;
    transfer->safe_url = strip_url_query(request.url);
    const auto request_error = [&](std::string detail) {
        return HttpError{HttpError::Kind::Request, std::nullopt,
                         fmt::format("error sending request for url ({})", transfer->safe_url), std::move(detail)};
    };

    // libcurl passes CR and LF in header values through, which would let a value add headers of its own.
    for (const auto& [name, value] : request.headers) {
        if (!is_valid_header_value(value) || !is_valid_header_value(name) || name.find(':') != std::string::npos) {
            fail(std::move(transfer), request_error("invalid HTTP header value"));
            return;
        }
    }
    if (!is_valid_header_value(options.user_agent) || !is_valid_header_value(request.content_type)) {
        fail(std::move(transfer), request_error("invalid HTTP header value"));
        return;
    }

    CURL* easy = nullptr;
    if (!spare.empty()) {
        easy = spare.back();
        spare.pop_back();
    } else {
        easy = curl_easy_init();
    }
    if (easy == nullptr) {
        fail(std::move(transfer), request_error("out of transfer handles"));
        return;
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request follows https redirects only; on_connected also stops http after https later on.
    const bool starts_https = base::equals_ignoring_ascii_case(std::string_view(request.url).substr(0, 8), "https://");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, starts_https ? "https" : "http,https");
    transfer->stay_outside = options.redirects_stay_outside;
    transfer->is_local_address = options.is_local_address;
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_connected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str());
    if (!options.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (options.timeout && !request.no_whole_limit)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout->count()));
    if (options.connect_timeout)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout->count()));
    if (options.low_speed_time) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time->count()));
    }

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body_source) {
        // An upload that is PUT unless the method above names another.
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body_source->size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_body_read);
        curl_easy_setopt(easy, CURLOPT_READDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, on_body_seek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, transfer.get());
    } else if (request.body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
    } else if (request.method != "GET" && request.method != "HEAD") {
        // A bodiless POST, PUT or DELETE still states its length, as servers expect.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    if (request.range_start) {
        const std::string range = request.range_end ? fmt::format("{}-{}", *request.range_start, *request.range_end)
                                                    : fmt::format("{}-", *request.range_start);
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by libcurl
    }

    curl_slist* list = nullptr;
    const auto add_header = [&](std::string line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next != nullptr) list = next;
        return next != nullptr;
    };
    bool headers_ok = true;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way of sending a header whose value is empty.
        headers_ok = headers_ok && add_header(value.empty() ? name + ";" : name + ": " + value);
    }
    if (request.body || request.body_source) {
        headers_ok = headers_ok && add_header(request.content_type.empty() ? std::string("Content-Type:")
                                                                           : "Content-Type: " + request.content_type);
    } else {
        headers_ok = headers_ok && add_header("Content-Type:");
    }
    // No "Expect: 100-continue" round trip before a body.
    headers_ok = headers_ok && add_header("Expect:");
    transfer->header_list = list;
    if (!headers_ok) {
        fail(std::move(transfer), request_error("out of memory"));
        return;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_data);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());

    if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
        fail(std::move(transfer), request_error(curl_multi_strerror(added)));
        return;
    }
    active.push_back(std::move(transfer));
}

HttpError EngineCore::error_for(const Transfer& transfer, CURLcode code) const {
    HttpError error;
    error.status = transfer.final_status;
    std::string detail = transfer.error_buffer[0] != '\0' ? transfer.error_buffer : curl_easy_strerror(code);
    error.detail = redact_url_queries(detail);
    // libcurl itself refuses to follow an https request to http (the redirect protocols above).
    const auto location = transfer.head.header("location");
    const bool down_to_http = code == CURLE_UNSUPPORTED_PROTOCOL && transfer.went_https && location &&
                              location->size() >= 7 &&
                              base::equals_ignoring_ascii_case(location->substr(0, 7), "http://");
    if (!transfer.refusal.empty() || down_to_http) {
        error.kind = HttpError::Kind::Request;
        error.message = fmt::format("error sending request for url ({})", transfer.safe_url);
        error.detail = down_to_http ? "redirect from https to http refused" : transfer.refusal;
    } else if (transfer.sink_refused) {
        error.kind = HttpError::Kind::Aborted;
        error.message = "transfer stopped by its receiver";
        error.detail.clear();
    } else if (transfer.source_failed) {
        error.kind = HttpError::Kind::Aborted;
        error.message = "transfer stopped by its body source";
        error.detail.clear();
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        error.kind = HttpError::Kind::Timeout;
        error.message = "operation timed out";
    } else if (error.status) {
        error.kind = HttpError::Kind::Body;
        error.message = "error reading a body from connection";
    } else {
        error.kind = HttpError::Kind::Request;
        error.message = fmt::format("error sending request for url ({})", transfer.safe_url);
    }
    return error;
}

void EngineCore::finish(std::list<std::unique_ptr<Transfer>>::iterator it, CURLcode code) {
    std::unique_ptr<Transfer> transfer = std::move(*it);
    active.erase(it);
    curl_multi_remove_handle(multi, transfer->easy);
    if (code != CURLE_OK) {
        HttpError error = error_for(*transfer, code);
        fail(std::move(transfer), std::move(error));
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    transfer->head.status = static_cast<int>(status);
    if (!transfer->deliver_head()) {
        HttpError error = error_for(*transfer, code);
        fail(std::move(transfer), std::move(error));
        return;
    }
    HttpResponse response{std::move(transfer->head), std::move(transfer->body)};
    complete(std::move(transfer), std::move(response));
}

// True when the driver should end: nothing queued or running since `idle_since` for the idle limit.
// Decided under the lock that submit() takes, so a transfer queued meanwhile starts a new thread.
bool EngineCore::idle_exit(std::chrono::steady_clock::time_point idle_since) {
    if (!active.empty() || std::chrono::steady_clock::now() - idle_since < kThreadIdleLimit) return false;
    std::lock_guard lock(mutex);
    if (!queued.empty() || stopping) return false;
    driving = false;
    return true;
}

void EngineCore::run() {
    using Clock = std::chrono::steady_clock;
    auto idle_since = Clock::now();
    while (true) {
        std::deque<std::unique_ptr<Transfer>> incoming;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            incoming.swap(queued);
            stop = stopping;
        }
        for (auto& transfer : incoming) {
            if (stop) {
                fail(std::move(transfer), shut_down_error());
            } else {
                start(std::move(transfer));
            }
        }
        if (stop) break;

        // Cancel and pause act between reads, so a stalled connection cannot hold them up.
        bool watching_flags = false;
        for (auto it = active.begin(); it != active.end();) {
            Transfer& transfer = **it;
            const bool cancel = flag_set(transfer.flags.cancel) || transfer.flags.stop.stop_requested();
            const bool pause = !cancel && flag_set(transfer.flags.pause);
            watching_flags =
                watching_flags || transfer.flags.cancel || transfer.flags.pause || transfer.flags.stop.stop_possible();
            if (!cancel && !pause) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> stopped = std::move(*it);
            it = active.erase(it);
            curl_multi_remove_handle(multi, stopped->easy);
            if (cancel && !flag_set(stopped->flags.cancel))
                http_log().info("Request cut off, its client has stopped: {} {}", stopped->request.method,
                                stopped->safe_url);
            HttpError error{cancel ? HttpError::Kind::Cancelled : HttpError::Kind::Paused,
                            stopped->final_status,
                            cancel ? "transfer cancelled" : "transfer paused",
                            {}};
            fail(std::move(stopped), std::move(error));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const auto it =
                std::ranges::find_if(active, [&](const auto& t) { return t->easy == message->easy_handle; });
            if (it != active.end()) finish(it, message->data.result);
        }

        // A client with nothing to do holds no thread; its connections stay in the multi handle.
        auto wait = std::chrono::milliseconds(watching_flags ? 200 : 60'000);
        if (!active.empty()) {
            idle_since = Clock::now();
        } else {
            if (idle_exit(idle_since)) return;
            const auto left_idle =
                std::chrono::ceil<std::chrono::milliseconds>(kThreadIdleLimit - (Clock::now() - idle_since));
            wait = std::clamp(left_idle, std::chrono::milliseconds(1), wait);
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }

    // Whatever is still running ends now.
    while (!active.empty()) {
        std::unique_ptr<Transfer> transfer = std::move(active.front());
        active.pop_front();
        curl_multi_remove_handle(multi, transfer->easy);
        HttpError error = shut_down_error(transfer->final_status);
        fail(std::move(transfer), std::move(error));
    }
    std::lock_guard lock(mutex);
    driving = false;
}

// ---------------------------------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientOptions options) {
    init_curl_once();
    // OpenSSL's own variable for the trusted roots in place of the system bundle, which the realtime
    // connection's TLS honours too; libcurl names its built-in bundle explicitly and would skip it.
    if (const char* file = std::getenv("SSL_CERT_FILE"); options.ca_file.empty() && file != nullptr)
        options.ca_file = file;
    m_engine = std::make_shared<Engine>(options);
}

HttpClient make_http_client(HttpClientOptions options) {
    return HttpClient(std::move(options));
}

std::size_t HttpClient::transfers_in_flight() const {
    std::size_t count = 0;
    if (m_engine)
        for (const auto& core : m_engine->cores) count += core->load.load(std::memory_order_relaxed);
    return count;
}

const HttpClientOptions& HttpClient::options() const {
    static const HttpClientOptions kNone;
    return m_engine ? m_engine->cores.front()->options : kNone;
}

HttpClient HttpClient::ending_at(std::stop_token stop) const {
    HttpClient copy = *this;
    if (!stop.stop_possible()) return copy;
    if (!m_stop.stop_possible()) {
        copy.m_stop = std::move(stop);
        return copy;
    }
    struct Joined {
        std::stop_source source;
        std::optional<std::stop_callback<std::function<void()>>> earlier;
        std::optional<std::stop_callback<std::function<void()>>> added;
    };
    auto joined = std::make_shared<Joined>();
    const std::function<void()> request = [source = joined->source]() mutable { (void)source.request_stop(); };
    joined->earlier.emplace(m_stop, request);
    joined->added.emplace(std::move(stop), request);
    copy.m_stop = joined->source.get_token();
    copy.m_joined_stops = std::move(joined);
    return copy;
}

void HttpClient::submit(HttpRequest request, std::optional<BodySink> sink, TransferFlags flags,
                        std::move_only_function<void(HttpResult)> done) const {
    if (!m_engine) {
        // A handle that was never given a client: a wiring mistake, told the way a refused request is.
        http_log().error("A request was sent without a client");
        done(
            std::unexpected(HttpError{HttpError::Kind::Request, std::nullopt, "error sending request: no client", {}}));
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->sink = std::move(sink);
    transfer->flags = std::move(flags);
    if (!transfer->flags.stop.stop_possible()) {
        transfer->flags.stop = m_stop;
        transfer->joined_stops = m_joined_stops;
    }
    transfer->done = std::move(done);
    if (transfer->flags.stop.stop_requested()) {
        // Whatever this client ends at has happened (its account left, a quit): nothing goes out.
        const std::string safe_url = strip_url_query(transfer->request.url);
        http_log().info("Request not sent, its client has stopped: {} {}", transfer->request.method, safe_url);
        auto refused = std::move(transfer->done);
        transfer.reset();
        refused(std::unexpected(HttpError{HttpError::Kind::Cancelled,
                                          std::nullopt,
                                          fmt::format("request not sent, its client has stopped ({})", safe_url),
                                          {}}));
        return;
    }
    EngineCore& core = m_engine->pick();
    core.load.fetch_add(1, std::memory_order_relaxed);
    core.submit(std::move(transfer));
}

namespace {

asio::awaitable<HttpResult> await_transfer(HttpClient client, HttpRequest request, std::optional<BodySink> sink,
                                           TransferFlags flags) {
    auto executor = co_await asio::this_coro::executor;
    auto initiate = [&](auto handler) {
        client.submit(std::move(request), std::move(sink), std::move(flags),
                      [executor, handler = std::move(handler)](HttpResult result) mutable {
                          asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
                              std::move(handler)(std::move(result));
                          });
                      });
    };
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpResult)>(std::move(initiate),
                                                                                             asio::use_awaitable);
}

}  // namespace

asio::awaitable<HttpResult> HttpClient::send(HttpRequest request, TransferFlags flags) const {
    return await_transfer(*this, std::move(request), std::nullopt, std::move(flags));
}

asio::awaitable<HttpResult> HttpClient::send_streaming(HttpRequest request, BodySink sink, TransferFlags flags) const {
    return await_transfer(*this, std::move(request), std::move(sink), std::move(flags));
}

}  // namespace halvenport::api
