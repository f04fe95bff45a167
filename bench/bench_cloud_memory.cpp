// Peak resident memory of the cloud-save upload after a session and of the download before one, for one
// save of 1 GiB, against the rest level of this process with its runtime and cloud client up.
//
// The cloud routes are the fake backend's, in a child process; the storage behind the signed URLs is a
// small server of its own in the same child, which takes a PUT's bytes and drops them and serves a GET
// from the same generated stream the save was written from, so neither side holds the save whole and the
// disk holds one copy at a time. What is measured is this process alone: the launcher's sync steps.
//
//   bench_cloud_memory [--mib N]   (the save's size, 1024 by default)

#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "content_fixture.hpp"
#include "core/content/cloud_sync.hpp"
#include "core/content/sha256.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hb = halvenport::bench;
namespace cloud = halvenport::core::content::cloud_sync;
namespace fs = std::filesystem;
using halvenport::core::content::Sha256;
using halvenport::core::content::to_hex;

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::string_view kRules = R"([{"os":"linux","root":"home","path":"saves","pattern":"*.sav"}])";

// Block `index` of the save's bytes: a cheap generator, so nothing compresses or repeats.
void fill_block(std::uint64_t index, std::vector<char>& block) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull * (index + 1);
    for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(block.data() + at, &state, 8);
    }
}

std::uint64_t blocks_of(std::uint64_t size) {
    return size / kBlock;
}

bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One connection of the storage: PUTs are read to their end and dropped, GETs get the generated stream.
void serve_storage_connection(int fd, std::uint64_t size) {
    std::string pending;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        std::size_t head_end = std::string::npos;
        while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) return ::close(fd), void();
            pending.append(buffer.data(), static_cast<std::size_t>(n));
        }
        const std::string head = pending.substr(0, head_end);
        pending.erase(0, head_end + 4);
        std::uint64_t length = 0;
        for (std::size_t at = 0; (at = head.find('\n', at)) != std::string::npos; ++at) {
            constexpr std::string_view kLength = "content-length:";
            std::string line = head.substr(at + 1, head.find('\r', at + 1) - at - 1);
            for (auto& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (line.starts_with(kLength)) length = std::stoull(line.substr(kLength.size()));
        }
        if (head.starts_with("PUT ")) {
            std::uint64_t left = length - std::min<std::uint64_t>(length, pending.size());
            pending.erase(0, std::min<std::uint64_t>(length, pending.size()));
            while (left > 0) {
                const ssize_t n = ::recv(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), left), 0);
                if (n <= 0) return ::close(fd), void();
                left -= static_cast<std::uint64_t>(n);
            }
            constexpr std::string_view kStored = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            if (!send_all(fd, kStored.data(), kStored.size())) break;
            continue;
        }
        const std::string reply_head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
            "\r\n\r\n";
        if (!send_all(fd, reply_head.data(), reply_head.size())) break;
        std::vector<char> block(kBlock);
        bool sent = true;
        for (std::uint64_t i = 0; sent && i < blocks_of(size); ++i) {
            fill_block(i, block);
            sent = send_all(fd, block.data(), block.size());
        }
        if (!sent) break;
    }
    ::close(fd);
}

std::uint16_t listen_storage(int& listener) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
        throw std::runtime_error("storage did not listen");
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

nlohmann::json status_with(nlohmann::json files) {
    return {{"rules", nlohmann::json::parse(kRules)},
            {"quota_bytes", std::uint64_t{1} << 40},
            {"used_bytes", 0},
            {"files", std::move(files)}};
}

// The fake backend's cloud routes for two games ("bench-up" holds nothing yet; "bench-down" holds the
// save) and the storage, in a child process that ends with this one.
hb::BackendProcess cloud_server(std::uint64_t size, const std::string& digest) {
    namespace t = halvenport::testing;
    return hb::BackendProcess(t::FakeBackend::Options{}, [size, &digest](t::FakeBackend& backend) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        int listener = -1;
        const std::uint16_t storage_port = listen_storage(listener);
        std::thread([listener, size] {
            for (;;) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                std::thread(serve_storage_connection, fd, size).detach();
            }
        }).detach();
        const std::string url = "http://127.0.0.1:" + std::to_string(storage_port) + "/cloud-store/0/big.sav?sig=x";
        const std::string urls = nlohmann::json{{"urls", {{"0/big.sav", url}}}}.dump();
        backend.route("GET", "/api/cloud/bench-up", t::json_reply(200, status_with(nlohmann::json::array()).dump()));
        backend.route("POST", "/api/cloud/bench-up/upload", t::json_reply(200, urls));
        backend.route("POST", "/api/cloud/bench-up/commit", t::json_reply(200, "{}"));
        const nlohmann::json held{
            {"path", "0/big.sav"}, {"sha256", digest}, {"size", size}, {"updated_at", "2030-01-01T00:00:00Z"}};
        backend.route("GET", "/api/cloud/bench-down",
                      t::json_reply(200, status_with(nlohmann::json::array({held})).dump()));
        backend.route("POST", "/api/cloud/bench-down/download", t::json_reply(200, urls));
    });
}

