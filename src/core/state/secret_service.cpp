#include "core/state/secret_service.hpp"

#include "base/text.hpp"

#include <dbus/dbus.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace halvenport::core::state::secrets {

namespace {

constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kNoObject = "/";
constexpr const char* kContentType = "text/plain";

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

class ScopedError {
public:
    ScopedError() { dbus_error_init(&m_error); }
    ~ScopedError() { dbus_error_free(&m_error); }
    ScopedError(const ScopedError&) = delete;
    ScopedError& operator=(const ScopedError&) = delete;

    DBusError* get() { return &m_error; }
    bool is_set() const { return dbus_error_is_set(&m_error); }
    std::string text() const {
        if (!is_set()) return "unknown D-Bus failure";
        return fmt::format("{}: {}", m_error.name ? m_error.name : "", m_error.message ? m_error.message : "");
    }

private:
    DBusError m_error;
};

// D-Bus strings must be UTF-8 without NUL; libdbus refuses anything else with a console warning.
bool is_bus_string(std::string_view text) {
    return text.find('\0') == std::string_view::npos && base::is_valid_utf8(text);
}

constexpr const char* kInvalidEntry = "the entry name is not valid UTF-8";

bool valid_attributes(const Attributes& attributes) {
    return std::ranges::all_of(attributes,
                               [](const auto& a) { return is_bus_string(a.first) && is_bus_string(a.second); });
}

// ---- writing arguments ----

bool put_string(DBusMessageIter* it, const char* text) {
    return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
}

bool put_path(DBusMessageIter* it, const char* path) {
    return dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &path);
}

bool put_bool(DBusMessageIter* it, bool value) {
    const dbus_bool_t flag = value ? TRUE : FALSE;
    return dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &flag);
}

bool put_bytes(DBusMessageIter* it, std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kNothing = 0;
    const std::uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
    DBusMessageIter array;
    return dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING, &array) &&
           dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, static_cast<int>(bytes.size())) &&
           dbus_message_iter_close_container(it, &array);
}

bool put_paths(DBusMessageIter* it, const std::vector<std::string>& paths) {
    DBusMessageIter array;
    if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, DBUS_TYPE_OBJECT_PATH_AS_STRING, &array)) return false;
    for (const auto& path : paths) {
        if (!put_path(&array, path.c_str())) return false;
    }
    return dbus_message_iter_close_container(it, &array);
}

bool put_attributes(DBusMessageIter* it, const Attributes& attributes) {
    DBusMessageIter array;
    if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{ss}", &array)) return false;
    for (const auto& [name, value] : attributes) {
        DBusMessageIter entry;
        if (!dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
            !put_string(&entry, name.c_str()) || !put_string(&entry, value.c_str()) ||
            !dbus_message_iter_close_container(&array, &entry)) {
            return false;
        }
    }
    return dbus_message_iter_close_container(it, &array);
}

// One {sv} entry of a property dictionary; `put_value` writes the variant's content.
template <typename PutValue>
bool put_property(DBusMessageIter* dict, const char* name, const char* signature, PutValue put_value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    return dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) && put_string(&entry, name) &&
           dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant) && put_value(&variant) &&
           dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(dict, &entry);
}

// ---- reading arguments ----

// A cursor over the arguments of a message or of one container inside it.
class Args {
public:
    explicit Args(DBusMessage* message) { m_at_end = !dbus_message_iter_init(message, &m_it); }
    Args() = default;

