// halvenport-fake-backend: the fake backend as a program, serving the demo world on 127.0.0.1.
//
//   halvenport-fake-backend [--port N] [--port-file PATH] [--demo-config PATH]
//
// Prints "listening on http://127.0.0.1:<port>" and, with --port-file, writes the port there once it
// listens. With --demo-config, first writes a launcher configuration pointed at this backend, set up
// and signed in to the demo account. Runs until SIGINT or SIGTERM.
#include "fake_backend.hpp"
#include "publisher.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::string port_file;
    std::string demo_config;
    std::optional<std::filesystem::path> demo_game;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--port-file" && i + 1 < argc) {
            port_file = argv[++i];
        } else if (arg == "--demo-config" && i + 1 < argc) {
            demo_config = argv[++i];
        } else if (arg == "--demo-game" && i + 1 < argc) {
            demo_game = std::filesystem::path(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: halvenport-fake-backend [--port N] [--port-file PATH] [--demo-config PATH]"
                         " [--demo-game EXE]\n");
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server thread starts, so it inherits the mask

    halvenport::testing::FakeBackend backend(halvenport::testing::FakeBackend::Options{.port = port});
    const auto demo = halvenport::testing::install_demo_world(backend, {.social_circle = true});
    halvenport::test::install_demo_game(backend, demo_game);
    // Half a minute after the launcher connects, the inbox gets news, so its badges move live.
    auto inbox_news = halvenport::testing::start_demo_inbox_news(backend, demo, std::chrono::seconds(30));
    if (!demo_config.empty()) {
        const nlohmann::json config = {
            {"api_url", backend.base_url()},
            {"server_url", backend.base_url() + "/cdn/"},
            {"setup_completed", true},
            {"auth_token", demo.token},
            {"auth_user", nlohmann::json::parse(demo.user_json)},
        };
        const std::string temporary = demo_config + ".tmp";
        std::ofstream(temporary) << config.dump(2) << "\n";
        std::rename(temporary.c_str(), demo_config.c_str());
    }
    if (!port_file.empty()) {
        const std::string temporary = port_file + ".tmp";
        std::ofstream(temporary) << backend.port() << "\n";
        std::rename(temporary.c_str(), port_file.c_str());
    }
    std::printf("listening on %s\n", backend.base_url().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
