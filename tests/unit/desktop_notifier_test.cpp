// The desktop notifications of an account on a real private session bus, with the real notify-send and a
// small notification server there: those that stay are closed when the account's scope ends.
#include "app/desktop_notifier.hpp"
#include "app/session.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/window_toasts.hpp"
#include "secret_service_bus.hpp"
#include "test_env.hpp"

#include <dbus/dbus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvenport {
namespace {

// org.freedesktop.Notifications on the bus at `address`: Notify answers the ids 1, 2, ... in order, and
// what was shown and closed is kept. Its own thread serves the bus.
class FakeNotificationServer {
public:
    explicit FakeNotificationServer(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        m_bus = dbus_connection_open_private(address.c_str(), &error);
        if (m_bus != nullptr) dbus_connection_set_exit_on_disconnect(m_bus, FALSE);
        if (m_bus == nullptr || !dbus_bus_register(m_bus, &error) ||
            dbus_bus_request_name(m_bus, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            m_failure = error.message != nullptr ? error.message : "the name is taken";
            dbus_error_free(&error);
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeNotificationServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_bus != nullptr) {
            dbus_connection_close(m_bus);
            dbus_connection_unref(m_bus);
        }
    }
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    bool ready() const { return m_failure.empty() && m_thread.joinable(); }
    const std::string& failure() const { return m_failure; }
    // The summaries shown, the one with id n at n - 1.
    std::vector<std::string> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    std::vector<std::uint32_t> closed() const {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    void serve() {
        while (!m_stop) {
            // Bounded, so the stop is seen.
            if (!dbus_connection_read_write(m_bus, 50)) return;
            while (DBusMessage* message = dbus_connection_pop_message(m_bus)) {
                answer(message);
                dbus_message_unref(message);
            }
        }
    }

    void answer(DBusMessage* call) {
        constexpr const char* kInterface = "org.freedesktop.Notifications";
        if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(call, kInterface, "Notify")) {
            const char* app = nullptr;
            dbus_uint32_t replaces = 0;
            const char* icon = nullptr;
            const char* summary = nullptr;
            dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces, DBUS_TYPE_STRING,
                                  &icon, DBUS_TYPE_STRING, &summary, DBUS_TYPE_INVALID);
            dbus_uint32_t id = 0;
            {
                std::lock_guard lock(m_mutex);
                m_shown.emplace_back(summary != nullptr ? summary : "");
                id = static_cast<dbus_uint32_t>(m_shown.size());
            }
            reply = dbus_message_new_method_return(call);
            dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        } else if (dbus_message_is_method_call(call, kInterface, "CloseNotification")) {
            dbus_uint32_t id = 0;
            dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
            {
                std::lock_guard lock(m_mutex);
                m_closed.push_back(id);
            }
            reply = dbus_message_new_method_return(call);
        } else if (dbus_message_is_method_call(call, kInterface, "GetCapabilities")) {
            reply = dbus_message_new_method_return(call);
            const char* body = "body";
            const char** caps = &body;
            dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &caps, 1, DBUS_TYPE_INVALID);
        } else if (dbus_message_is_method_call(call, kInterface, "GetServerInformation")) {
            reply = dbus_message_new_method_return(call);
            const char* name = "fake";
            const char* vendor = "halvenport-tests";
            const char* version = "1";
            const char* spec = "1.2";
            dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &vendor, DBUS_TYPE_STRING,
                                     &version, DBUS_TYPE_STRING, &spec, DBUS_TYPE_INVALID);
        } else {
            reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not served here");
        }
        if (reply == nullptr) return;
        dbus_connection_send(m_bus, reply, nullptr);
        dbus_connection_flush(m_bus);
        dbus_message_unref(reply);
    }

    DBusConnection* m_bus = nullptr;
    std::string m_failure;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_shown;
    std::vector<std::uint32_t> m_closed;
    std::thread m_thread;
};

std::shared_ptr<const app::Session> session_of(const char* user_id) {
    return std::make_shared<app::Session>(
        app::SessionAccount{
            .api_url = "http://127.0.0.1:9", .token = std::string("token-") + user_id, .user_id = user_id},
        app::SessionClients{});
}

ui::Toast toast_of(const char* kind, const char* title) {
    return ui::Toast{.kind = kind, .icon = "A", .title = title, .message = "m", .detail = ""};
}

// A friend's, a chat's and an invitation's notifications stay on the desktop until seen; the account's
// scope ending (a switch, a sign-out) closes those it showed, and no other. A transient one expires by
// itself, and one shown while nobody is signed in belongs to nobody.
TEST(DesktopNotifications, ThoseThatStayAreClosedWhenTheirAccountsScopeEnds) {
    test::PrivateSecretService bus(test::PrivateSecretService::Provider::none);
    ASSERT_TRUE(bus.ready()) << bus.failure();
    const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.ready()) << server.failure();

    launcher::MainWindowState win{launcher::make_main_window_pages()};
    app::DesktopNotifier notifier;
    const auto sessions = std::make_shared<app::SessionSource>();
    launcher::WindowToasts toasts(
        win, [] { return false; }, notifier, sessions);

    sessions->replace(session_of("u-1"));
    toasts.show(toast_of("chat", "NOVA MENSAGEM"));
    toasts.show(toast_of("system", "AVISO"));
    toasts.show(toast_of("friend", "AMIGO ONLINE"));
    notifier.wait_idle();
    ASSERT_EQ(server.shown(), (std::vector<std::string>{"NOVA MENSAGEM", "AVISO", "AMIGO ONLINE"}));
    EXPECT_TRUE(server.closed().empty());

    // A switch: the last account's two that stay go; the next one's stay until its own end.
    sessions->replace(session_of("u-2"));
    notifier.wait_idle();
    EXPECT_EQ(server.closed(), (std::vector<std::uint32_t>{1, 3}));
    toasts.show(toast_of("invite", "CONVITE DE JOGO"));
    notifier.wait_idle();
    ASSERT_EQ(server.shown().size(), 4U);
    EXPECT_EQ(server.closed(), (std::vector<std::uint32_t>{1, 3}));

    // A sign-out closes hers.
    sessions->clear();
    notifier.wait_idle();
    EXPECT_EQ(server.closed(), (std::vector<std::uint32_t>{1, 3, 4}));

    // Nobody's: no scope ends it.
    toasts.show(toast_of("chat", "NOVA MENSAGEM"));
    sessions->replace(session_of("u-1"));
    sessions->clear();
    notifier.wait_idle();
    EXPECT_EQ(server.shown().size(), 5U);
    EXPECT_EQ(server.closed(), (std::vector<std::uint32_t>{1, 3, 4}));
}

}  // namespace
}  // namespace halvenport
