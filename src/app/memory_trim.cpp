#include "app/memory_trim.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <malloc.h>

#include <chrono>

namespace halvenport {

namespace {

// Long enough for the render thread to have released a hidden window's graphics; one trim serves
// several windows closed together.
constexpr std::chrono::milliseconds kAfterHide{1500};

}  // namespace

MemoryTrim::MemoryTrim() {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kAfterHide);
    connect(&m_timer, &QTimer::timeout, this, [this] { trim(); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool MemoryTrim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWindowType()) m_timer.start();
    return false;
}

void MemoryTrim::trim() {
    ::malloc_trim(0);
    ++m_trims;
}

}  // namespace halvenport
