// halvenport-fake-backend: the fake backend as a program, serving the demo world on 127.0.0.1.
//
//   halvenport-fake-backend [--port N] [--port-file PATH] [--demo-config PATH] [--first-run] [--tls]
//                           [--ca-file PATH] [--art-base-file PATH] [--demo-game EXE] [--demo-viewer EXE]
//                           [--keep-publications DIR]
//
// Prints "listening on http://127.0.0.1:<port>" and, with --port-file, writes the port there once it
// listens. With --demo-config, first writes a launcher configuration pointed at this backend, set up
// and signed in to the demo account; with --first-run as well, that configuration is neither set up
// nor signed in, so the launcher starts with its setup wizard. With --tls it also listens with TLS under a CA made at
// start, serves the demo store's pictures there under "/media/" and its trailers' stills under "/vi/", --ca-file
// writes that CA's PEM file and --art-base-file the https address of those pictures.
// --demo-game and --demo-viewer name the programs published as the executables of Emberfold (and of the
// store's other games with a Linux build) and of Lanterns (shell scripts otherwise). With --keep-publications the demo
// games are published into DIR once and served from there by later runs while their programs and this one are
// unchanged. Emberfold keeps cloud saves. Runs until SIGINT or SIGTERM.
#include "build_paths.hpp"
#include "fake_backend.hpp"
#include "fake_cloud.hpp"
#include "publisher.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::string port_file;
    std::string demo_config;
    std::optional<std::filesystem::path> demo_game;
    std::optional<std::filesystem::path> demo_viewer;
    std::optional<std::filesystem::path> keep_publications;
    bool tls = false;
    bool first_run = false;
    std::string ca_file;
    std::string art_base_file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--port-file" && i + 1 < argc) {
            port_file = argv[++i];
        } else if (arg == "--demo-config" && i + 1 < argc) {
            demo_config = argv[++i];
        } else if (arg == "--tls") {
            tls = true;
        } else if (arg == "--first-run") {
            first_run = true;
        } else if (arg == "--ca-file" && i + 1 < argc) {
            ca_file = argv[++i];
        } else if (arg == "--art-base-file" && i + 1 < argc) {
            art_base_file = argv[++i];
        } else if (arg == "--demo-game" && i + 1 < argc) {
            demo_game = std::filesystem::path(argv[++i]);
        } else if (arg == "--demo-viewer" && i + 1 < argc) {
            demo_viewer = std::filesystem::path(argv[++i]);
        } else if (arg == "--keep-publications" && i + 1 < argc) {
            keep_publications = std::filesystem::path(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: halvenport-fake-backend [--port N] [--port-file PATH] [--demo-config PATH]"
                         " [--first-run] [--demo-game EXE] [--demo-viewer EXE] [--tls] [--ca-file PATH]"
                         " [--art-base-file PATH] [--keep-publications DIR]\n");
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server thread starts, so it inherits the mask

    halvenport::testing::FakeBackend backend(halvenport::testing::FakeBackend::Options{.tls = tls, .port = port});
    const std::string art_base = tls ? backend.tls_base_url() : std::string();
    const auto demo = halvenport::testing::install_demo_world(
        backend, {.social_circle = true, .art_base = art_base, .amiga_answers = true});
    if (tls) {
        halvenport::testing::serve_demo_art(backend, halvenport::test::build::demo_art_dir);
        std::error_code ec;
        if (!art_base_file.empty()) {
            const std::string temporary = art_base_file + ".tmp";
            std::ofstream(temporary) << art_base << "\n";
            std::rename(temporary.c_str(), art_base_file.c_str());
        }
        if (!ca_file.empty()) {
            std::filesystem::copy_file(backend.ca_file(), ca_file, std::filesystem::copy_options::overwrite_existing,
                                       ec);
            if (ec) {
                std::fprintf(stderr, "could not write %s: %s\n", ca_file.c_str(), ec.message().c_str());
                return 1;
            }
        }
    }
    halvenport::test::install_demo_game(backend, demo_game, keep_publications);
    halvenport::test::install_demo_lanterns(backend, demo_viewer, keep_publications);
    halvenport::test::install_demo_store_games(backend, demo_game, keep_publications);
    // Emberfold keeps its saves in the cloud, inside its install directory, for every signed-in account;
    // one save is already there.
    halvenport::testing::FakeCloud cloud(backend, "emberfold", demo.signed_in);
    cloud.set_rules(R"([{"os":"linux","root":"gamedir","path":"saves","pattern":"*.sav"}])");
    cloud.put_file("0/slot1.sav", "Emberfold save: dia 7, base na colina", "2026-12-28T21:30:00Z");
    // Half a minute after the launcher connects, the inbox gets news, so its badges move live.
    auto inbox_news = halvenport::testing::start_demo_inbox_news(backend, demo, std::chrono::seconds(30));
    // A few seconds after it connects, amiga says hello: the chat toast's "RESPONDER" opens her conversation.
    auto greeting = halvenport::testing::start_demo_greeting(backend, demo, std::chrono::seconds(4));
    if (!demo_config.empty()) {
        nlohmann::json config = {
            {"api_url", backend.base_url()},
            {"server_url", backend.base_url() + "/cdn/"},
        };
        if (!first_run) {
            config["setup_completed"] = true;
            config["auth_token"] = demo.token;
            config["auth_user"] = nlohmann::json::parse(demo.user_json);
        }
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
