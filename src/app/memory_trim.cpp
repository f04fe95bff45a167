#include "app/memory_trim.hpp"

#include "ui/image_cache.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <malloc.h>

#include <chrono>

namespace halvenport::app {

namespace {

// Long enough for the render thread to have released a hidden window's graphics and for a page's items
// to have gone; one trim serves several windows closed together, or a page's pictures drawn one by one.
constexpr std::chrono::milliseconds kQuiet{1500};

}  // namespace

MemoryTrim::MemoryTrim() {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kQuiet);
    connect(&m_timer, &QTimer::timeout, this, [this] { trim(); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool MemoryTrim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWindowType()) m_timer.start();
    return false;
}

void MemoryTrim::picture_drawn() {
    if (!m_settled) m_timer.start();
}

void MemoryTrim::picture_dropped() {
    if (++m_dropped >= kManyPictures) m_timer.start();
}

void MemoryTrim::trim() {
    // At rest a picture costs only where it is drawn: the copies of pages left go with the freed pages.
    ui::ImageCache::shared()->release_undrawn();
    ::malloc_trim(0);
    ++m_trims;
    m_dropped = 0;
    m_settled = true;
}

}  // namespace halvenport::app
