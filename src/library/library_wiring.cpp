/*
 * Joins the library slice to a controller that is made later. The slice's members share one links
 * object and ask it for the controller at each call, so they can be filled before any controller
 * exists and follow whichever was recorded last. The links hold it weakly: with no live controller
 * a member does nothing, except the folder change, which reports an error. The join services reach
 * the page in a similar way, through a pointer that turns null when the page is destroyed.
 */
#include "library/library_wiring.hpp"

#include "library/interface/library_services.hpp"
#include "library/library_state.hpp"

#include <QPointer>

#include <algorithm>
#include <expected>
#include <utility>

namespace halvenport::library {

namespace {

class PageFocus final : public LibraryJoinServices {
public:
    explicit PageFocus(LibraryState& library) : m_library(&library) {}

    void select_game(const std::string& game_id) override {
        if (m_library) m_library->invoke_select_game(QString::fromStdString(game_id));
    }
    bool show_listed_game(const std::string& game_id) override {
        if (!m_library) return false;
        const QString id = QString::fromStdString(game_id);
        const auto& rows = m_library->library_games().rows();
        // An id that is not in the list leaves the selection as it was: with rows "a" and "b",
        // asking for "c" returns false before the page's callback is raised.
        if (std::ranges::none_of(rows, [&](const LibraryGameItem& row) { return row.id == id; })) return false;
        m_library->invoke_select_game(id);
        return true;
    }
    void show_status(const QString& text, const QString& detail) override {
        if (!m_library) return;
        m_library->set_status_text(text);
        m_library->set_status_detail_text(detail);
    }

private:
    QPointer<LibraryState> m_library;
};

}  // namespace

std::shared_ptr<LibraryController> LibraryServiceLinks::controller() const {
    // The returned pointer keeps the controller alive until the caller drops it, even if its last
    // other owner lets go during the call.
    return m_controller.lock();
}

void LibraryServiceLinks::made(const std::shared_ptr<LibraryController>& controller) {
    m_controller = controller;
}

std::shared_ptr<LibraryController> make_library_controller(LibraryState& library, DownloadsState& downloads,
                                                           LibraryLinks links, LibraryServiceLinks& made) {
    auto controller = std::make_shared<LibraryController>(library, downloads, std::move(links));
    controller->connect();
    // Recorded only after connect() has returned, so until then the slice's members still reach
    // the previous controller, or none.
    made.made(controller);
    return controller;
}

std::shared_ptr<LibraryJoinServices> make_library_join_services(LibraryState& library) {
    return std::make_shared<PageFocus>(library);
}

std::shared_ptr<LibraryServiceLinks> install_library_services(library::LibraryServices& library) {
    auto made = std::make_shared<LibraryServiceLinks>();
    // A record already in the slice is reused, so a second call shares it and work noted there
    // stays visible.
    if (!library.content_activity) library.content_activity = std::make_shared<core::content::ContentActivity>();
    made->content_activity = library.content_activity;
    library.build_library_model = [made] {
        if (auto controller = made->controller()) controller->build_model();
    };
    library.refresh_library_folder_models = [made] {
        if (auto controller = made->controller()) controller->refresh_folder_rows();
    };
    library.change_library_folders = [made](const std::function<bool(core::state::config::LauncherConfig&)>& edit,
                                            core::state::SaveDone done) {
        if (auto controller = made->controller()) return controller->change_folders(edit, std::move(done));
        // Without a controller the edit never runs; done, not yet moved from here, gets the error
        // before this call returns.
        if (done) done(std::unexpected(library_closed()));
    };
    library.keep_owned_game_selected = [made](const std::vector<std::string>& owned) {
        if (auto controller = made->controller()) controller->keep_owned_game_selected(owned);
    };
    library.refresh_catalog = [made] {
        if (auto controller = made->controller()) controller->refresh_catalog();
    };
    library.server_reached = [made] {
        if (auto controller = made->controller()) controller->server_reached();
    };
    library.run_launch_request = [made](const std::string& game_id) {
        if (auto controller = made->controller()) controller->run_requested_game(game_id);
    };
    return made;
}

}  // namespace halvenport::library
