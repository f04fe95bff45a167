#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

struct evp_md_ctx_st;

namespace halvenport::core::content {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 over OpenSSL's EVP interface (which picks the CPU's SHA extensions).
class Sha256 {
public:
    Sha256();
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(Sha256&& other) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void update(std::span<const std::byte> bytes);
    void update(std::string_view bytes);
    // Returns the digest and starts over.
    Sha256Digest finish();
    // Drops what was fed so far and starts over.
    void reset();

private:
    evp_md_ctx_st* m_ctx = nullptr;
};

Sha256Digest sha256_of(std::string_view bytes);

// Lower-case hex, the only form manifests carry.
std::string to_hex(const Sha256Digest& digest);
// Accepts exactly 64 lower-case hex digits.
std::optional<Sha256Digest> parse_sha256_hex(std::string_view text);

// Called between blocks; returning false stops the hash with std::errc::operation_canceled.
using KeepGoing = std::function<bool(std::uint64_t bytes_done)>;

// Hashes what remains to be read from an open descriptor (which stays open).
std::expected<Sha256Digest, std::error_code> sha256_fd(int fd, const KeepGoing& keep_going = {});

// Hashes a file with large sequential reads; `keep_going` (optional) sees every block.
std::expected<Sha256Digest, std::error_code> sha256_file(const std::filesystem::path& path,
                                                         const KeepGoing& keep_going = {});

}  // namespace halvenport::core::content
