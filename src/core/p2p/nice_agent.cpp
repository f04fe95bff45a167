/*
 * Wraps libnice so that ICE agents and their connections can be used from asio coroutines. GLib
 * runs on one loop thread; most agent methods hop onto it and wait, while datagrams and state
 * changes come back to the coroutines through async queues. The factory resolves the servers,
 * builds an agent and ties its signals to a shared core, which the agent object and any connection
 * made from it keep alive together. The usual order is to set handlers, gather, exchange
 * candidates, connect with the peer's credentials, use the connection and close. When the last
 * holder of the core lets go, the remaining teardown is posted to the loop thread.
 */
#include "core/p2p/nice_agent.hpp"

#include "base/background_threads.hpp"
#include "base/logging.hpp"
#include "core/p2p/async_queue.hpp"

#include <nice/agent.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/this_coro.hpp>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace halvenport::core::p2p {

namespace {

using Clock = std::chrono::steady_clock;

const base::Logger& nice_agent_log() {
    static const base::Logger logger("halvenport::core::p2p");
    return logger;
}

// libnice's own warnings and criticals go to the log under the ICE agent's target; its debug output
// (which can carry TURN user names) goes nowhere.
void route_glib_message(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    static const base::Logger agent_log("libnice::agent");
    const std::string text = message != nullptr ? message : "";
    const std::string where = domain != nullptr ? domain : "libnice";
    // The level is a bit set that may also carry the fatal or recursion flag, so it is masked
    // rather than compared. Messages below warning level fall through and are dropped.
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) {
        agent_log.error({{"domain", where}}, "{}", text);
    } else if ((level & G_LOG_LEVEL_WARNING) != 0) {
        agent_log.warn({{"domain", where}}, "{}", text);
    }
}

// The one GLib main loop of every agent, on a thread of its own. It lives until the process ends.
class NiceLoop {
public:
    static NiceLoop& instance() {
        static NiceLoop* loop = new NiceLoop();  // never destroyed: agents may close during exit
        return *loop;
    }

    GMainContext* context() const { return m_context; }

    // Runs `fn` on the loop thread and waits for it; inline when already there.
    template <class F>
    auto call(F&& fn) -> decltype(fn()) {
        // Waiting on the future from the loop thread would block the one thread able to run the
        // task, so a nested call, for instance from a handler, runs directly.
        if (g_main_context_is_owner(m_context)) return fn();
        using R = decltype(fn());
        std::packaged_task<R()> task(std::forward<F>(fn));
        auto result = task.get_future();
        post([&task] { task(); });
        // Blocks until the loop has run the task, which is why callers can capture their own
        // locals by reference. An exception thrown by `fn` is rethrown here.
        return result.get();
    }

    void post(std::move_only_function<void()> fn) {
        // GLib carries only a raw pointer, so the move-only function is boxed on the heap. The
        // destroy notifier passed last frees the box after the single run.
        auto* boxed = new std::move_only_function<void()>(std::move(fn));
        // When the calling thread already owns the context, GLib runs the function before this
        // returns; otherwise it is queued for the loop thread. A caller must therefore not hold a
        // lock that `fn` takes.
        g_main_context_invoke_full(
            m_context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::move_only_function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); });
    }

private:
    // Returns only once the loop thread owns the context, so nobody can obtain the instance before
    // the ownership test in call() gives the right answer.
    NiceLoop() : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)) {
        nice_debug_disable(TRUE);
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"libnice", "libnice-stun", "libnice-socket", "libnice-verbose", "libnice-pseudotcp",
                                   "libnice-pseudotcp-verbose"})
            g_log_set_handler(domain, levels, route_glib_message, nullptr);
        std::promise<void> started;
        auto ready = started.get_future();
        auto body = [this, &started] {
            // close_async delivers its callback in the thread-default context of its caller.
            g_main_context_push_thread_default(m_context);
            // Ownership has to be taken before `started` is signalled: call() and GLib's own
            // invoke decide by owner whether to run inline or queue.
            g_main_context_acquire(m_context);
            started.set_value();
            g_main_loop_run(m_loop);
        };
        // Stopped and joined with the process's other background threads, as its messages reach the log;
        // the agents are gone by then.
        if (!base::start_background_thread("ice-loop", body, [loop = m_loop] { g_main_loop_quit(loop); }))
            std::thread(body).detach();  // only while the process ends
        // `body` refers to the local `started`, so this frame has to last until the thread has
        // signalled it. Some thread must run `body`, hence the detached fallback above; with none,
        // this wait would never end.
        ready.wait();
        // Acquired by the loop thread, so call() can tell when it runs there.
    }

    // Declared before the loop because members are initialised in declaration order and the loop
    // is built from this context.
    GMainContext* m_context;
    GMainLoop* m_loop;
};

