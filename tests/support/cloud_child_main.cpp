// halvenport-cloud-child: one cloud-save download in a process of its own, for tests that kill it part-way.
//
//   halvenport-cloud-child API_BASE TOKEN GAME_ID USER_ID DIR
//
// DIR is one computer as the cloud tests lay it out: DIR/home, DIR/config, DIR/data, DIR/docs and DIR/game
// for the rules' roots, DIR/launcher for the launcher's own data. Exits 0 once the download has ended
// well, 1 when it failed, 2 on bad arguments.
#include "api/client_factory.hpp"
#include "core/content/cloud_sync.hpp"
#include "run_task.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace cloud = halvenport::core::content::cloud_sync;
    if (argc != 6) {
        std::fprintf(stderr, "usage: halvenport-cloud-child API_BASE TOKEN GAME_ID USER_ID DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[5];
    const cloud::CloudSyncTarget target{
        argv[4], argv[3], cloud::SaveRoots{dir / "home", dir / "config", dir / "data", dir / "docs", dir / "game"},
        dir / "launcher"};
    halvenport::base::Runtime runtime{halvenport::base::Runtime::Options{.worker_threads = 2}};
    const auto client = halvenport::api::new_session_api_client(argv[1], halvenport::api::make_clients().cloud,
                                                                halvenport::api::SessionToken(std::string(argv[2])));
    auto result = halvenport::testing::run_task(runtime, cloud::download_cloud_saves(runtime, client, target, {}));
    return result.has_value() ? 0 : 1;
}
