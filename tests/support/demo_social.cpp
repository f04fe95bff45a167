// The demo world's social side: friendships and requests, blocks, presence, stored conversations,
// and the realtime events each account's own connections receive.
#include "demo_social.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

namespace halvenport::testing {

namespace {

using nlohmann::json;

// One record stands for a pair of users, whichever side asked. Who asked matters while the request
// is pending; once accepted, both sides are equal.
struct Friendship {
    std::string id;
    std::string requester;  // user ids
    std::string addressee;
    bool accepted = false;
    // Holds the time of the request, then that of the acceptance. The default serves records built
    // without a time, such as "f-1".
    std::string since = "2024-01-01T00:00:00Z";

    // True in either direction, so callers needn't know who sent the request.
    bool joins(const std::string& a, const std::string& b) const {
        return (requester == a && addressee == b) || (requester == b && addressee == a);
    }
    // `me` must be one of the two sides; for a stranger this would return the requester.
    std::string other(const std::string& me) const { return requester == me ? addressee : requester; }
};

// The defaults are also what an account without an entry gets, so somebody who never reported a
// presence appears online.
struct Presence {
    std::string status = "online";
    std::optional<std::string> game_id;
    std::optional<std::string> rich_presence;
};

// `read` turns true when the recipient fetches the conversation, and the unread counts are taken
// from it.
struct Message {
    std::string id;
    std::string sender;
    std::string recipient;
    std::string content;
    std::string created_at;
    bool read = false;
};

// A report as the moderators receive it.
struct Report {
    std::string reporter;
    std::string target_type;
    std::string target_id;
    std::string reason;
};

// All state of the social side, shared by routes, realtime callbacks, the reply thread and the
// returned view. The methods take no lock: the caller must hold `mutex`, except during setup
// before the routes exist. Locking inside them would hang, as the mutex is not recursive.
struct Social {
    std::mutex mutex;
    // Its functions are called with `mutex` held, so they must not call back into the
    // `DemoSocialView`, which takes the same lock.
    DemoDirectory directory;
    std::vector<Friendship> friendships;
    // A block has a direction: (demo, troll) says nothing about troll blocking demo.
    std::set<std::pair<std::string, std::string>> blocks;  // (blocker, blocked)
    std::map<std::string, Presence> presence;
    std::vector<Message> messages;
    std::vector<Report> reports;
    // One counter for all prefixes, so a request "f-100" may be followed by a message "m-101".
    // Starting at 100 keeps new ids apart from the seeded ones such as "f-1" and "m-2".
    int next_id = 100;

    std::string fresh_id(std::string_view prefix) { return std::string(prefix) + std::to_string(next_id++); }

