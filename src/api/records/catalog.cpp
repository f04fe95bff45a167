/*
 * Supplies the built-in catalogue and picks the manifest address for this launcher from a game's
 * platform map. Of the two built-in games only Emberfold has a "linux" entry, so
 * platform_manifest_url yields an address for it and none for The Gloam.
 */
#include "api/records/catalog.hpp"

namespace halvenport::api {

GameCatalog builtin_catalog() {
    GameCatalog catalog;
    // Designated initializers must follow the member order of GameEntry, so reordering that struct
    // stops this from compiling.
    catalog.games.push_back(GameEntry{
        .id = "the-gloam",
        .app_id = 1001,
        .name = "The Gloam",
        .description = "Explore catacumbas misteriosas e enfrente criaturas antigas neste survival horror "
                       "desenvolvido na Unreal Engine.",
        .banner_url = std::nullopt,
        .platforms = {{"windows", {"the-gloam/manifest-windows.json"}}},
    });
    catalog.games.push_back(GameEntry{
        .id = "emberfold",
        .app_id = 1002,
        .name = "Emberfold",
        .description = "Um mundo procedural de exploração, sobrevivência e construção cooperativa para Linux, "
                       "Windows e macOS.",
        .banner_url = std::nullopt,
        .platforms = {{"windows", {"emberfold/manifest-windows.json"}},
                      {"linux", {"emberfold/manifest-linux.json"}},
                      {"macos", {"emberfold/manifest-macos.json"}}},
    });
    return catalog;
}

std::optional<std::string> platform_manifest_url(const GameEntry& game, std::string_view server_url) {
    const auto linux_entry = game.platforms.find("linux");
    if (linux_entry == game.platforms.end()) return std::nullopt;
    const std::string& manifest = linux_entry->second.manifest;
    // The prefixes match in lower case only. "emberfold/manifest-linux.json" has neither and goes
    // on to join_url; an absolute URL is returned as a copy, independent of game's lifetime.
    if (manifest.starts_with("http://") || manifest.starts_with("https://")) return manifest;
    return join_url(server_url, manifest);
}

}  // namespace halvenport::api
