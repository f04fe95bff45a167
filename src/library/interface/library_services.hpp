#pragma once

// What the other areas and the composition root call of the library area.

#include "core/app_state.hpp"

#include <functional>

namespace halvenport::library {

// The library, downloads and storage pages and what they show of each game.
struct LibraryServices {
    std::function<void(core::AppState&)> build_library_model;
    std::function<void()> refresh_catalog;
    std::function<void(core::AppState&)> refresh_library_folder_models;
};

}  // namespace halvenport::library