// Copies a libnice candidate into plain values, so the result stays usable after libnice frees or
// changes its own. The transport is always written as udp; on_new_candidate has already dropped
// other transports before converting.
Candidate from_nice(const NiceCandidate& nc) {
    Candidate c;
    c.foundation = nc.foundation;
    c.component = nc.component_id;
    c.transport = "udp";
    c.priority = nc.priority;
    gchar text[NICE_ADDRESS_STRING_LEN];
    nice_address_to_string(&nc.addr, text);
    c.address = text;
    c.port = static_cast<std::uint16_t>(nice_address_get_port(&nc.addr));
    switch (nc.type) {
        case NICE_CANDIDATE_TYPE_HOST:
            c.type = CandidateType::host;
            break;
        case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE:
            c.type = CandidateType::srflx;
            break;
        case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE:
            c.type = CandidateType::prflx;
            break;
        case NICE_CANDIDATE_TYPE_RELAYED:
            c.type = CandidateType::relay;
            break;
    }
    // A host candidate is its own base, so only the other types get a related address. For a
    // server-reflexive candidate seen on port 50000 and sent from local port 40000, `port` is
    // 50000 and `related_port` is 40000. `text` can be reused because the first address was
    // already copied out.
    if (c.type != CandidateType::host && nice_address_is_valid(&nc.base_addr)) {
        nice_address_to_string(&nc.base_addr, text);
        c.related_address = text;
        c.related_port = static_cast<std::uint16_t>(nice_address_get_port(&nc.base_addr));
    }
    return c;
}

NiceCandidateType to_nice_type(CandidateType type) {
    switch (type) {
        case CandidateType::srflx:
            return NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
        case CandidateType::prflx:
            return NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
        case CandidateType::relay:
            return NICE_CANDIDATE_TYPE_RELAYED;
        // An unspecified type from the peer is treated as a host candidate.
        case CandidateType::host:
        case CandidateType::unspecified:
            break;
    }
    return NICE_CANDIDATE_TYPE_HOST;
}

// libnice's ready state, not its connected state, becomes Completed; connect() also waits for
// ready. Unlisted values, including libnice's own disconnected state, give Disconnected. Closed
// never comes from here: close() reports it itself.
IceState state_of(guint state) {
    switch (state) {
        case NICE_COMPONENT_STATE_GATHERING:
            return IceState::New;
        case NICE_COMPONENT_STATE_CONNECTING:
            return IceState::Checking;
        case NICE_COMPONENT_STATE_CONNECTED:
            return IceState::Connected;
        case NICE_COMPONENT_STATE_READY:
            return IceState::Completed;
        case NICE_COMPONENT_STATE_FAILED:
            return IceState::Failed;
        default:
            break;
    }
    return IceState::Disconnected;
}

// Bounds the memory held when datagrams arrive faster than receive() takes them. The limit counts
// datagrams, not bytes.
constexpr std::size_t kReceiveQueueDatagrams = 1024;

// Everything an agent's callbacks reach. Callbacks hold it weakly, so an agent being torn down is never
// touched from the loop thread.
struct Core {
    // Holds the reference obtained at creation, which the task posted by ~Core() gives up. Null
    // until the factory has created the agent.
    NiceAgent* agent = nullptr;
    // libnice numbers streams from 1, so 0 means that no stream was added.
    guint stream = 0;
    bool relay_only = true;

