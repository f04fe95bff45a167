/*
 * Queues notifications and withdrawals as jobs for one short-lived worker thread, which starts
 * notify-send or calls the notification server over D-Bus. A kept notification's id is read from
 * what notify-send prints and stored with its account's KeptNotifications; withdraw marks that
 * object first and then queues a job that closes the stored ids. As one worker takes the jobs in
 * order, a notification being shown when its account ends has its id stored before the closing job
 * looks. The queue and each KeptNotifications have their own mutex, and neither is held while a
 * process or a D-Bus call runs.
 */
#include "app/desktop_notifier.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"

#include <dbus/dbus.h>
#include <pthread.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace halvenport::app {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto desktop_notifier_log = base::module_logger<"halvenport::desktop_notifier">;

// The id notify-send --print-id wrote, alone on its line.
std::optional<std::uint32_t> printed_id(std::string_view output) {
    // Only trailing blanks are cut and the rest must be one whole number: "42\n" gives 42, while
    // "42 x", an empty output, a number past 32 bits and 0 give nothing.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
        output.remove_suffix(1);
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(output.data(), output.data() + output.size(), id);
    if (error != std::errc() || end != output.data() + output.size() || id == 0) return std::nullopt;
    return id;
}

// The session bus the desktop's notifications go through: the one the environment names now (as
// notify-send finds it), else libdbus's own choice. Private, so nothing else shares or closes it.
DBusConnection* open_session_bus(DBusError& error) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        // libdbus ends the process by default when a connection from dbus_bus_get_private is lost;
        // the launcher must outlive its session bus.
        if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
        return bus;
    }
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (bus == nullptr) return nullptr;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // A connection opened by address has to register before the bus accepts other messages from
    // it; dbus_bus_get_private does that itself.
    if (!dbus_bus_register(bus, &error)) {
        // A private connection must be closed before its last reference is dropped.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return nullptr;
    }
    return bus;
}

// Asks the notification server to close each of `ids`, waiting at most `limit` for each answer.
void close_on_desktop(const std::vector<std::uint32_t>& ids, std::chrono::milliseconds limit) {
    if (ids.empty()) return;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = open_session_bus(error);
    if (bus == nullptr) {
        desktop_notifier_log().debug("Desktop notifications not withdrawn: {}",
                                     error.message != nullptr ? error.message : "no session bus");
        dbus_error_free(&error);
        return;
    }
    for (const std::uint32_t id : ids) {
        DBusMessage* call =
            dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                         "org.freedesktop.Notifications", "CloseNotification");
        if (call == nullptr) break;
        const dbus_uint32_t value = id;
        DBusMessage* reply = nullptr;
        if (dbus_message_append_args(call, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID))
            reply = dbus_connection_send_with_reply_and_block(bus, call, static_cast<int>(limit.count()), &error);
        dbus_message_unref(call);
        if (reply != nullptr) dbus_message_unref(reply);
        // One failed close does not stop the others. The error has to be cleared before it is used
        // again, as libdbus expects an unset one at each call.
        if (dbus_error_is_set(&error)) {
            desktop_notifier_log().debug("Desktop notification {} not withdrawn: {}", id,
                                         error.message != nullptr ? error.message : "");
            dbus_error_free(&error);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

}  // namespace

std::string notification_body(std::string_view message, std::string_view detail) {
    std::string body(message);
    if (!detail.empty()) {
        body += '\n';
        body += detail;
    }
    std::string escaped;
    escaped.reserve(body.size());
    // One pass over the joined text, so the & of an entity written here is not escaped again:
    // "a<b" with the detail "x&y" becomes "a&lt;b", a line break and "x&amp;y".
    for (const char c : body) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::vector<std::string> notify_send_arguments(const DesktopNotification& notification) {
    std::vector<std::string> argv = {"notify-send", "--app-name=Halvenport", "--icon=halvenport",
                                     "--hint=string:desktop-entry:halvenport"};
    if (notification.transient) {
        argv.emplace_back("--hint=boolean:transient:true");
        argv.emplace_back("--expire-time=5000");
    } else if (notification.kept_in) {
        // The condition for printing an id must match the one in show(), which reads the output
        // only for a notification that is kept and not transient.
        argv.emplace_back("--print-id");
    }
    // Ends the options, so a title or body that starts with a dash is still taken as text.
    argv.emplace_back("--");
    argv.push_back(notification.title);
    argv.push_back(notification.body);
    return argv;
}

DesktopNotifier::DesktopNotifier(std::size_t capacity, std::chrono::milliseconds limit)
    : m_capacity(capacity), m_limit(limit) {}

DesktopNotifier::~DesktopNotifier() {
    shut_down();
}

// The worker is moved out under the lock but joined after it, because run() needs the mutex to
// finish. A second call finds no thread to join, so the destructor may follow an explicit call.
void DesktopNotifier::shut_down() {
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        worker = std::move(m_worker);
    }
    m_changed.notify_all();
    if (worker.joinable()) worker.join();
}

bool DesktopNotifier::submit(DesktopNotification notification) {
    return queue(Job{std::move(notification), nullptr}, true);
}

void DesktopNotifier::withdraw(std::shared_ptr<KeptNotifications> kept) {
    if (!kept) return;
    {
        // The mark is set before the job is queued, so notifications still waiting see it in
        // show(). A second withdrawal of the same object does nothing.
        std::lock_guard lock(kept->m_mutex);
        if (kept->m_withdrawn) return;
        kept->m_withdrawn = true;
    }
    // Past the bound: remote input cannot queue these, and a full queue must not keep an account's
    // notifications on the desktop.
    (void)queue(Job{{}, std::move(kept)}, false);
}

bool DesktopNotifier::queue(Job job, bool bounded) {
    std::thread ended;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        // The job being run has already left the queue and does not count: with a capacity of 8,
        // one may be running and eight waiting before the next is dropped.
        if (bounded && m_queue.size() >= m_capacity) {
            desktop_notifier_log().debug("Desktop notification dropped: {} already waiting", m_queue.size());
            return false;
        }
        m_queue.push_back(std::move(job));
        if (!m_running) {
            // The worker runs only while notifications wait; the previous one has left run().
            ended = std::move(m_worker);
            // A new worker blocks on m_mutex at the start of run() until this lock is released, so
            // it finds m_running already set.
            try {
                m_worker = std::thread([this] {
                    ::pthread_setname_np(::pthread_self(), "notify");
                    run();
                });
                m_running = true;
            } catch (const std::system_error&) {
                // No thread could be started: the job just added is taken back, so false does mean
                // dropped, and the old thread is put back to be joined later.
                m_queue.pop_back();
                m_worker = std::move(ended);
                return false;
            }
        }
    }
    // Joined without the lock. The old thread must be moved out before m_worker is assigned, since
    // assigning over a joinable std::thread terminates the process.
    if (ended.joinable()) ended.join();
    m_changed.notify_all();
    return true;
}

