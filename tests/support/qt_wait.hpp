#pragma once

// Waiting in tests that run the Qt event loop, so closures posted to the UI thread run meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>

namespace halvenport::test {

// Runs the event loop until `done` holds or `limit` has passed. Generous: a loaded machine is slow,
// and a wait that succeeds returns as soon as it can.
template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace halvenport::test
