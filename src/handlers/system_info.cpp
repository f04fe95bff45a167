#include "handlers/system_info.hpp"

#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/library.hpp"
#include "core/system_info.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/system_info_window_state.hpp"

#include <QPointer>
#include <QThread>

#include <string>
#include <utility>

namespace halvenport::handlers::system_info {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::info_windows">;

using ui::qtext;
using ui::SystemInfoWindowState;

QPointer<SystemInfoWindowState>& window_slot() {
    static QPointer<SystemInfoWindowState> slot;
    return slot;
}

// Runs `apply` on the UI thread while the window exists (hidden or not).
template <class F>
void post_to_window(QPointer<SystemInfoWindowState> window, QThread* ui_thread, F apply) {
    base::post_to_ui([window, ui_thread, apply = std::move(apply)]() mutable {
        if (QThread::currentThread() != ui_thread || window.isNull()) return;
        apply(*window);
    });
}

QList<ui::SystemInfoRow> flatten(const std::vector<core::SystemInfoSection>& sections) {
    QList<ui::SystemInfoRow> rows;
    for (const auto& section : sections) {
        ui::SystemInfoRow header;
        header.label = qtext(section.title).toUpper();
        header.is_header = true;
        rows.append(std::move(header));
        for (const auto& [label, value] : section.rows) {
            ui::SystemInfoRow row;
            row.label = qtext(label);
            row.value = qtext(value);
            rows.append(std::move(row));
        }
    }
    return rows;
}

void save_report(SystemInfoWindowState& window, const HandlerContext& context) {
    QPointer<SystemInfoWindowState> weak(&window);
    QThread* const ui_thread = context.ui_thread;
    context.runtime->spawn_blocking([weak, ui_thread, text = window.report_text().toStdString()] {
        const std::string outcome = core::save_system_info(text);
        post_to_window(weak, ui_thread, [outcome](SystemInfoWindowState& w) { w.set_status_text(qtext(outcome)); });
    });
}

void connect(SystemInfoWindowState& window, const HandlerContext& context) {
    QPointer<SystemInfoWindowState> weak(&window);
    QThread* const ui_thread = context.ui_thread;
    const auto on = [weak, ui_thread](auto action) {
        return [weak, ui_thread, action] {
            if (QThread::currentThread() != ui_thread || weak.isNull()) return;
            action(*weak);
        };
    };
    window.on_close_window().set_handler(on([](SystemInfoWindowState& w) {
        if (w.window()) w.window()->hide();
    }));
    window.on_minimize_window().set_handler(on([](SystemInfoWindowState& w) {
        if (w.window()) w.window()->showMinimized();
    }));
    window.on_refresh_report().set_handler(
        on([context](SystemInfoWindowState& w) { start_system_info_collection(w, context); }));
    window.on_save_report().set_handler(on([context](SystemInfoWindowState& w) { save_report(w, context); }));
}

}  // namespace

void start_system_info_collection(SystemInfoWindowState& window, const HandlerContext& context) {
    window.set_loading(true);
    window.set_status_text(QString());
    core::SystemInfoInputs inputs = context.app_state->with([](core::AppState& state) {
        core::SystemInfoInputs taken{base::config_path(), base::logs_dir(), {}};
        for (const auto& folder : core::list_library_folders(state.config))
            taken.library_folders.emplace_back(folder.label, folder.path);
        return taken;
    });
    QPointer<SystemInfoWindowState> weak(&window);
    QThread* const ui_thread = context.ui_thread;
    // Reports are not serialised: each one that arrives replaces the one shown.
    context.runtime->spawn_blocking([weak, ui_thread, inputs = std::move(inputs)] {
        const auto sections = core::build_system_info(halvenport::kVersion, inputs);
        QString text = qtext(core::system_info_to_text(sections));
        QList<ui::SystemInfoRow> rows = flatten(sections);
        post_to_window(weak, ui_thread,
                       [text = std::move(text), rows = std::move(rows)](SystemInfoWindowState& w) mutable {
                           w.rows().set_rows(std::move(rows));
                           w.set_report_text(text);
                           w.set_loading(false);
                       });
    });
}

SystemInfoWindowState* system_info_window() {
    return window_slot().data();
}

void show_system_info_window(const HandlerContext& context) {
    if (window_slot().isNull()) {
        auto created = ui::create_state_window<SystemInfoWindowState>(context.main_window_handle,
                                                                      QStringLiteral("SystemInfoWindow.qml"));
        if (!created) {
            log().error("Falha ao criar SystemInfoWindow: {}", created.error());
            return;
        }
        window_slot() = *created;
        connect(**created, context);
    }
    SystemInfoWindowState& window = *window_slot();
    start_system_info_collection(window, context);
    if (QQuickWindow* shown = window.window()) ui::bring_to_front(*shown);
}

void register_system_info_callbacks(ui::MainWindowState& win, const HandlerContext& context) {
    QThread* const ui_thread = context.ui_thread;
    win.on_open_system_info().set_handler([context, ui_thread] {
        if (QThread::currentThread() == ui_thread) show_system_info_window(context);
    });
}

void install_system_info_services(const std::shared_ptr<UpdateServices>& update) {
    update->register_system_info_callbacks = &register_system_info_callbacks;
}

}  // namespace halvenport::handlers::system_info
