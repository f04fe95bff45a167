#include "ui/application.hpp"

#include "ui/qt_log.hpp"
#include "ui/qt_ui_poster.hpp"
#include "ui/scene_graph.hpp"
#include "ui/style.hpp"

namespace halvenport::ui {

void prepare_application() {
    route_qt_messages_to_log();
    install_qt_ui_poster();
    apply_scene_graph();
    apply_app_style();
}

}  // namespace halvenport::ui