cloud::SaveRoots roots_at(const fs::path& base) {
    return cloud::SaveRoots{base / "home", base / "config", base / "data", base / "docs", base / "game"};
}

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void report(const char* what, std::uint64_t rest, std::uint64_t peak, double seconds, std::uint64_t size) {
    std::printf("%-22s rest %7.1f MiB  peak %7.1f MiB  (+%.1f MiB, %.3fx the rest level)  %.1f s, %.0f MiB/s\n", what,
                mib(rest), mib(peak), mib(peak > rest ? peak - rest : 0),
                static_cast<double>(peak) / static_cast<double>(rest), seconds, mib(size) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t size_mib = 1024;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--mib") size_mib = std::strtoull(argv[++i], nullptr, 10);
    }
    const std::uint64_t size = size_mib * kBlock;
    const fs::path scratch = hb::scratch_dir("cloud-memory");

    // The save's digest, from the same stream the storage serves; then the server, forked before this
    // process has any thread.
    std::vector<char> block(kBlock);
    Sha256 hash;
    for (std::uint64_t i = 0; i < blocks_of(size); ++i) {
        fill_block(i, block);
        hash.update(std::string_view(block.data(), block.size()));
    }
    const std::string digest = to_hex(hash.finish());
    const hb::BackendProcess server = cloud_server(size, digest);

    const fs::path save = scratch / "a" / "home" / "saves" / "big.sav";
    fs::create_directories(save.parent_path());
    {
        std::ofstream out(save, std::ios::binary);
        for (std::uint64_t i = 0; i < blocks_of(size); ++i) {
            fill_block(i, block);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        if (!out) throw std::runtime_error("the save could not be written");
    }
    block = {};
    block.shrink_to_fit();

    halvenport::base::Runtime runtime;
    const auto http = halvenport::api::make_http_client(halvenport::api::cloud_client_options());
    const auto client = halvenport::api::new_session_api_client(server.base_url(), http,
                                                                halvenport::api::SessionToken(std::string("bench")));
    // One request first, so the client's thread and TLS library are up before the rest level is read.
    (void)halvenport::testing::run_task(runtime, halvenport::api::fetch_cloud_status(client, "bench-up"));

    std::printf("cloud-save memory, one save of %llu MiB (%s)\n", static_cast<unsigned long long>(size_mib),
                hb::machine_load().c_str());
    const cloud::CloudSyncTarget up_target{"bench-user", "bench-up", roots_at(scratch / "a"),
                                           scratch / "a" / "launcher"};
    auto rest = hb::memory_use().rss;
    hb::reset_peak_memory();
    auto started = std::chrono::steady_clock::now();
    auto up = halvenport::testing::run_task(runtime, cloud::upload_cloud_saves(runtime, client, up_target, {}));
    auto peak = hb::memory_use().peak;
    if (!up || !*up || (*up)->uploaded != 1) {
        std::fprintf(stderr, "upload failed: %s\n", up ? "nothing sent" : up.error().detailed().c_str());
        return 1;
    }
    report("upload after a session", rest, peak, hb::seconds_since(started), size);
    // One copy on the disk at a time.
    fs::remove(save);

    const cloud::CloudSyncTarget down_target{"bench-user", "bench-down", roots_at(scratch / "b"),
                                             scratch / "b" / "launcher"};
    rest = hb::memory_use().rss;
    hb::reset_peak_memory();
    started = std::chrono::steady_clock::now();
    auto down = halvenport::testing::run_task(runtime, cloud::download_cloud_saves(runtime, client, down_target, {}));
    peak = hb::memory_use().peak;
    if (!down || !*down || (*down)->downloaded != 1) {
        std::fprintf(stderr, "download failed: %s\n", down ? "nothing fetched" : down.error().detailed().c_str());
        return 1;
    }
    report("download before one", rest, peak, hb::seconds_since(started), size);
    fs::remove_all(scratch);
    return 0;
}