    // Asks the directory anew each time, so names are current, and returns a copy that doesn't
    // depend on the list it was found in.
    std::optional<DemoPerson> person(std::string_view id) const {
        for (auto& p : directory.everyone())
            if (p.id == id) return p;
        return std::nullopt;
    }
    // "#<code>", "@<name>" or a bare name.
    std::optional<DemoPerson> resolve(std::string_view target) const {
        // The first account that fits in any of the three forms wins. User ids are not accepted
        // here; that is what `person` is for.
        for (auto& p : directory.everyone()) {
            if (target.starts_with('#') && std::to_string(p.account_id) == target.substr(1)) return p;
            if (target.starts_with('@') && p.username == target.substr(1)) return p;
            if (p.username == target) return p;
        }
        return std::nullopt;
    }
    // Finds pending requests as well as friendships. The pointer leads into `friendships` and is
    // lost as soon as a record is added or removed.
    Friendship* between(const std::string& a, const std::string& b) {
        for (auto& f : friendships)
            if (f.joins(a, b)) return &f;
        return nullptr;
    }
    // A pending request does not count, which is what keeps chat, invitations, typing and P2P
    // signals closed until it is accepted.
    bool are_friends(const std::string& a, const std::string& b) {
        const Friendship* f = between(a, b);
        return f != nullptr && f->accepted;
    }
    std::vector<std::string> accepted_friends_of(const std::string& id) const {
        std::vector<std::string> out;
        for (const auto& f : friendships)
            if (f.accepted && (f.requester == id || f.addressee == id)) out.push_back(f.other(id));
        return out;
    }
    // Uses `find`, so asking about an unknown account leaves no entry behind.
    Presence presence_of(const std::string& id) const {
        const auto it = presence.find(id);
        return it == presence.end() ? Presence{} : it->second;
    }
};

std::string now_stamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The last path segment, percent-decoded.
std::string last_segment(const RecordedRequest& request) {
    // Without any '/', `rfind` gives `npos`, and adding 1 wraps it to 0, so the whole path is
    // taken. "/api/friends/f-2" gives "f-2"; a path ending in '/' gives an empty text.
    const std::string raw = request.path.substr(request.path.rfind('/') + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two characters after the '%'; one cut short at the end of the path is
        // copied unchanged.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

// Missing, null and non-text members all become "", so callers check for an empty text instead of
// for each case.
std::string text_of(const json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The game and the rich presence are sent as null when absent, so a friend's launcher is told that
// a game has ended.
json presence_event(const DemoPerson& who, const Presence& p) {
    json event{{"type", "presence_update"}, {"user_id", who.id}, {"username", who.username}, {"status", p.status}};
    event["current_game_id"] = p.game_id ? json(*p.game_id) : json(nullptr);
    event["rich_presence"] = p.rich_presence ? json(*p.rich_presence) : json(nullptr);
    return event;
}

// `viewer` decides `is_me` and nothing else: the same message is true for its sender and false for
// its recipient. The names come from the directory at the time of the call, not from when the
// message was sent.
json message_json(const Social& social, const Message& m, const std::string& viewer) {
    const auto sender = social.person(m.sender).value_or(DemoPerson{});
    // "U" stands in when the sender is unknown or has no display name.
    const std::string letter = sender.display_name.empty() ? "U" : sender.display_name.substr(0, 1);
    return json{{"id", m.id},
                {"sender_id", m.sender},
                {"sender_username", sender.username},
                {"sender_display_name", sender.display_name},
                {"sender_avatar_letter", letter},
                {"recipient_id", m.recipient},
                {"content", m.content},
                {"is_me", m.sender == viewer},
                {"created_at", m.created_at}};
}

// Stores a message from `sender` to `recipient` and pushes it to the recipient's connections.
const Message& deliver(FakeBackend& backend, Social& social, const std::string& sender, const std::string& recipient,
                       const std::string& content) {
    // The caller holds the social lock, which covers both the new id and the vector.
    social.messages.push_back({social.fresh_id("m-"), sender, recipient, content, now_stamp(), false});
    // Refers into `messages`, and the next message added may move it. Callers must be done with
    // the returned reference before they release the lock or deliver again.
    const Message& stored = social.messages.back();
    json pushed = message_json(social, stored, recipient);
    // The event has a `type` in place of `is_me`, so the viewer passed above leaves no trace in
    // it.
    pushed.erase("is_me");
    pushed["type"] = "direct_message";
    backend.push_realtime_to(recipient, pushed.dump());
    return stored;
}

// Realtime frames from one account's launcher: its presence goes to its friends, invitations, typing
// and P2P signals to their one target.
void hear(FakeBackend& backend, Social& social, const std::string& user_id, const std::string& text) {
    // An empty id is what `identify_realtime` below gives for a connection without a session; its
    // frames are dropped.
    if (user_id.empty()) return;
    // With exceptions off, broken JSON gives a discarded value. That is not an object, so it is
    // dropped by the same check as a bare number or a list.
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    const std::string type = text_of(message, "type");
    // Taken after parsing, so a bad frame never waits for the lock. It then covers everything up
    // to the last push.
    std::lock_guard lock(social.mutex);
    const auto me = social.person(user_id);
    if (!me) return;
    if (type == "set_presence") {
        // Starts from a fresh record, so each frame replaces the whole presence: one without
        // "game_id" ends the game shown before.
        Presence p;
        p.status = text_of(message, "status");
        if (message.contains("game_id") && message["game_id"].is_string()) p.game_id = message["game_id"];
        if (message.contains("rich_presence") && message["rich_presence"].is_string())
            p.rich_presence = message["rich_presence"];
        social.presence[user_id] = p;
        const std::string event = presence_event(*me, p).dump();
        // Only accepted friends hear of it; a pending request reveals nothing. The text is built
        // once and reused for each friend.
        for (const auto& other : social.accepted_friends_of(user_id)) backend.push_realtime_to(other, event);
    } else if (type == "send_invite") {
        const auto target = social.resolve(text_of(message, "target_username"));
        // Invitations to strangers or unknown names vanish without an answer to the sender. The
        // target comes as a name here, while the two frame types below carry a user id.
        if (!target || !social.are_friends(user_id, target->id)) return;
        backend.push_realtime_to(target->id, json{{"type", "game_invite"},
                                                  {"from_user_id", me->id},
                                                  {"from_username", me->username},
                                                  {"game_id", text_of(message, "game_id")},
                                                  {"game_name", text_of(message, "game_name")},
                                                  {"connect_string", text_of(message, "connect_string")},
                                                  {"sent_at", now_stamp()}}
                                                 .dump());
    } else if (type == "typing") {
        const std::string target = text_of(message, "target_user_id");
        if (!social.are_friends(user_id, target)) return;
        backend.push_realtime_to(
            target,
            json{{"type", "user_typing"}, {"from_user_id", me->id}, {"is_typing", message.value("is_typing", false)}}
                .dump());
    } else if (type == "p2p_signal") {
        const std::string target = text_of(message, "target_user_id");
        if (!social.are_friends(user_id, target)) return;
        // `payload` is passed on as it came, whatever its JSON type, and as null if there was
        // none.
        backend.push_realtime_to(target, json{{"type", "p2p_signal"},
                                              {"from_user_id", me->id},
                                              {"from_username", me->username},
                                              {"session_id", text_of(message, "session_id")},
                                              {"payload", message.value("payload", json())}}
                                             .dump());
    }
}

// Runs before any route or callback is registered, so it needs no lock. It relies on the directory
// knowing these five names: `find` gives an empty id for one it doesn't know.
void seed_circle(Social& social) {
    const auto find = [&](std::string_view name) { return social.resolve(name).value_or(DemoPerson{}).id; };
    const std::string demo = find("demo");
    const std::string bia = find("bia");
    const std::string rafa = find("rafa");
    const std::string troll = find("troll");
    const std::string nico = find("nico");
    social.friendships.push_back({"f-2", demo, bia, true, "2024-03-02T10:00:00Z"});
    // The one pending record: rafa asked, so demo's list shows it as "pending_incoming" and rafa's
    // own as "pending_outgoing".
    social.friendships.push_back({"f-3", rafa, demo, false, "2026-12-01T18:30:00Z"});
    social.friendships.push_back({"f-4", nico, demo, true, "2024-06-11T09:00:00Z"});
    social.blocks.insert({demo, troll});
    social.presence[bia] = {"in_game", "emberfold", "Hospedando um mundo"};
    // Has to be stored, since an account without an entry would appear online.
    social.presence[nico] = {"offline", std::nullopt, std::nullopt};
    // Both messages are unread, so demo's unread list starts with a count of 2 for nico, until
    // demo opens the conversation.
    social.messages.push_back(
        {"m-1", nico, demo, "Ei, viu a atualização do Emberfold?", "2026-12-17T20:41:00Z", false});
    social.messages.push_back({"m-2", nico, demo, "Me chama quando entrar!", "2026-12-17T20:42:00Z", false});
}

// amiga's side of a conversation with demo, for a launcher alone in the demo world: each message of demo
// makes her type at once and answer about a second later.
class AmigaReplies {
public:
    // `m_thread` is declared last, so the mutex, the queue and the counter are ready before `run`
    // starts using them.
    AmigaReplies(FakeBackend& backend, std::shared_ptr<Social> social)
        : m_backend(backend), m_social(std::move(social)), m_thread([this](std::stop_token stop) { run(stop); }) {}

    // Called with the social lock held, right after demo's message to amiga was stored.
    void answer(const DemoPerson& amiga, const DemoPerson& demo) {
        m_backend.push_realtime_to(
            demo.id, json{{"type", "user_typing"}, {"from_user_id", amiga.id}, {"is_typing", true}}.dump());
        // The order is social lock first, then this one. `run` must therefore never wait for the
        // social lock while holding `m_mutex`, or the two threads could block each other.
        std::lock_guard lock(m_mutex);
        // Every entry waits the same 1200 ms on a steady clock, so the queue is already in order
        // of time and the front is the next one due. Three quick messages give three answers.
        m_due.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(1200), amiga.id, demo.id});
        m_wake.notify_all();
    }

private:
    struct Due {
        std::chrono::steady_clock::time_point at;
        std::string from;
        std::string to;
    };

    void run(std::stop_token stop) {
        static constexpr const char* kLines[] = {"Haha, boa! Tô no Emberfold agora.", "Bora jogar mais tarde?",
                                                 "Vi sim! Me chama quando entrar.", "Combinado!"};
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            if (m_due.empty()) {
                // Wakes for a new entry or for a stop request. In both cases the `continue` goes
                // back to the loop condition, which tells them apart.
                m_wake.wait(lock, stop, [&] { return !m_due.empty(); });
                continue;
            }
            const auto at = m_due.front().at;
            // The predicate is never true, so a new entry doesn't shorten the wait; it ends at
            // `at` or on a stop. The result is then false either way, which is why the stop is
            // asked for separately. Answers still queued at that point are dropped.
            if (m_wake.wait_until(lock, stop, at, [&] { return false; }) || stop.stop_requested()) continue;
            // Copied and removed while `m_mutex` is held, because `answer` may add to the queue as
            // soon as it is released.
            const Due due = m_due.front();
            m_due.pop_front();
            // Let go before the social lock is taken, to keep to the order that `answer` follows.
            lock.unlock();
            {
                std::lock_guard social_lock(m_social->mutex);
                // `m_next` needs no lock, since only this thread touches it. The lines repeat in
                // turn: the fifth answer is the first line again.
                deliver(m_backend, *m_social, due.from, due.to, kLines[m_next++ % 4]);
            }
            // The queue is read again at the top of the loop, so the lock must be back by then.
            lock.lock();
        }
    }

    // Not owned: the thread pushes through it, so the backend has to outlive the thread.
    FakeBackend& m_backend;
    std::shared_ptr<Social> m_social;
    // Guards `m_due` alone; the conversation itself is under the social mutex.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Due> m_due;
    std::size_t m_next = 0;
    std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

}  // namespace

// Seeds the shared state, starts the reply thread if asked, registers callbacks and routes, and
// returns functions over the same state. Every handler holds the state by `shared_ptr`, so it
// lives until the last handler and the returned view are gone.
DemoSocialView install_demo_social(FakeBackend& backend, DemoDirectory directory, const DemoSocialOptions& options) {
    auto social = std::make_shared<Social>();
    social->directory = std::move(directory);
    {
        const auto demo = social->resolve("demo");
        const auto amiga = social->resolve("amiga");
        // No time is given, so `since` keeps its default. The friendship is there from the start
        // because chat between demo and amiga is refused without it.
        if (demo && amiga) social->friendships.push_back({"f-1", demo->id, amiga->id, true});
        if (options.social_circle) seed_circle(*social);
    }
    // A plain pointer that the handlers can copy. It doesn't keep the backend alive, so the
    // returned view's `send_message` must not be called after the backend is gone.
    FakeBackend* server = &backend;
    // Stays null when the option is off; the chat route checks for that.
    std::shared_ptr<AmigaReplies> amiga_replies;
    if (options.amiga_answers) amiga_replies = std::make_shared<AmigaReplies>(backend, social);

    // Ties a connection to the account of its session. The id returned is the one that
    // `push_realtime_to` is addressed with everywhere here.
    backend.identify_realtime([social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto who = social->directory.by_session(request);
        return who ? who->id : std::string();
    });
    // No lock here: `hear` takes it itself, and a second one on the same thread would hang.
    backend.on_realtime_message([server, social](const std::string& user_id, const std::string& text) {
        hear(*server, *social, user_id, text);
    });

    // Every friendship of the account, blocked users left out.
    backend.route("GET", "/api/friends", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        json friends = json::array();
        for (const auto& f : social->friendships) {
            if (f.requester != me->id && f.addressee != me->id) continue;
            const auto other = social->person(f.other(me->id));
            // A friendship whose other side is no longer in the directory is left out, not shown
            // with empty names.
            if (!other) continue;
            const Presence p = social->presence_of(other->id);
            json entry{{"friendship_id", f.id},
                       {"user_id", other->id},
                       {"account_id", other->account_id},
                       {"username", other->username},
                       {"display_name", other->display_name},
                       {"avatar_url", ""},
                       {"status", p.status},
                       {"friendship_status", f.accepted              ? "accepted"
                                             : f.addressee == me->id ? "pending_incoming"
                                                                     : "pending_outgoing"},
                       {"since", f.since}};
            // Here the keys are left out when there is no value, whereas the presence events send
            // null.
            if (p.game_id) entry["current_game_id"] = *p.game_id;
            if (p.rich_presence) entry["rich_presence"] = *p.rich_presence;
            friends.push_back(entry);
        }
        return json_reply(200, friends.dump());
    });