    // Guards the handlers, the component state, both flags and the pending candidates. It is not
    // recursive, so it is released before calling handlers or libnice functions that may emit
    // signals.
    std::mutex mutex;
    AgentHandlers handlers;
    // The latest raw libnice state. connect() decides by this value and not by the queued ones.
    guint component_state = NICE_COMPONENT_STATE_DISCONNECTED;
    bool credentials_set = false;
    // Set once by close(). It refuses later candidates and connects, and tells ~Core() that the
    // asynchronous close has already been requested.
    bool close_started = false;
    std::vector<Candidate> pending_remote;  // added before the friend's credentials were known

    // Wakes a waiting connect(); closing it ends that wait with an error.
    std::shared_ptr<AsyncQueue<guint>> state_changes = AsyncQueue<guint>::create();
    std::shared_ptr<AsyncQueue<std::vector<std::uint8_t>>> datagrams =
        AsyncQueue<std::vector<std::uint8_t>>::create(kReceiveQueueDatagrams);
    // The weak pointer handed to on_receive. Unlike the signal boxes it has no destroy notifier,
    // so ~Core() deletes it by hand after detaching the receiver.
    std::weak_ptr<Core>* receive_box = nullptr;

    // Handlers are called from a copy, outside the lock, so a handler may itself call
    // set_handlers(). A handler that has just been replaced can therefore still finish a call
    // already under way.
    AgentHandlers copy_handlers() {
        std::lock_guard lock(mutex);
        return handlers;
    }

    // The last holder (agent or connection) lets go: an agent that was not closed is closed now, so its
    // relay allocations are released, and the agent is released on its loop.
    ~Core();
};

using CoreBox = std::weak_ptr<Core>;

// The returned pointer keeps the core alive for the length of the callback. It is null once the
// last holder has gone, and the callbacks then do nothing.
std::shared_ptr<Core> core_of(gpointer data) {
    return static_cast<CoreBox*>(data)->lock();
}

void on_new_candidate(NiceAgent*, NiceCandidate* candidate, gpointer data) {
    auto core = core_of(data);
    if (!core || candidate == nullptr) return;
    // Our own filter on top of force-relay: with relays only, nothing else is offered to the friend.
    if (core->relay_only && candidate->type != NICE_CANDIDATE_TYPE_RELAYED) return;
    if (candidate->transport != NICE_CANDIDATE_TRANSPORT_UDP) return;
    auto handlers = core->copy_handlers();
    if (handlers.on_local_candidate) handlers.on_local_candidate(from_nice(*candidate));
}

void on_gathering_done(NiceAgent*, guint, gpointer data) {
    auto core = core_of(data);
    if (!core) return;
    auto handlers = core->copy_handlers();
    // An empty optional marks the end of the local candidates gathered, as opposed to one more
    // candidate.
    if (handlers.on_local_candidate) handlers.on_local_candidate(std::nullopt);
}

void on_state_changed(NiceAgent*, guint, guint, guint state, gpointer data) {
    auto core = core_of(data);
    if (!core) return;
    {
        // The state is stored before the queue is pushed, so a connect() woken by the push reads
        // this state or a newer one. In the reverse order it could wake, see the old value and go
        // back to sleep with no further wake-up.
        std::lock_guard lock(core->mutex);
        core->component_state = state;
    }
    core->state_changes->push(state);
    auto handlers = core->copy_handlers();
    if (handlers.on_state_changed) handlers.on_state_changed(state_of(state));
}

void on_selected_pair(NiceAgent*, guint, guint, NiceCandidate* local, NiceCandidate* remote, gpointer data) {
    auto core = core_of(data);
    if (!core || local == nullptr || remote == nullptr) return;
    auto handlers = core->copy_handlers();
    if (handlers.on_selected_pair_changed) handlers.on_selected_pair_changed(from_nice(*local), from_nice(*remote));
}

void on_receive(NiceAgent*, guint, guint, guint length, gchar* bytes, gpointer data) {
    auto core = core_of(data);
    if (!core) return;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
    // `bytes` belongs to libnice and is valid only during this callback, so the datagram is copied
    // before it is queued.
    core->datagrams->push(std::vector<std::uint8_t>(begin, begin + length));  // dropped when full, as UDP would
}