    bool path(std::string& out) {
        const char* value = nullptr;
        if (!basic(DBUS_TYPE_OBJECT_PATH, &value)) return false;
        out = value;
        return true;
    }
    bool boolean(bool& out) {
        dbus_bool_t value = FALSE;
        if (!basic(DBUS_TYPE_BOOLEAN, &value)) return false;
        out = value != FALSE;
        return true;
    }
    bool paths(std::vector<std::string>& out) {
        Args array;
        if (!array_of(DBUS_TYPE_OBJECT_PATH, array)) return false;
        out.clear();
        for (std::string path; array.path(path);) out.push_back(path);
        return array.done();
    }
    bool bytes(std::vector<std::uint8_t>& out) {
        Args array;
        if (!array_of(DBUS_TYPE_BYTE, array)) return false;
        const std::uint8_t* data = nullptr;
        int count = 0;
        if (!array.m_at_end) dbus_message_iter_get_fixed_array(&array.m_it, &data, &count);
        out.assign(data, data + std::max(count, 0));
        return true;
    }
    bool enter(int container, Args& inner) {
        if (m_at_end || dbus_message_iter_get_arg_type(&m_it) != container) return false;
        dbus_message_iter_recurse(&m_it, &inner.m_it);
        inner.m_at_end = dbus_message_iter_get_arg_type(&inner.m_it) == DBUS_TYPE_INVALID;
        advance();
        return true;
    }
    bool skip() {
        if (m_at_end) return false;
        advance();
        return true;
    }
    bool done() const { return m_at_end; }

private:
    bool basic(int type, void* out) {
        if (m_at_end || dbus_message_iter_get_arg_type(&m_it) != type) return false;
        dbus_message_iter_get_basic(&m_it, out);
        advance();
        return true;
    }
    bool array_of(int element, Args& inner) {
        if (m_at_end || dbus_message_iter_get_arg_type(&m_it) != DBUS_TYPE_ARRAY ||
            dbus_message_iter_get_element_type(&m_it) != element) {
            return false;
        }
        return enter(DBUS_TYPE_ARRAY, inner);
    }
    void advance() { m_at_end = !dbus_message_iter_next(&m_it); }

    DBusMessageIter m_it{};
    bool m_at_end = true;
};

std::string malformed(std::string_view method) {
    return fmt::format("malformed reply to {}", method);
}

}  // namespace

struct SecretService::Connection {
    DBusConnection* bus = nullptr;
    ServiceOptions options;
    std::optional<TransferCipher> cipher;
    std::string session;
    // The provider's unique bus name: only its prompt signals are believed.
    std::string owner;