    backend.route("POST", "/api/friends/request", [server, social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        // Takes a name, "@name" or "#code"; a user id is not found unless it happens to be a name
        // as well.
        const auto target = social->resolve(text_of(*body, "target"));
        if (!target) return error_reply(404, "Usuário não encontrado");
        if (target->id == me->id) return error_reply(400, "Você não pode adicionar a si mesmo");
        // Checks both directions: if the target has already asked, the answer is 409 too, and that
        // request has to be accepted through the respond route. This also keeps it to one record
        // per pair, which `between` relies on.
        if (social->between(me->id, target->id) != nullptr)
            return error_reply(409, "Vocês já são amigos ou já existe um pedido pendente");
        // The vector gets a copy, so `f` can still be used for the event below.
        Friendship f{social->fresh_id("f-"), me->id, target->id, false, now_stamp()};
        social->friendships.push_back(f);
        server->push_realtime_to(target->id, json{{"type", "friend_request_received"},
                                                  {"friendship_id", f.id},
                                                  {"from_user_id", me->id},
                                                  {"from_username", me->username},
                                                  {"from_display_name", me->display_name},
                                                  {"from_account_id", me->account_id},
                                                  {"from_avatar_url", ""},
                                                  {"sent_at", f.since}}
                                                 .dump());
        return json_reply(200, R"({"ok":true})");
    });

