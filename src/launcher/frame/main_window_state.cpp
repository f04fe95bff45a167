#include "launcher/frame/main_window_state.hpp"

namespace halvenport::launcher {

MainWindowState::MainWindowState(MainWindowPages pages, QObject* parent) : QObject(parent), m_pages(std::move(pages)) {
    // The pages live as long as the window state the window's bindings read.
    for (const QVariant& page : std::as_const(m_pages.properties)) page.value<QObject*>()->setParent(this);
    // Opening the notices or notifications panel always reloads its list.
    connect(this, &MainWindowState::open_menu_changed, this, [this] {
        if (m_open_menu == 6)
            m_top_bar.load_platform_notices();
        else if (m_open_menu == 7)
            m_top_bar.load_notifications();
    });
}

void MainWindowState::show_user_profile(const QString& user_id) {
    set_current_page(3);
    if (m_pages.open_profile) m_pages.open_profile(user_id);
}

bool MainWindowState::query_main_window_state() const {
    return m_window.isNull() || !m_window->isVisible();
}

}  // namespace halvenport::launcher
