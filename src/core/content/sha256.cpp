/*
 * Computes SHA-256 digests of memory and of files, and converts digests to and from hex. Both
 * update overloads feed one EVP context, which finish reads out and rearms. sha256_file opens the
 * path and leaves the reading to sha256_fd, which hashes block by block and returns system errors
 * as values.
 */
#include "core/content/sha256.hpp"

#include "core/content/io_buffer.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>
#include <vector>

namespace halvenport::core::content {

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new()) {
    if (m_ctx == nullptr || EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// The source keeps a null context, which EVP_MD_CTX_free ignores, so the context is not freed
// twice.
Sha256::Sha256(Sha256&& other) noexcept : m_ctx(std::exchange(other.m_ctx, nullptr)) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
    if (this != &other) {
        EVP_MD_CTX_free(m_ctx);
        m_ctx = std::exchange(other.m_ctx, nullptr);
    }
    return *this;
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(m_ctx);
}

void Sha256::update(std::span<const std::byte> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(m_ctx, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) {
    update(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_ctx, digest.data(), &length);
    // A finalized context takes no more data until it is initialised again.
    EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr);
    return digest;
}

void Sha256::reset() {
    EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr);
}

Sha256Digest sha256_of(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (auto byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

std::optional<Sha256Digest> parse_sha256_hex(std::string_view text) {
    // Also bounds the loop below: at i = 31 the last index read is 2 * 31 + 1 = 63.
    if (text.size() != 64) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        int high = nibble(text[2 * i]);
        int low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // High digit first, as to_hex writes it: "a7" gives 10 << 4 | 7 = 167.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

std::expected<Sha256Digest, std::error_code> sha256_fd(int fd, const KeepGoing& keep_going) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto buffer = thread_io_buffer();
    Sha256 hash;
    std::uint64_t done = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal that arrived before any byte was read is no failure, so the read is
            // repeated.
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        if (n == 0) break;
        hash.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
        done += static_cast<std::uint64_t>(n);
        // Asked once the block is hashed, so the count includes it. Empty input never asks, and a
        // refusal after the last block still cancels, because the end shows at the next read.
        if (keep_going && !keep_going(done))
            return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    }
    return hash.finish();
}

std::expected<Sha256Digest, std::error_code> sha256_file(const std::filesystem::path& path,
                                                         const KeepGoing& keep_going) {
    // O_NOFOLLOW fails the open when the last path component is a symbolic link; links in parent
    // folders are still followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    auto digest = sha256_fd(fd, keep_going);
    ::close(fd);
    return digest;
}

}  // namespace halvenport::core::content