    backend.route("POST", "/api/friends/respond", [server, social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        const std::string id = text_of(*body, "friendship_id");
        const std::string action = text_of(*body, "action");
        // Only the addressee of a pending request finds it. The requester, a stranger and a
        // request already accepted all get the same 404.
        const auto it = std::ranges::find_if(social->friendships, [&](const Friendship& f) {
            return f.id == id && f.addressee == me->id && !f.accepted;
        });
        if (it == social->friendships.end()) return error_reply(404, "Pedido de amizade não encontrado");
        if (action == "decline") {
            // The record goes away entirely, so a new request may follow later. The requester gets
            // no event.
            social->friendships.erase(it);
            return json_reply(200, R"({"ok":true})");
        }
        // Checked after the search, so an unknown action leaves the request pending.
        if (action != "accept") return error_reply(400, "Ação inválida");
        it->accepted = true;
        // Replaces the time of the request; the event below sends it as `accepted_at`.
        it->since = now_stamp();
        server->push_realtime_to(it->requester, json{{"type", "friend_request_accepted"},
                                                     {"friendship_id", it->id},
                                                     {"by_user_id", me->id},
                                                     {"by_username", me->username},
                                                     {"by_display_name", me->display_name},
                                                     {"by_account_id", me->account_id},
                                                     {"by_avatar_url", ""},
                                                     {"accepted_at", it->since}}
                                                    .dump());
        return json_reply(200, R"({"ok":true})");
    });