// GLib calls this when a signal handler is disconnected, at the latest when the agent is
// finalised, so each signal's box lives exactly as long as its connection.
void destroy_box(gpointer data, GClosure*) {
    delete static_cast<CoreBox*>(data);
}

template <class Callback>
void connect_signal(const std::shared_ptr<Core>& core, const char* name, Callback callback) {
    // Every signal gets a box of its own, since each is freed separately. The box holds the core
    // weakly: a strong pointer would form a cycle in which the agent's closure keeps the core and
    // the core keeps the agent, and ~Core() would never run.
    g_signal_connect_data(core->agent, name, G_CALLBACK(callback), new CoreBox(core), destroy_box,
                          static_cast<GConnectFlags>(0));
}

// Builds the one-element list that libnice expects. `out` is set even when the address does not
// parse and null is returned, so the caller has to free the candidate in that case too.
GSList* single_remote(const Core& core, const Candidate& c, NiceCandidate*& out) {
    out = nice_candidate_new(to_nice_type(c.type));
    out->stream_id = core.stream;
    out->component_id = c.component;
    out->transport = NICE_CANDIDATE_TRANSPORT_UDP;
    out->priority = c.priority;
    // Copies at most one character less than the field's size and always terminates it; a longer
    // foundation is cut.
    g_strlcpy(out->foundation, c.foundation.c_str(), sizeof(out->foundation));
    if (!nice_address_set_from_string(&out->addr, c.address.c_str())) return nullptr;
    nice_address_set_port(&out->addr, c.port);
    // The related address is optional information: one that is missing or does not parse leaves
    // the base address unset and does not reject the candidate.
    if (c.related_address && nice_address_set_from_string(&out->base_addr, c.related_address->c_str()))
        nice_address_set_port(&out->base_addr, c.related_port.value_or(0));
    return g_slist_append(nullptr, out);
}

// On the loop thread.
std::expected<void, std::string> add_remote_now(Core& core, const Candidate& c) {
    NiceCandidate* nc = nullptr;
    GSList* list = single_remote(core, c, nc);
    if (list == nullptr) {
        if (nc != nullptr) nice_candidate_free(nc);
        return std::unexpected(std::string("invalid candidate address"));
    }
    // libnice copies what it takes from the list, so list and candidate are freed afterwards
    // whether or not it accepted them. It returns the number added or a negative value on error,
    // so with one candidate anything below 1 is a refusal.
    const int added = nice_agent_set_remote_candidates(core.agent, core.stream, c.component, list);
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    if (added < 1) return std::unexpected(std::string("the agent refused the candidate"));
    return {};
}

// The agent is null when creation failed before there was anything to release.
Core::~Core() {
    if (agent == nullptr) return;
    // The task may run after this object is gone, so it captures the raw values and not `this`.
    // Handing out a shared pointer again is impossible at this point.
    NiceLoop::instance().post([agent = agent, stream = stream, box = receive_box, started = close_started] {
        // The receiver is detached before its box is deleted; in the other order a datagram
        // arriving in between would reach freed memory.
        nice_agent_attach_recv(agent, stream, 1, NiceLoop::instance().context(), nullptr, nullptr);
        delete box;
        // close() has already asked libnice to close and holds a reference of its own until that
        // finishes, so only the creation reference is dropped here.
        if (started) {
            g_object_unref(agent);
            return;
        }
        // The creation reference is kept until the close has completed and is dropped in its
        // callback, which gives libnice time to release the relay allocations.
        nice_agent_close_async(
            agent, [](GObject* closed, GAsyncResult*, gpointer) { g_object_unref(closed); }, nullptr);
    });
}

