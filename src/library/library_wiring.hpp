#pragma once

// The library area in today's service slices: the slice's members reach the library controller that
// the composition root makes on the main window's library and downloads pages.

#include "library/interface/library_join_services.hpp"
#include "library/interface/library_services.hpp"
#include "library/library_controller.hpp"

#include <memory>

namespace halvenport::library {

class DownloadsState;
class LibraryState;
class SessionCard;

// The library controller made last, which the slice's members reach.
class LibraryServiceLinks {
public:
    // The controller, or null (none made yet, or its window is gone).
    std::shared_ptr<LibraryController> controller() const;

    void made(const std::shared_ptr<LibraryController>& controller);

    // The library's record of the content engine's work, which each controller made is given.
    std::shared_ptr<core::content::ContentActivity> content_activity;
    // The card the game sessions write, which each controller made is given; none without game sessions.
    std::shared_ptr<SessionCard> session_card;

private:
    std::weak_ptr<LibraryController> m_controller;
};

// Makes the library controller on the library and downloads pages with `links`, connected to them, and
// records it in `made`; whoever holds the pages keeps it.
std::shared_ptr<LibraryController> make_library_controller(LibraryState& library, DownloadsState& downloads,
                                                           LibraryLinks links, LibraryServiceLinks& made);

// The library page as joining a friend's game sees it; it holds the page weakly.
std::shared_ptr<LibraryJoinServices> make_library_join_services(LibraryState& library);

// Fills the library slice's members, the record of the content work made once and kept across calls.
// Returns where they find the controller the composition root makes.
std::shared_ptr<LibraryServiceLinks> install_library_services(library::LibraryServices& library);

}  // namespace halvenport::library
