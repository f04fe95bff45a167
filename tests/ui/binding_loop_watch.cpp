/*
 * Puts a Qt message handler in front of the installed one, keeps the messages that contain the
 * binding loop text, and turns those kept during a test into a failure of that test.
 */
#include "binding_loop_watch.hpp"

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <utility>

namespace halvenport::ui::testing {

namespace {

struct Watch {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    QStringList loops;
};

Watch& watch() {
    static Watch instance;
    return instance;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler next = nullptr;
    {
        std::lock_guard lock(watch().mutex);
        if (message.contains(QStringLiteral("Binding loop detected"))) watch().loops << message;
        next = watch().previous;
    }
    // Called after the lock is released, so the earlier handler does not run with the mutex held.
    if (next != nullptr) next(type, context, message);
}

}  // namespace

void watch_binding_loops() {
    std::lock_guard lock(watch().mutex);
    // The lock makes a message from another thread wait until previous is set. A second call would
    // store handle itself there and recurse without end.
    watch().previous = qInstallMessageHandler(&handle);
}

QStringList take_binding_loops() {
    std::lock_guard lock(watch().mutex);
    return std::exchange(watch().loops, {});
}

void BindingLoopListener::OnTestStart(const ::testing::TestInfo&) {
    take_binding_loops();
}

void BindingLoopListener::OnTestEnd(const ::testing::TestInfo&) {
    const QStringList loops = take_binding_loops();
    if (!loops.isEmpty()) ADD_FAILURE() << "QML reported binding loops:\n" << loops.join(u'\n').toStdString();
}

}  // namespace halvenport::ui::testing