// Shares the core with the agent object, so the connection keeps working if that object is
// destroyed first. An explicit close() still ends it, because both use the same datagram queue.
class NiceConnection final : public IceConnection {
public:
    explicit NiceConnection(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

    asio::awaitable<std::expected<std::size_t, std::string>> send(std::span<const std::uint8_t> datagram) override {
        // nice_agent_send is safe from any thread and never waits for UDP.
        const gint sent = nice_agent_send(m_core->agent, m_core->stream, 1, static_cast<guint>(datagram.size()),
                                          reinterpret_cast<const gchar*>(datagram.data()));
        if (sent < 0) co_return std::unexpected(std::string("ICE send failed"));
        co_return static_cast<std::size_t>(sent);
    }

    asio::awaitable<std::expected<std::size_t, std::string>> receive(std::span<std::uint8_t> buffer) override {
        auto popped = co_await m_core->datagrams->pop();
        if (popped.status != PopStatus::item) co_return std::unexpected(std::string("ICE agent closed"));
        // One call takes one datagram, and what does not fit is lost: a 1500-byte datagram read
        // into a 1200-byte buffer returns 1200, and the next call starts with the next datagram.
        const std::size_t size = std::min(buffer.size(), popped.item->size());
        std::memcpy(buffer.data(), popped.item->data(), size);
        co_return size;
    }

private:
    std::shared_ptr<Core> m_core;
};

class NiceIceAgent final : public IceAgent {
public:
    explicit NiceIceAgent(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

    // Replaces the whole set at once. Handlers run on the loop thread, so one that blocks holds up
    // every agent.
    void set_handlers(AgentHandlers handlers) override {
        std::lock_guard lock(m_core->mutex);
        m_core->handlers = std::move(handlers);
    }

    std::pair<std::string, std::string> local_credentials() override {
        return NiceLoop::instance().call([core = m_core] {
            gchar* ufrag = nullptr;
            gchar* pwd = nullptr;
            std::pair<std::string, std::string> out;
            // libnice allocates both strings and the caller frees them; g_free accepts null, so
            // the failure path needs no branch. On failure the returned pair holds two empty
            // strings.
            if (nice_agent_get_local_credentials(core->agent, core->stream, &ufrag, &pwd)) {
                out = {ufrag, pwd};
            }
            g_free(ufrag);
            g_free(pwd);
            return out;
        });
    }

    // Success means only that gathering has started. Candidates arrive later through
    // on_local_candidate, followed by the empty one, so the handlers should be set before this
    // call.
    std::expected<void, std::string> gather() override {
        return NiceLoop::instance().call([core = m_core]() -> std::expected<void, std::string> {
            if (!nice_agent_gather_candidates(core->agent, core->stream))
                return std::unexpected(std::string("candidate gathering could not start"));
            return {};
        });
    }

    std::expected<void, std::string> add_remote_candidate(const Candidate& candidate) override {
        return NiceLoop::instance().call([core = m_core, &candidate]() -> std::expected<void, std::string> {
            {
                // The lock ends with this block, before add_remote_now(): libnice can emit a state
                // change from inside that call, and on_state_changed takes the same mutex.
                std::lock_guard lock(core->mutex);
                if (core->close_started) return std::unexpected(std::string("ICE agent closed"));
                // Checks start once the friend's credentials are known; until then candidates wait.
                if (!core->credentials_set) {
                    // Success here means queued, not accepted. If the address turns out to be
                    // invalid, that appears only in the debug log when connect() hands the
                    // candidate over.
                    core->pending_remote.push_back(candidate);
                    return {};
                }
            }
            return add_remote_now(*core, candidate);
        });
    }

    asio::awaitable<std::expected<IceConnectionPtr, ConnectFailure>> connect(std::string remote_ufrag,
                                                                             std::string remote_pwd,
                                                                             Clock::time_point deadline) override {
        auto started = NiceLoop::instance().call([core = m_core, &remote_ufrag,
                                                  &remote_pwd]() -> std::expected<void, std::string> {
            std::vector<Candidate> pending;
            {
                std::lock_guard lock(core->mutex);
                if (core->close_started) return std::unexpected(std::string("ICE agent closed"));
                // This task and the one in add_remote_candidate() both run on the loop thread, one
                // after the other. A candidate is therefore either in the list taken here or added
                // after the credentials were passed on, and none falls between.
                core->credentials_set = true;
                pending = std::exchange(core->pending_remote, {});
            }
            if (!nice_agent_set_remote_credentials(core->agent, core->stream, remote_ufrag.c_str(), remote_pwd.c_str()))
                return std::unexpected(std::string("the agent refused the friend's credentials"));
            // One unusable candidate does not fail the connection, since another may still lead to
            // a working pair.
            for (const Candidate& candidate : pending) {
                if (auto added = add_remote_now(*core, candidate); !added)
                    nice_agent_log().debug("remote candidate rejected: {}", added.error());
            }
            return {};
        });
        if (!started) co_return std::unexpected(ConnectFailure{false, started.error()});

        // The queue serves only as a wake-up; each turn reads the current state again. If ready
        // was reached before this loop began, it returns without waiting, and older queued changes
        // merely cost an extra turn.
        for (;;) {
            guint state = 0;
            {
                std::lock_guard lock(m_core->mutex);
                state = m_core->component_state;
            }
            if (state == NICE_COMPONENT_STATE_READY) co_return std::make_shared<NiceConnection>(m_core);
            if (state == NICE_COMPONENT_STATE_FAILED)
                co_return std::unexpected(ConnectFailure{false, "ICE connectivity checks failed"});
            auto change = co_await m_core->state_changes->pop(deadline);
            // The first field separates running out of time (true) from a failure of ICE itself
            // (false).
            if (change.status == PopStatus::timed_out) co_return std::unexpected(ConnectFailure{true, ""});
            if (change.status != PopStatus::item) co_return std::unexpected(ConnectFailure{false, "ICE agent closed"});
        }
    }

    // Empty until libnice has selected a pair. The two candidates remain libnice's property, so
    // they are converted while still on the loop thread.
    std::optional<std::pair<Candidate, Candidate>> selected_pair() override {
        return NiceLoop::instance().call([core = m_core]() -> std::optional<std::pair<Candidate, Candidate>> {
            NiceCandidate* local = nullptr;
            NiceCandidate* remote = nullptr;
            if (!nice_agent_get_selected_pair(core->agent, core->stream, 1, &local, &remote) || local == nullptr ||
                remote == nullptr)
                return std::nullopt;
            return std::pair{from_nice(*local), from_nice(*remote)};
        });
    }

    asio::awaitable<std::expected<void, std::string>> close() override {
        // A copy in the coroutine frame keeps the core alive across the wait below, even if this
        // object is destroyed meanwhile.
        auto core = m_core;
        {
            std::lock_guard lock(core->mutex);
            // A repeated close succeeds at once, without waiting for the first one to complete.
            if (core->close_started) co_return std::expected<void, std::string>{};
            core->close_started = true;
        }
        // Receives fail from now on; the data path relies on that to end.
        core->datagrams->close();
        auto done = AsyncQueue<bool>::create();
        NiceLoop::instance().post([core, done] {
            auto handlers = core->copy_handlers();
            if (handlers.on_state_changed) handlers.on_state_changed(IceState::Closed);
            // This extra reference keeps the agent alive until the close callback, independently
            // of ~Core(). The callback drops it and also deletes the heap copy of `done`, which is
            // the only form in which C user data can carry a shared pointer.
            g_object_ref(core->agent);
            nice_agent_close_async(
                core->agent,
                [](GObject* agent, GAsyncResult*, gpointer data) {
                    auto* waiter = static_cast<std::shared_ptr<AsyncQueue<bool>>*>(data);
                    (*waiter)->push(true);
                    delete waiter;
                    g_object_unref(agent);
                },
                new std::shared_ptr<AsyncQueue<bool>>(done));
        });
        (void)co_await done->pop();
        // Closed last, this ends a connect() that is still waiting with "ICE agent closed" instead
        // of leaving it until its deadline.
        core->state_changes->close();
        co_return std::expected<void, std::string>{};
    }

private:
    std::shared_ptr<Core> m_core;
};

class NiceAgentFactory final : public IceAgentFactory {
public:
    explicit NiceAgentFactory(NiceAgentOptions options) : m_options(std::move(options)) {}

