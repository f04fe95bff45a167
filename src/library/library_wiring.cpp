#include "library/library_wiring.hpp"

#include <utility>

namespace halvenport::library {

std::shared_ptr<LibraryController> LibraryMade::controller() const {
    return m_controller.lock();
}

void LibraryMade::made(const std::shared_ptr<LibraryController>& controller) {
    m_controller = controller;
}

std::shared_ptr<LibraryController> make_library_controller(ui::LibraryState& library, ui::DownloadsState& downloads,
                                                           const handlers::HandlerContext& context, LibraryLinks links,
                                                           LibraryMade& made) {
    auto controller = std::make_shared<LibraryController>(library, downloads, context, std::move(links));
    controller->connect();
    made.made(controller);
    return controller;
}

std::shared_ptr<LibraryMade> install_library_services(handlers::LibraryServices& library) {
    auto made = std::make_shared<LibraryMade>();
    library.build_library_model = [made](core::AppState& state) {
        if (auto controller = made->controller()) controller->build_model(state);
    };
    library.refresh_library_folder_models = [made](core::AppState& state) {
        if (auto controller = made->controller()) controller->refresh_folder_rows(state);
    };
    library.refresh_catalog = [made] {
        if (auto controller = made->controller()) controller->refresh_catalog();
    };
    library.refresh_game_achievements = [made](const handlers::HandlerContext&) {
        if (auto controller = made->controller()) controller->refresh_achievements();
    };
    library.content_busy = [made] {
        auto controller = made->controller();
        return controller && controller->content_busy();
    };
    return made;
}

}  // namespace halvenport::library
