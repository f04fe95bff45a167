#include "ui/window_raise.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace halvenport::ui {

namespace {

// Set on a window once it has been placed: from then on it keeps the position it has.
constexpr char kPlaced[] = "hp_placed";

QRect centre_area(const QWindow& window) {
    if (const QWindow* parent = window.transientParent(); parent != nullptr && parent->isVisible())
        return parent->frameGeometry();
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

bool on_screen(const QWindow& window) {
    const QWindow::Visibility visibility = window.visibility();
    return window.isVisible() && visibility != QWindow::Hidden && visibility != QWindow::Minimized &&
           (window.windowStates() & Qt::WindowMinimized) == 0;
}

void on_screen_changes(QWindow& window, const QObject* context, std::function<void(const QWindow&)> changed) {
    QObject::connect(&window, &QWindow::visibilityChanged, context,
                     [changed, shown = &window](QWindow::Visibility) { changed(*shown); });
    QObject::connect(&window, &QWindow::windowStateChanged, context,
                     [changed, shown = &window](Qt::WindowState) { changed(*shown); });
}

void place_for_showing(QWindow& window) {
    if (window.isVisible() || (window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) return;
    if (window.property(kPlaced).toBool()) {
        // Asked for again, so the window manager maps it there and does not place it anew.
        window.setPosition(window.position());
        return;
    }
    const QRect area = centre_area(window);
    if (area.isEmpty()) return;
    const QSize size = window.size();
    // A window larger than the area keeps its top-left corner, and with it its title bar, inside it.
    window.setPosition(area.x() + std::max(0, (area.width() - size.width()) / 2),
                       area.y() + std::max(0, (area.height() - size.height()) / 2));
    window.setProperty(kPlaced, true);
}

void bring_to_front(QQuickWindow& window) {
    place_for_showing(window);
    if (window.visibility() == QWindow::Minimized) window.showNormal();
    window.show();
    window.raise();
    window.requestActivate();
}

}  // namespace halvenport::ui