    asio::awaitable<std::expected<IceAgentPtr, std::string>> create(AgentConfig config) override {
        // libnice takes numeric relay addresses: host names are resolved here.
        struct Relay {
            std::string address;
            IceUrl url;
        };
        std::vector<Relay> relays;
        std::optional<Relay> stun_server;
        asio::ip::udp::resolver resolver(co_await asio::this_coro::executor);
        for (const IceUrl& url : config.urls) {
            const bool turn_udp = url.scheme == IceUrl::Scheme::turn && url.transport == IceUrl::Transport::udp;
            const bool stun = url.scheme == IceUrl::Scheme::stun && !config.relay_only;
            // Every TURN server over UDP is kept, but only the first STUN server that resolves.
            // With two STUN URLs of which the first fails to resolve, `stun_server` is still empty
            // at the second, so that one is tried.
            if (!turn_udp && !(stun && !stun_server)) continue;
            auto [error, results] = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                                    asio::as_tuple(asio::use_awaitable));
            if (error || results.empty()) {
                // A server that does not resolve is skipped and does not fail creation; an agent
                // can even be built with no server at all.
                nice_agent_log().debug({{"host", url.host}}, "ICE server not resolved: {}", error.message());
                continue;
            }
            // Only the first resolved endpoint is used. The URL is kept with it for the port and
            // the TURN credentials.
            Relay relay{results.begin()->endpoint().address().to_string(), url};
            if (turn_udp)
                relays.push_back(std::move(relay));
            else
                stun_server = std::move(relay);
        }

