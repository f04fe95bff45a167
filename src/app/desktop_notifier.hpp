#pragma once

// Desktop notifications through notify-send, run one at a time by a worker of their own; the ones kept
// for an account are withdrawn from the desktop (org.freedesktop.Notifications.CloseNotification) when
// that account's scope ends.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvenport::app {

// The notifications shown on the desktop for one account, withdrawn together at its scope's end.
// Thread-safe; made by whoever ties the notifications to the scope, filled by the notifier's worker.
class KeptNotifications {
private:
    friend class DesktopNotifier;
    std::mutex m_mutex;
    std::vector<std::uint32_t> m_ids;
    bool m_withdrawn = false;
};

struct DesktopNotification {
    std::string title;
    std::string body;  // already escaped for the notification server's markup
    bool transient = true;
    // Where the id of a notification that stays is kept, to be withdrawn with the others there; none
    // for one that belongs to no account.
    std::shared_ptr<KeptNotifications> kept_in;
};

// The message and the detail on two lines, with &, < and > written as entities.
std::string notification_body(std::string_view message, std::string_view detail);

// The notify-send command line of one notification; one kept for an account also prints its id.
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
    // Closes on the desktop every notification kept in `kept` that was shown; one of them still waiting in
    // the queue, or submitted later, is not shown at all.
    void withdraw(std::shared_ptr<KeptNotifications> kept);
    // Blocks until the queue is empty and no notify-send runs (tests).
    void wait_idle();
    // Drops what waits, waits for a notify-send that runs (at most the limit) and joins the worker;
    // later notifications are dropped. For the end of the process.
    void shut_down();

private:
    // A notification to show, or (with `withdraw`) the ones of an account to close.
    struct Job {
        DesktopNotification notification;
        std::shared_ptr<KeptNotifications> withdraw;
    };
    bool queue(Job job, bool bounded);
    void run();
    void show(const DesktopNotification& notification);
    void close_all(KeptNotifications& kept);

    std::size_t m_capacity;
    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_running = false;  // a worker is inside run()
    bool m_stopping = false;
    std::thread m_worker;  // the last worker started; it may have ended
};

// The process's notifier.
DesktopNotifier& desktop_notifier();

}  // namespace halvenport::app
