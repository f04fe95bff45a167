#pragma once

// Desktop notifications through notify-send, run one at a time by a worker of their own.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvenport::app {

struct DesktopNotification {
    std::string title;
    std::string body;  // already escaped for the notification server's markup
    bool transient = true;
};

// The message and the detail on two lines, with &, < and > written as entities.
std::string notification_body(std::string_view message, std::string_view detail);

// The notify-send command line of one notification.
std::vector<std::string> notify_send_arguments(const DesktopNotification& notification);

// One worker thread runs notify-send for the queued notifications, one at a time, each for at most
// `limit`; it runs only while notifications wait. Remote input cannot pile up threads or processes: when
// the queue is full the newest notification is dropped.
class DesktopNotifier {
public:
    explicit DesktopNotifier(std::size_t capacity = 8, std::chrono::milliseconds limit = std::chrono::seconds(5));
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // False when the notification was dropped.
    bool submit(DesktopNotification notification);
    // Blocks until the queue is empty and no notify-send runs (tests).
    void wait_idle();
    // Drops what waits, waits for a notify-send that runs (at most the limit) and joins the worker;
    // later notifications are dropped. For the end of the process.
    void shut_down();

private:
    void run();

    std::size_t m_capacity;
    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<DesktopNotification> m_queue;
    bool m_busy = false;
    bool m_running = false;  // a worker is inside run()
    bool m_stopping = false;
    std::thread m_worker;  // the last worker started; it may have ended
};

// The process's notifier.
DesktopNotifier& desktop_notifier();

}  // namespace halvenport::app
