#include "ui/qt_ui_poster.hpp"

#include "base/ui_post.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace halvenport::ui {

void install_qt_ui_poster() {
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    base::set_ui_poster([app](base::UiClosure closure) {
        if (app.isNull()) return;
        // Qt copies functors it queues; the closure itself is move-only, so share it.
        auto shared = std::make_shared<base::UiClosure>(std::move(closure));
        QMetaObject::invokeMethod(
            app.data(), [shared] { (*shared)(); }, Qt::QueuedConnection);
    });
}

}  // namespace halvenport::ui
