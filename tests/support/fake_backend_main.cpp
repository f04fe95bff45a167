// halvenport-fake-backend: the fake backend as a program, serving the demo world on 127.0.0.1.
//
//   halvenport-fake-backend [--port N] [--port-file PATH]
//
// Prints "listening on http://127.0.0.1:<port>" and, with --port-file, writes the port there once it
// listens. Runs until SIGINT or SIGTERM.
#include "fake_backend.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::string port_file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--port-file" && i + 1 < argc) {
            port_file = argv[++i];
        } else {
            std::fprintf(stderr, "usage: halvenport-fake-backend [--port N] [--port-file PATH]\n");
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the server thread starts, so it inherits the mask

    halvenport::testing::FakeBackend backend(halvenport::testing::FakeBackend::Options{.port = port});
    halvenport::testing::install_demo_world(backend);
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
