#pragma once

// The system information window: made on first use and kept; every opening and "Atualizar" build a
// new report on the blocking pool, and "Salvar em arquivo" writes it there too, then opens its folder. A
// report that arrives while the window is hidden still goes into it.

#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "system/system_info_window_state.hpp"

#include <QQmlEngine>

#include <functional>
#include <memory>
#include <string>

namespace halvenport::system {

class SystemInfoController : public std::enable_shared_from_this<SystemInfoController> {
public:
    // The window is made on `engine`; reports are built on `runtime`'s blocking pool from the library
    // folders of `config`. A saved report's folder opens through `open_folder` (on the UI thread).
    SystemInfoController(QQmlEngine* engine, base::Runtime& runtime,
                         std::shared_ptr<const core::state::ConfigFile> config,
                         std::function<void(const std::string& folder)> open_folder);

    // Creates the window when needed, starts a collection and shows it.
    void open();

    // The window once made, or null.
    SystemInfoWindowState* window() const { return m_window.get(); }

private:
    void connect_window();
    // Marks the window as loading and builds a report for it on the blocking pool.
    void start_collection();
    void save_report();
    void close_window();
    void minimize_window();

    QQmlEngine* m_engine;
    base::Runtime& m_runtime;
    std::shared_ptr<const core::state::ConfigFile> m_config;
    std::function<void(const std::string& folder)> m_open_folder;
    std::unique_ptr<SystemInfoWindowState> m_window;
};

}  // namespace halvenport::system
