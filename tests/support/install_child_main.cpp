// halvenport-install-child: one install run in a process of its own, for tests that kill it part-way.
//
//   halvenport-install-child LIBRARY GAME_ID MANIFEST SIGNATURE OBJECTS_URL
//
// Accepts the manifest file (signed with the development key, public version), checks the library's copy
// of the game, then installs what is missing from OBJECTS_URL. Exits 0 once the install is committed, 1
// when the run ends otherwise, 2 on bad arguments.
#include "api/client_factory.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/installer.hpp"
#include "dev_signing_key.hpp"
#include "publisher.hpp"
#include "run_task.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace core = halvenport::core;
    if (argc != 6) {
        std::fprintf(stderr, "usage: halvenport-install-child LIBRARY GAME_ID MANIFEST SIGNATURE OBJECTS_URL\n");
        return 2;
    }
    const std::filesystem::path library = argv[1];
    const std::string game_id = argv[2];
    auto accepted = core::content::accept_manifest(game_id, "", halvenport::test::read_file_bytes(argv[3]),
                                                   halvenport::test::read_file_bytes(argv[4]),
                                                   halvenport::test::dev_public_key(), "0.3.19");
    auto layout = core::content::InstallLayout::make(library, game_id);
    if (!accepted || !layout) return 2;
    auto marker = core::content::read_installed_marker(layout->game_dir());
    auto check = core::content::check_local_files(accepted->manifest, *layout,
                                                  marker ? std::optional(marker->version) : std::nullopt,
                                                  core::content::CheckDepth::Quick, nullptr, nullptr, 2);
    if (!check) return 1;
    halvenport::base::Runtime runtime;
    core::content::InstallContext context{&runtime, halvenport::api::new_downloader(),
                                          halvenport::api::new_patcher_http_client(),
                                          std::make_shared<core::content::PlainObjectLocator>(argv[5])};
    core::content::InstallJob job{*layout, std::move(*accepted), check->pending, std::nullopt};
    auto outcome =
        halvenport::testing::run_task(runtime, core::content::run_install(std::move(job), std::move(context)));
    return outcome.kind == core::content::InstallOutcome::Kind::Finished ? 0 : 1;
}