void DesktopNotifier::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void DesktopNotifier::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping && !m_queue.empty()) {
        Job next = std::move(m_queue.front());
        m_queue.pop_front();
        // Covers the job that is no longer in the queue but still runs; without it wait_idle()
        // would return too early.
        m_busy = true;
        lock.unlock();
        if (next.withdraw)
            close_all(*next.withdraw);
        else
            show(next.notification);
        lock.lock();
        m_busy = false;
    }
    // Cleared under the same lock that saw the queue empty, so a job added at that moment is
    // either seen by the loop or starts a new worker.
    m_running = false;
    m_changed.notify_all();
}

void DesktopNotifier::show(const DesktopNotification& notification) {
    const auto argv = notify_send_arguments(notification);
    if (!notification.kept_in || notification.transient) {
        if (auto ran = base::run_quietly(argv, m_limit); !ran)
            desktop_notifier_log().debug("notify-send unavailable: {}", ran.error().message());
        return;
    }
    {
        // Its account ended while it waited: it is not shown at all.
        std::lock_guard lock(notification.kept_in->m_mutex);
        // The lock is let go before notify-send starts, so withdraw() never waits for that
        // process.
        if (notification.kept_in->m_withdrawn) return;
    }
    auto printed = base::run_capture_within(argv, m_limit);
    if (!printed) {
        desktop_notifier_log().debug("notify-send unavailable: {}", printed.error().message());
        return;
    }
    const auto id = printed_id(*printed);
    if (!id) return;
    std::lock_guard lock(notification.kept_in->m_mutex);
    notification.kept_in->m_ids.push_back(*id);
}

void DesktopNotifier::close_all(KeptNotifications& kept) {
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard lock(kept.m_mutex);
        // Taking the ids out empties the list, so none is closed twice, and lets the D-Bus calls
        // run without the lock.
        ids = std::exchange(kept.m_ids, {});
    }
    close_on_desktop(ids, m_limit);
}

// Made on first use, which is thread-safe for a local static. Its destructor never runs, so only
// an explicit shut_down() joins the worker.
DesktopNotifier& desktop_notifier() {
    // Never destroyed: notifications may still be queued while the process ends.
    static auto* notifier = new DesktopNotifier();
    return *notifier;
}

}  // namespace halvenport::app