    Connection(DBusConnection* connection, ServiceOptions opts) : bus(connection), options(std::move(opts)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ~Connection() {
        if (!session.empty()) {
            if (Message close{dbus_message_new_method_call(kBusName, session.c_str(), kSessionInterface, "Close")}) {
                dbus_message_set_no_reply(close.get(), TRUE);
                dbus_connection_send(bus, close.get(), nullptr);
                dbus_connection_flush(bus);
            }
        }
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }

    int timeout_ms() const {
        return static_cast<int>(std::clamp<std::int64_t>(options.call_timeout.count(), 1, 600'000));
    }

    static Message method(const char* path, const char* interface, const char* name) {
        return Message(dbus_message_new_method_call(kBusName, path, interface, name));
    }

    std::expected<Message, std::string> call(Message request, std::string_view what) {
        if (!request) return std::unexpected(fmt::format("{}: out of memory", what));
        ScopedError error;
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, request.get(), timeout_ms(), error.get());
        if (reply == nullptr) return std::unexpected(fmt::format("{} failed: {}", what, error.text()));
        return Message(reply);
    }

    std::expected<void, std::string> open_session() {
        auto generated = TransferCipher::generate();
        if (!generated) return std::unexpected(generated.error());
        cipher.emplace(std::move(*generated));

        Message request = method(kServicePath, kServiceInterface, "OpenSession");
        if (!request) return std::unexpected("OpenSession: out of memory");
        DBusMessageIter it;
        DBusMessageIter variant;
        dbus_message_iter_init_append(request.get(), &it);
        const std::string algorithm(kTransferAlgorithm);
        if (!put_string(&it, algorithm.c_str()) ||
            !dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "ay", &variant) ||
            !put_bytes(&variant, cipher->public_key()) || !dbus_message_iter_close_container(&it, &variant)) {
            return std::unexpected("OpenSession: out of memory");
        }
        auto reply = call(std::move(request), "OpenSession");
        if (!reply) return std::unexpected(reply.error());
        Args args(reply->get());
        Args output;
        std::vector<std::uint8_t> peer;
        if (!args.enter(DBUS_TYPE_VARIANT, output) || !output.bytes(peer) || !args.path(session)) {
            session.clear();
            return std::unexpected(malformed("OpenSession"));
        }
        if (const char* sender = dbus_message_get_sender(reply->get())) owner = sender;
        return cipher->agree(peer);
    }

    // Shows a prompt and waits, up to the prompt limit, for its Completed signal. Returns the
    // signal (dismissed flag first, then the result variant) unless the prompt was dismissed.
    std::expected<Message, std::string> prompt(const std::string& path) {
        // Subscribe before prompting so a quick answer is not missed.
        const std::string rule = fmt::format("type='signal',sender='{}',interface='{}',member='Completed',path='{}'",
                                             kBusName, kPromptInterface, path);
        Message match(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch"));
        if (!match) return std::unexpected("AddMatch: out of memory");
        DBusMessageIter it;
        dbus_message_iter_init_append(match.get(), &it);
        if (!put_string(&it, rule.c_str())) return std::unexpected("AddMatch: out of memory");
        if (auto added = call(std::move(match), "AddMatch"); !added) return std::unexpected(added.error());

        Message show = method(path.c_str(), kPromptInterface, "Prompt");
        if (!show) return std::unexpected("Prompt: out of memory");
        dbus_message_iter_init_append(show.get(), &it);
        if (!put_string(&it, "")) return std::unexpected("Prompt: out of memory");
        if (auto shown = call(std::move(show), "Prompt"); !shown) return std::unexpected(shown.error());

        const auto deadline = std::chrono::steady_clock::now() + options.prompt_timeout;
        for (;;) {
            while (Message message{dbus_connection_pop_message(bus)}) {
                if (dbus_message_is_signal(message.get(), DBUS_INTERFACE_LOCAL, "Disconnected")) {
                    return std::unexpected("the bus connection closed while a prompt was open");
                }
                const char* signal_path = dbus_message_get_path(message.get());
                const char* sender = dbus_message_get_sender(message.get());
                if (!dbus_message_is_signal(message.get(), kPromptInterface, "Completed") || signal_path == nullptr ||
                    path != signal_path || (!owner.empty() && (sender == nullptr || owner != sender))) {
                    continue;
                }
                Args args(message.get());
                bool dismissed = true;
                if (!args.boolean(dismissed)) return std::unexpected(malformed("Prompt"));
                if (dismissed) return std::unexpected("the prompt was dismissed");
                return message;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            if (!dbus_connection_read_write(bus, static_cast<int>(std::min<std::int64_t>(left.count(), 600'000)))) {
                return std::unexpected("the bus connection closed while a prompt was open");
            }
        }
        if (Message dismiss = method(path.c_str(), kPromptInterface, "Dismiss")) {
            dbus_message_set_no_reply(dismiss.get(), TRUE);
            dbus_connection_send(bus, dismiss.get(), nullptr);
            dbus_connection_flush(bus);
        }
        return std::unexpected("the prompt was not answered in time");
    }

    // Runs the prompt a call returned, unless the call needed none ("/").
    std::expected<std::optional<Message>, std::string> prompt_if_needed(const std::string& path) {
        if (path == kNoObject) return std::optional<Message>();
        auto completed = prompt(path);
        if (!completed) return std::unexpected(completed.error());
        return std::optional<Message>(std::move(*completed));
    }

    std::expected<void, std::string> unlock(const std::vector<std::string>& objects) {
        Message request = method(kServicePath, kServiceInterface, "Unlock");
        DBusMessageIter it;
        if (request) dbus_message_iter_init_append(request.get(), &it);
        if (!request || !put_paths(&it, objects)) return std::unexpected("Unlock: out of memory");
        auto reply = call(std::move(request), "Unlock");
        if (!reply) return std::unexpected(reply.error());
        Args args(reply->get());
        std::vector<std::string> unlocked;
        std::string prompt_path;
        if (!args.paths(unlocked) || !args.path(prompt_path)) return std::unexpected(malformed("Unlock"));
        auto prompted = prompt_if_needed(prompt_path);
        if (!prompted) return std::unexpected(fmt::format("unlocking failed: {}", prompted.error()));
        return {};
    }

    std::expected<bool, std::string> is_locked(const std::string& collection) {
        Message request = method(collection.c_str(), kPropertiesInterface, "Get");
        DBusMessageIter it;
        if (request) dbus_message_iter_init_append(request.get(), &it);
        if (!request || !put_string(&it, kCollectionInterface) || !put_string(&it, "Locked")) {
            return std::unexpected("Get: out of memory");
        }
        auto reply = call(std::move(request), "reading Locked");
        if (!reply) return std::unexpected(reply.error());
        Args args(reply->get());
        Args value;
        bool locked = true;
        if (!args.enter(DBUS_TYPE_VARIANT, value) || !value.boolean(locked)) return std::unexpected(malformed("Get"));
        return locked;
    }

    // The collection behind the "default" alias, created (with the provider's prompt) when the
    // desktop has none yet.
    std::expected<std::string, std::string> default_collection() {
        Message request = method(kServicePath, kServiceInterface, "ReadAlias");
        DBusMessageIter it;
        if (request) dbus_message_iter_init_append(request.get(), &it);
        if (!request || !put_string(&it, "default")) return std::unexpected("ReadAlias: out of memory");
        auto reply = call(std::move(request), "ReadAlias");
        if (!reply) return std::unexpected(reply.error());
        std::string collection;
        if (Args args(reply->get()); !args.path(collection)) return std::unexpected(malformed("ReadAlias"));
        if (collection != kNoObject) return collection;

        request = method(kServicePath, kServiceInterface, "CreateCollection");
        DBusMessageIter dict;
        if (request) dbus_message_iter_init_append(request.get(), &it);
        if (!request || !dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict) ||
            !put_property(&dict, "org.freedesktop.Secret.Collection.Label", "s",
                          [](DBusMessageIter* v) { return put_string(v, "Login"); }) ||
            !dbus_message_iter_close_container(&it, &dict) || !put_string(&it, "default")) {
            return std::unexpected("CreateCollection: out of memory");
        }
        reply = call(std::move(request), "CreateCollection");
        if (!reply) return std::unexpected(reply.error());
        Args args(reply->get());
        std::string prompt_path;
        if (!args.path(collection) || !args.path(prompt_path)) return std::unexpected(malformed("CreateCollection"));
        if (collection != kNoObject) return collection;
        auto completed = prompt_if_needed(prompt_path);
        if (!completed)
            return std::unexpected(fmt::format("creating the default collection failed: {}", completed.error()));
        if (!*completed) return std::unexpected("the provider created no default collection");
        Args result(completed->value().get());
        Args value;
        bool dismissed = false;
        if (!result.boolean(dismissed) || !result.enter(DBUS_TYPE_VARIANT, value) || !value.path(collection) ||
            collection == kNoObject) {
            return std::unexpected(malformed("CreateCollection"));
        }
        return collection;
    }

    struct Found {
        std::vector<std::string> unlocked;
        std::vector<std::string> locked;
    };

    std::expected<Found, std::string> search(const Attributes& attributes) {
        Message request = method(kServicePath, kServiceInterface, "SearchItems");
        DBusMessageIter it;
        if (request) dbus_message_iter_init_append(request.get(), &it);
        if (!request || !put_attributes(&it, attributes)) return std::unexpected("SearchItems: out of memory");
        auto reply = call(std::move(request), "SearchItems");
        if (!reply) return std::unexpected(reply.error());
        Found found;
        if (Args args(reply->get()); !args.paths(found.unlocked) || !args.paths(found.locked)) {
            return std::unexpected(malformed("SearchItems"));
        }
        return found;
    }
};

SecretService::SecretService(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}
SecretService::SecretService(SecretService&&) noexcept = default;
SecretService& SecretService::operator=(SecretService&&) noexcept = default;
SecretService::~SecretService() = default;

std::expected<SecretService, std::string> SecretService::connect(const ServiceOptions& options) {
    ScopedError error;
    DBusConnection* bus = nullptr;
    if (options.bus_address.empty()) {
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, error.get());
        if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
    } else {
        bus = dbus_connection_open_private(options.bus_address.c_str(), error.get());
        if (bus != nullptr) {
            dbus_connection_set_exit_on_disconnect(bus, FALSE);
            if (!dbus_bus_register(bus, error.get())) {
                dbus_connection_close(bus);
                dbus_connection_unref(bus);
                bus = nullptr;
            }
        }
    }
    if (bus == nullptr) return std::unexpected(fmt::format("cannot reach the session bus: {}", error.text()));
    auto connection = std::make_unique<Connection>(bus, options);
    if (auto opened = connection->open_session(); !opened) return std::unexpected(opened.error());
    return SecretService(std::move(connection));
}

std::expected<void, std::string> SecretService::store(const Attributes& attributes, std::string_view label,
                                                      std::string_view secret) {
    auto& c = *m_connection;
    const std::string label_text(label);
    if (!is_bus_string(label_text) || !valid_attributes(attributes)) return std::unexpected(kInvalidEntry);
    auto collection = c.default_collection();
    if (!collection) return std::unexpected(collection.error());
    auto locked = c.is_locked(*collection);
    if (!locked) return std::unexpected(locked.error());
    if (*locked) {
        if (auto unlocked = c.unlock({*collection}); !unlocked) return std::unexpected(unlocked.error());
    }
    auto sealed = c.cipher->seal(secret);
    if (!sealed) return std::unexpected(sealed.error());

    Message request = Connection::method(collection->c_str(), kCollectionInterface, "CreateItem");
    DBusMessageIter it;
    DBusMessageIter dict;
    DBusMessageIter structure;
    if (request) dbus_message_iter_init_append(request.get(), &it);
    const bool built = request && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict) &&
                       put_property(&dict, "org.freedesktop.Secret.Item.Label", "s",
                                    [&](DBusMessageIter* v) { return put_string(v, label_text.c_str()); }) &&
                       put_property(&dict, "org.freedesktop.Secret.Item.Attributes", "a{ss}",
                                    [&](DBusMessageIter* v) { return put_attributes(v, attributes); }) &&
                       dbus_message_iter_close_container(&it, &dict) &&
                       dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &structure) &&
                       put_path(&structure, c.session.c_str()) && put_bytes(&structure, sealed->iv) &&
                       put_bytes(&structure, sealed->ciphertext) && put_string(&structure, kContentType) &&
                       dbus_message_iter_close_container(&it, &structure) && put_bool(&it, true);
    if (!built) return std::unexpected("CreateItem: out of memory");
    auto reply = c.call(std::move(request), "CreateItem");
    if (!reply) return std::unexpected(reply.error());
    Args args(reply->get());
    std::string item;
    std::string prompt_path;
    if (!args.path(item) || !args.path(prompt_path)) return std::unexpected(malformed("CreateItem"));
    if (item == kNoObject) {
        auto completed = c.prompt_if_needed(prompt_path);
        if (!completed) return std::unexpected(fmt::format("creating the item failed: {}", completed.error()));
        if (!*completed) return std::unexpected("the provider created no item");
    }
    return {};
}

std::expected<std::optional<std::string>, std::string> SecretService::read(const Attributes& attributes) {
    auto& c = *m_connection;
    if (!valid_attributes(attributes)) return std::unexpected(kInvalidEntry);
    auto found = c.search(attributes);
    if (!found) return std::unexpected(found.error());
    if (found->unlocked.empty() && found->locked.empty()) return std::optional<std::string>();
    std::string item;
    if (!found->unlocked.empty()) {
        item = found->unlocked.front();
    } else {
        item = found->locked.front();
        if (auto unlocked = c.unlock({item}); !unlocked) return std::unexpected(unlocked.error());
    }

    Message request = Connection::method(item.c_str(), kItemInterface, "GetSecret");
    DBusMessageIter it;
    if (request) dbus_message_iter_init_append(request.get(), &it);
    if (!request || !put_path(&it, c.session.c_str())) return std::unexpected("GetSecret: out of memory");
    auto reply = c.call(std::move(request), "GetSecret");
    if (!reply) return std::unexpected(reply.error());
    Args args(reply->get());
    Args secret;
    std::string session;
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> value;
    if (!args.enter(DBUS_TYPE_STRUCT, secret) || !secret.path(session) || !secret.bytes(iv) || !secret.bytes(value)) {
        return std::unexpected(malformed("GetSecret"));
    }
    auto plain = c.cipher->open(iv, value);
    std::fill(value.begin(), value.end(), std::uint8_t{0});
    if (!plain) return std::unexpected(plain.error());
    return std::optional<std::string>(std::move(*plain));
}

std::expected<void, std::string> SecretService::remove(const Attributes& attributes) {
    auto& c = *m_connection;
    if (!valid_attributes(attributes)) return std::unexpected(kInvalidEntry);
    auto found = c.search(attributes);
    if (!found) return std::unexpected(found.error());
    if (!found->locked.empty()) {
        if (auto unlocked = c.unlock(found->locked); !unlocked) return std::unexpected(unlocked.error());
    }
    std::vector<std::string> items = std::move(found->unlocked);
    items.insert(items.end(), found->locked.begin(), found->locked.end());
    for (const auto& item : items) {
        auto reply = c.call(Connection::method(item.c_str(), kItemInterface, "Delete"), "Delete");
        if (!reply) return std::unexpected(reply.error());
        std::string prompt_path;
        if (Args args(reply->get()); !args.path(prompt_path)) return std::unexpected(malformed("Delete"));
        if (auto prompted = c.prompt_if_needed(prompt_path); !prompted) {
            return std::unexpected(fmt::format("deleting the item failed: {}", prompted.error()));
        }
    }
    return {};
}

}  // namespace halvenport::core::state::secrets