        auto core = std::make_shared<Core>();
        core->relay_only = config.relay_only;
        // Capturing everything by reference works because call() returns only after the lambda has
        // finished, while this frame is still in place.
        const bool ok = NiceLoop::instance().call([&] {
            NiceAgent* agent = nice_agent_new_full(NiceLoop::instance().context(), NICE_COMPATIBILITY_RFC5245,
                                                   NICE_AGENT_OPTION_ICE_TRICKLE);
            if (agent == nullptr) return false;
            // UPnP would multicast on the real network; TCP candidates are never used.
            g_object_set(agent, "controlling-mode", config.controlling ? TRUE : FALSE, "upnp", FALSE, "ice-tcp", FALSE,
                         "ice-udp", TRUE, "force-relay", config.relay_only ? TRUE : FALSE, "stun-pacing-timer", 200u,
                         "stun-max-retransmissions", 6u, "idle-timeout", 5000u, nullptr);
            if (stun_server) {
                g_object_set(agent, "stun-server", stun_server->address.c_str(), "stun-server-port",
                             static_cast<guint>(stun_server->url.port), nullptr);
            }
            for (const std::string& text : m_options.extra_local_addresses) {
                NiceAddress address;
                nice_address_init(&address);
                if (nice_address_set_from_string(&address, text.c_str())) nice_agent_add_local_address(agent, &address);
            }
            // Stored before adding the stream can fail, so that ~Core() releases the agent on that
            // path as well. connect_signal() also reads it from the core.
            core->agent = agent;
            core->stream = nice_agent_add_stream(agent, 1);
            if (core->stream == 0) return false;
            for (const Relay& relay : relays) {
                nice_agent_set_relay_info(agent, core->stream, 1, relay.address.c_str(), relay.url.port,
                                          relay.url.username.c_str(), relay.url.password.c_str(),
                                          NICE_RELAY_TYPE_TURN_UDP);
            }
            // Connected before the agent is handed out, and so before gather() can be called,
            // which means no candidate or state change is missed.
            connect_signal(core, "new-candidate-full", on_new_candidate);
            connect_signal(core, "candidate-gathering-done", on_gathering_done);
            connect_signal(core, "component-state-changed", on_state_changed);
            connect_signal(core, "new-selected-pair-full", on_selected_pair);
            core->receive_box = new CoreBox(core);
            nice_agent_attach_recv(agent, core->stream, 1, NiceLoop::instance().context(), on_receive,
                                   core->receive_box);
            return true;
        });
        if (!ok) {
            co_return std::unexpected(std::string("libnice could not create an agent"));
        }
        co_return std::make_shared<NiceIceAgent>(std::move(core));
    }

private:
    // Kept for the life of the factory and read by each create(), so all its agents share the same
    // extra local addresses.
    NiceAgentOptions m_options;
};

}  // namespace

IceAgentFactoryPtr make_nice_agent_factory(NiceAgentOptions options) {
    return std::make_shared<NiceAgentFactory>(std::move(options));
}

}  // namespace halvenport::core::p2p
