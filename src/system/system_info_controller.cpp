/*
 * Builds the system information report away from the UI thread and shows it in a window that is
 * created once and afterwards only hidden. A collection copies its inputs out of the
 * configuration, has a worker turn them into sections, and posts these back both as plain text and
 * as flat rows. Saving sends the window's current text to the pool and posts the outcome as the
 * status line. Workers hold the controller weakly, so a result that arrives after it is gone is
 * dropped.
 */
#include "system/system_info_controller.hpp"

#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "core/content/library.hpp"
#include "core/desktop/system_info.hpp"
#include "system/make_system_window.hpp"
#include "system/system_info_row.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"

#include <QQuickWindow>

#include <string>
#include <utility>

namespace halvenport::system {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto system_info_controller_log = base::module_logger<"halvenport::handlers::info_windows">;

using ui::qtext;

// The window's model is one flat list, so each title becomes a header row ahead of its own rows: a
// section with two entries gives three rows, and an empty section still gives its header.
QList<system::SystemInfoRow> flatten(const std::vector<core::desktop::SystemInfoSection>& sections) {
    QList<system::SystemInfoRow> rows;
    for (const auto& section : sections) {
        system::SystemInfoRow header;
        header.label = qtext(section.title).toUpper();
        header.is_header = true;
        rows.append(std::move(header));
        for (const auto& [label, value] : section.rows) {
            system::SystemInfoRow row;
            row.label = qtext(label);
            row.value = qtext(value);
            rows.append(std::move(row));
        }
    }
    return rows;
}

// Runs `apply` on the UI thread while the controller and its window exist (hidden or not).
template <class F>
void post_to_window(std::weak_ptr<SystemInfoController> weak, F apply) {
    // The weak pointer is locked inside the posted call and held until `apply` returns, so the
    // controller and its window cannot go away halfway. The lambda is mutable because `apply` may
    // move its captures out, as the rows of a collection are.
    base::post_to_ui([weak = std::move(weak), apply = std::move(apply)]() mutable {
        const auto self = weak.lock();
        if (!self || self->window() == nullptr) return;
        apply(*self->window());
    });
}

}  // namespace

SystemInfoController::SystemInfoController(QQmlEngine* engine, base::Runtime& runtime,
                                           std::shared_ptr<const core::state::ConfigFile> config,
                                           std::function<void(const std::string& folder)> open_folder)
    : m_engine(engine), m_runtime(runtime), m_config(std::move(config)), m_open_folder(std::move(open_folder)) {}

void SystemInfoController::open() {
    if (!m_window) {
        auto created = make_window<SystemInfoWindowState>(m_engine, QStringLiteral("SystemInfoWindow.qml"));
        if (!created) {
            // A failure leaves m_window null, so the next opening tries again.
            system_info_controller_log().error("Falha ao criar SystemInfoWindow: {}", created.error());
            return;
        }
        m_window = std::move(*created);
        connect_window();
    }
    // Loading is set before the window comes to the front, so a reopened window does not present
    // its previous report as the current one.
    start_collection();
    if (QQuickWindow* shown = m_window->window()) ui::bring_to_front(*shown);
}

// shared_from_this() needs a shared_ptr that already owns the controller, so this cannot run in
// the constructor. The handlers hold the controller weakly; a strong pointer would form a cycle,
// since the controller owns the window that keeps them.
void SystemInfoController::connect_window() {
    const auto self = shared_from_this();
    m_window->on_close_window().set_handler(ui::bind(self, &SystemInfoController::close_window));
    m_window->on_minimize_window().set_handler(ui::bind(self, &SystemInfoController::minimize_window));
    m_window->on_refresh_report().set_handler(ui::bind(self, &SystemInfoController::start_collection));
    m_window->on_save_report().set_handler(ui::bind(self, &SystemInfoController::save_report));
}

void SystemInfoController::close_window() {
    if (QQuickWindow* shown = m_window->window()) shown->hide();
}

void SystemInfoController::minimize_window() {
    if (QQuickWindow* shown = m_window->window()) shown->showMinimized();
}

void SystemInfoController::start_collection() {
    m_window->set_loading(true);
    m_window->set_status_text(QString());
    // Everything the worker needs is copied into one value here, so it reads neither the
    // configuration nor the controller.
    core::desktop::SystemInfoInputs inputs = m_config->read([](const core::state::config::LauncherConfig& config) {
        core::desktop::SystemInfoInputs taken{base::config_path(), base::logs_dir(), {}};
        for (const auto& folder : core::content::list_library_folders(config))
            taken.library_folders.emplace_back(folder.label, folder.path);
        return taken;
    });
    // Reports are not serialised: each one that arrives replaces the one shown.
    m_runtime.spawn_blocking([weak = weak_from_this(), inputs = std::move(inputs)] {
        const auto sections = core::desktop::build_system_info(base::kVersion, inputs);
        QString text = qtext(core::desktop::system_info_to_text(sections));
        QList<system::SystemInfoRow> rows = flatten(sections);
        // Text and rows travel in one post, so the list shown and the text copied or saved come
        // from the same report.
        post_to_window(weak, [text = std::move(text), rows = std::move(rows)](SystemInfoWindowState& w) mutable {
            w.rows().set_rows(std::move(rows));
            w.set_report_text(text);
            w.set_loading(false);
        });
    });
}

void SystemInfoController::save_report() {
    // The capture reads the text before the worker starts, while still on the UI thread. A refresh
    // that arrives during the save does not change what is written.
    m_runtime.spawn_blocking([weak = weak_from_this(), text = m_window->report_text().toStdString()] {
        const auto saved = core::desktop::save_system_info(text);
        post_to_window(weak, [weak, saved](SystemInfoWindowState& w) {
            w.set_status_text(qtext(saved ? *saved : saved.error()));
            const auto self = weak.lock();
            // The folder opens only after a successful save, and an empty function is skipped
            // because calling it would throw.
            if (saved && self && self->m_open_folder) self->m_open_folder(base::logs_dir().string());
        });
    });
}

}  // namespace halvenport::system
