#include "ui/start_failure.hpp"

#include "base/logging.hpp"
#include "base/text.hpp"
#include "ui/application.hpp"
#include "ui/qt_log.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <optional>
#include <string_view>

namespace halvenport::ui {

namespace {

// Whether Qt can put a window where someone sees it: making the application without a display ends
// the process, and a window nobody sees would hold the failed start open for good.
bool can_show_windows() {
    if (auto platform = base::env_text("QT_QPA_PLATFORM"); platform && !platform->empty()) {
        const std::string_view name = *platform;
        return !name.starts_with("offscreen") && !name.starts_with("minimal");
    }
    for (const char* display : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (auto value = base::env_text(display); value && !value->empty()) return true;
    }
    return false;
}

}  // namespace

void show_start_failure(int& argc, char** argv, const std::string& text) {
    if (!can_show_windows()) return;
    route_qt_messages_to_log();
    // Qt aborts the process when no platform it tries can reach a display (a stale DISPLAY): "minimal"
    // last turns that into a window not shown, and the start still ends with its status.
    if (!base::env_text("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb;wayland;minimal");
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QStringLiteral("minimal")) return;
    install_qt_translations();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Halvenport"), QString::fromStdString(text), QMessageBox::Ok);
    box.show();
    base::Logger("halvenport").info("Showing why the launcher cannot start in a window");
    box.exec();
}

}  // namespace halvenport::ui
