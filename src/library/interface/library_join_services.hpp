#pragma once

// What joining a friend's game asks of the library page: the joined game selected, the invited game
// shown when it is not installed, and a line on the page's status card when the game cannot be joined.

#include <QString>

#include <string>

namespace halvenport::library {

class LibraryJoinServices {
public:
    virtual ~LibraryJoinServices() = default;

    // Selects `game_id` on the page, as a click on its row does; nothing once the page is gone. UI thread.
    virtual void select_game(const std::string& game_id) = 0;
    // Selects `game_id` when the page lists it (the user owns it), so the card's actions act on it; false
    // when it is not listed or the page is gone. UI thread.
    virtual bool show_listed_game(const std::string& game_id) = 0;
    // Shows `text` and `detail` on the page's status card; nothing once the page is gone. UI thread.
    virtual void show_status(const QString& text, const QString& detail) = 0;
};

}  // namespace halvenport::library
