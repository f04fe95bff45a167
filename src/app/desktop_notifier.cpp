#include "app/desktop_notifier.hpp"

#include "base/module_logger.hpp"
#include "base/process.hpp"

#include <pthread.h>

#include <system_error>

namespace halvenport::app {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto desktop_notifier_log = base::module_logger<"halvenport::desktop_notifier">;

}  // namespace

std::string notification_body(std::string_view message, std::string_view detail) {
    std::string body(message);
    if (!detail.empty()) {
        body += '\n';
        body += detail;
    }
    std::string escaped;
    escaped.reserve(body.size());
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
    }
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
    std::thread ended;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        if (m_queue.size() >= m_capacity) {
            desktop_notifier_log().debug("Desktop notification dropped: {} already waiting", m_queue.size());
            return false;
        }
        m_queue.push_back(std::move(notification));
        if (!m_running) {
            // The worker runs only while notifications wait; the previous one has left run().
            ended = std::move(m_worker);
            try {
                m_worker = std::thread([this] {
                    ::pthread_setname_np(::pthread_self(), "notify");
                    run();
                });
                m_running = true;
            } catch (const std::system_error&) {
                m_queue.pop_back();
                m_worker = std::move(ended);
                return false;
            }
        }
    }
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
        DesktopNotification next = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        if (auto ran = base::run_quietly(notify_send_arguments(next), m_limit); !ran)
            desktop_notifier_log().debug("notify-send unavailable: {}", ran.error().message());
        lock.lock();
        m_busy = false;
    }
    m_running = false;
    m_changed.notify_all();
}

DesktopNotifier& desktop_notifier() {
    // Never destroyed: notifications may still be queued while the process ends.
    static auto* notifier = new DesktopNotifier();
    return *notifier;
}

}  // namespace halvenport::app