    // The friendship by its own id or by the other user's id.
    backend.route("DELETE", "/api/friends/*", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const std::string id = last_segment(request);
        // Either side may remove the record, accepted or not, so this also withdraws a request
        // still pending. The user id is enough because a pair has one record at most.
        const auto it = std::ranges::find_if(social->friendships, [&](const Friendship& f) {
            return (f.requester == me->id || f.addressee == me->id) && (f.id == id || f.other(me->id) == id);
        });
        if (it == social->friendships.end()) return error_reply(404, "Amizade não encontrada");
        social->friendships.erase(it);
        return json_reply(200, R"({"ok":true})");
    });

    backend.route("GET", "/api/friends/blocked", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        json blocked = json::array();
        // The set is sorted by blocker and then by blocked id, so the list comes in order of user
        // id, not of blocking.
        for (const auto& [blocker, target] : social->blocks) {
            if (blocker != me->id) continue;
            if (const auto other = social->person(target))
                blocked.push_back(
                    {{"user_id", other->id}, {"username", other->username}, {"display_name", other->display_name}});
        }
        return json_reply(200, blocked.dump());
    });

    backend.route("POST", "/api/friends/block", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        // Expects a user id, unlike the friend request, which takes names.
        const auto target = social->person(text_of(*body, "target"));
        if (!target || target->id == me->id) return error_reply(404, "Usuário não encontrado");
        // A set, so blocking somebody twice changes nothing and still answers ok.
        social->blocks.insert({me->id, target->id});
        // Removes a friendship or a pending request from either side. This is what keeps blocked
        // users out of the friends list and, through `are_friends`, closes chat, invitations and
        // signals between the two.
        std::erase_if(social->friendships, [&](const Friendship& f) { return f.joins(me->id, target->id); });
        return json_reply(200, R"({"ok":true})");
    });

    backend.route("DELETE", "/api/friends/block/*", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        // `erase` returns how many pairs it removed, so 0 means there was no such block. Only the
        // viewer's own block is lifted, and the friendship it ended does not come back.
        if (social->blocks.erase({me->id, last_segment(request)}) == 0)
            return error_reply(404, "Usuário não está bloqueado");
        return json_reply(200, R"({"ok":true})");
    });

    // A conversation, oldest first; reading it marks the friend's messages read.
    backend.route("GET", "/api/chat/*", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const std::string other = last_segment(request);
        // Friends only. After a friendship ends the messages stay stored but can't be read, and
        // they show up again if the two become friends once more.
        if (!social->are_friends(me->id, other)) return error_reply(404, "Amigo não encontrado");
        json messages = json::array();
        for (auto& m : social->messages) {
            if (!((m.sender == me->id && m.recipient == other) || (m.sender == other && m.recipient == me->id)))
                continue;
            // Only what was sent to the viewer is marked; a sender looking at the conversation
            // leaves their own messages unread for the other side.
            if (m.recipient == me->id) m.read = true;
            messages.push_back(message_json(*social, m, me->id));
        }
        return json_reply(200, messages.dump());
    });

    backend.route("POST", "/api/chat/*", [server, social, amiga_replies](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const std::string other = last_segment(request);
        if (!social->are_friends(me->id, other)) return error_reply(404, "Amigo não encontrado");
        const auto body = object_body(request);
        const std::string content = body ? text_of(*body, "content") : std::string();
        if (content.empty()) return error_reply(400, "Mensagem vazia");
        const Message& stored = deliver(*server, *social, me->id, other, content);
        // Built with the sender as viewer, so `is_me` is true here, and while the lock still
        // protects `stored`.
        json reply = message_json(*social, stored, me->id);
        // Only demo writing to amiga gets an answer. It is merely queued here; the reply thread
        // needs the social lock for storing it, so it can't get ahead of this message.
        if (amiga_replies && me->username == "demo") {
            if (const auto amiga = social->person(other); amiga && amiga->username == "amiga")
                amiga_replies->answer(*amiga, *me);
        }
        return json_reply(200, reply.dump());
    });

    // A report to the moderators: kept, never acted on.
    backend.route("POST", "/api/reports", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        static const std::set<std::string> kTypes = {"user", "profile_comment", "chat_message"};
        static const std::set<std::string> kReasons = {"harassment", "spam", "scam", "inappropriate"};
        // The target id is kept as sent and not looked up, so a report about an unknown id is
        // accepted as long as the id isn't empty.
        Report report{me->id, text_of(*body, "target_type"), text_of(*body, "target_id"), text_of(*body, "reason")};
        if (!kTypes.contains(report.target_type)) return error_reply(400, "Tipo de denúncia inválido");
        if (!kReasons.contains(report.reason)) return error_reply(400, "Motivo de denúncia inválido");
        if (report.target_id.empty()) return error_reply(400, "Alvo da denúncia ausente");
        social->reports.push_back(std::move(report));
        return json_reply(201, R"({"ok":true})");
    });

    backend.route("GET", "/api/chat/unread", [social](const RecordedRequest& request) {
        std::lock_guard lock(social->mutex);
        const auto me = social->directory.by_session(request);
        if (!me) return error_reply(401, "Sessão inválida ou expirada");
        // Counts per sender. Somebody whose messages are all read has no entry, so the list is
        // empty when nothing is waiting.
        std::map<std::string, int> counts;
        for (const auto& m : social->messages)
            if (m.recipient == me->id && !m.read) ++counts[m.sender];
        json unread = json::array();
        for (const auto& [sender, count] : counts) unread.push_back({{"sender_id", sender}, {"unread_count", count}});
        return json_reply(200, unread.dump());
    });

    // Each function takes the social lock itself and returns copies, so call them without holding
    // that lock. The profile pages do so before taking their own.
    return DemoSocialView{
        .friends_of =
            [social](const std::string& user_id) {
                std::lock_guard lock(social->mutex);
                return social->accepted_friends_of(user_id);
            },
        .presence_of =
            [social](const std::string& user_id) {
                std::lock_guard lock(social->mutex);
                const Presence p = social->presence_of(user_id);
                return DemoPresence{p.status, p.game_id, p.rich_presence};
            },
        .send_message =
            [server, social](const std::string& from, const std::string& to, const std::string& content) {
                // Acts for an account without a session. It takes names, not user ids, and checks
                // no friendship; if either name is unknown, nothing is sent. As it goes straight
                // to `deliver`, it never sets off one of amiga's answers.
                std::lock_guard lock(social->mutex);
                const auto sender = social->resolve(from);
                const auto recipient = social->resolve(to);
                if (sender && recipient) deliver(*server, *social, sender->id, recipient->id, content);
            }};
}

}  // namespace halvenport::testing
