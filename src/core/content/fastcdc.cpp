/*
 * Cuts data into chunks at places chosen by its content, so that an insertion in a file moves
 * nearby cuts and leaves most later chunks as they were. FastCdc::cut() finds the end of one
 * chunk; chunk_bytes() and chunk_fd() call it repeatedly, hash each chunk and hand it to the
 * visitor. The gear tables are built at compile time and shared by the fast and the reference
 * form, which must agree on every cut.
 */
#include "core/content/fastcdc.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace halvenport::core::content {
namespace {

// splitmix64 from a fixed seed ("Halvenpo"): a documented, reproducible stream of 64-bit values.
constexpr std::array<std::uint64_t, 256> make_gear_table() {
    std::array<std::uint64_t, 256> table{};
    std::uint64_t state = 0x48616c76656e706fULL;
    for (auto& entry : table) {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        entry = z ^ (z >> 31);
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kGear = make_gear_table();

// Each gear value moved up one bit in advance, which saves cut() a shift for the first byte of
// each pair.
constexpr std::array<std::uint64_t, 256> make_shifted(const std::array<std::uint64_t, 256>& gear) {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = gear[i] << 1;
    return table;
}

constexpr std::array<std::uint64_t, 256> kGearShifted = make_shifted(kGear);

// `ones` bits spread evenly over bits 62..14 of the hash: high bits depend on a long window of
// input, and bit 63 stays clear so that the shifted mask of the two-byte step loses nothing.
constexpr std::uint64_t spread_mask(unsigned ones) {
    std::uint64_t mask = 0;
    // Multiplying before dividing keeps the spacing even: 8 ones give bits 62, 56, 50 and so on
    // down to 20. The bits stay distinct while `ones` is at most 48; the largest average allowed,
    // 16 MiB, needs 25.
    for (unsigned i = 0; i < ones; ++i) mask |= std::uint64_t{1} << (62 - i * 48 / ones);
    return mask;
}

}  // namespace

const std::array<std::uint64_t, 256>& fastcdc_gear_table() {
    return kGear;
}

// The average must be a power of two because its trailing zero count is used as its logarithm. The
// strict order min, avg, max leaves room for both of the zones that cut() searches.
std::string chunking_params_problem(const ChunkingParams& p) {
    if (p.avg_size < kMinAvgChunkSize || p.avg_size > kMaxAvgChunkSize || !std::has_single_bit(p.avg_size))
        return "avg_size must be a power of two between 256 B and 16 MiB";
    if (p.min_size < kMinChunkSizeFloor || p.min_size >= p.avg_size) return "min_size must be in [64, avg_size)";
    if (p.max_size <= p.avg_size || p.max_size > kMaxChunkSizeCeiling) return "max_size must be in (avg_size, 64 MiB]";
    return {};
}

FastCdc::FastCdc(const ChunkingParams& params) : m_params(params) {
    // For an average of 1 MiB, `bits` is 20. The strict mask then has 21 ones and matches about
    // once in 2^21 positions, the loose one has 19 and matches about once in 2^19, which draws
    // chunk sizes towards the average.
    unsigned bits = static_cast<unsigned>(std::countr_zero(params.avg_size));
    m_mask_s = spread_mask(bits + 1);
    m_mask_l = spread_mask(bits - 1);
    m_mask_s_ls = m_mask_s << 1;
    m_mask_l_ls = m_mask_l << 1;
}

// With the default sizes, the first 256 KiB are skipped unhashed, the strict mask applies up to 1
// MiB and the loose one up to 4 MiB, where the cut is forced. Input no longer than min_size comes
// back whole.
std::size_t FastCdc::cut(std::span<const std::byte> data) const {
    std::size_t n = data.size();
    if (n <= m_params.min_size) return n;
    if (n > m_params.max_size) n = m_params.max_size;
    std::size_t normal = std::min<std::size_t>(m_params.avg_size, n);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());

    std::uint64_t hash = 0;
    std::size_t i = m_params.min_size;
    for (; i + 2 <= normal; i += 2) {
        // Two one-byte steps in one: (h << 2) + (g << 1) equals ((h << 1) + g) << 1. The first
        // byte's test therefore sits one bit higher and needs the shifted mask; adding the second
        // gear value gives the ordinary hash again.
        hash = (hash << 2) + kGearShifted[bytes[i]];
        if (!(hash & m_mask_s_ls)) return i + 1;
        hash += kGear[bytes[i + 1]];
        if (!(hash & m_mask_s)) return i + 2;
    }
    // An odd byte left before the average still belongs to the strict mask. With min 65 and avg
    // 256, pairs cover bytes 65 to 254 and byte 255 is tested here.
    if (i < normal) {
        hash = (hash << 1) + kGear[bytes[i]];
        if (!(hash & m_mask_s)) return i + 1;
        ++i;
    }
    for (; i + 2 <= n; i += 2) {
        hash = (hash << 2) + kGearShifted[bytes[i]];
        if (!(hash & m_mask_l_ls)) return i + 1;
        hash += kGear[bytes[i + 1]];
        if (!(hash & m_mask_l)) return i + 2;
    }
    if (i < n) {
        hash = (hash << 1) + kGear[bytes[i]];
        if (!(hash & m_mask_l)) return i + 1;
    }
    return n;
}

std::size_t fastcdc_cut_reference(std::span<const std::byte> data, const ChunkingParams& params) {
    std::size_t n = data.size();
    if (n <= params.min_size) return n;
    n = std::min<std::size_t>(n, params.max_size);
    unsigned bits = static_cast<unsigned>(std::countr_zero(params.avg_size));
    std::uint64_t hash = 0;
    for (std::size_t i = params.min_size; i < n; ++i) {
        hash = (hash << 1) + kGear[static_cast<std::uint8_t>(data[i])];
        std::uint64_t mask = i < params.avg_size ? spread_mask(bits + 1) : spread_mask(bits - 1);
        if (!(hash & mask)) return i + 1;
    }
    return n;
}

// One hasher serves all chunks, which relies on finish() leaving it ready for the next. The loop
// advances because cut() does not return 0 for non-empty data.
void chunk_bytes(std::span<const std::byte> data, const ChunkingParams& params, const ChunkVisitor& visit) {
    FastCdc cdc(params);
    Sha256 hash;
    std::uint64_t offset = 0;
    while (offset < data.size()) {
        std::size_t size = cdc.cut(data.subspan(offset));
        hash.update(data.subspan(offset, size));
        if (!visit(ChunkInfo{offset, static_cast<std::uint32_t>(size), hash.finish()})) return;
        offset += size;
    }
}

std::expected<void, std::error_code> chunk_file(const std::filesystem::path& path, const ChunkingParams& params,
                                                const ChunkVisitor& visit) {
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    auto result = chunk_fd(fd, params, visit);
    ::close(fd);
    return result;
}

std::expected<void, std::error_code> chunk_fd(int fd, const ChunkingParams& params, const ChunkVisitor& visit) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FastCdc cdc(params);
    Sha256 hash;
    std::vector<std::byte> buffer(std::max<std::size_t>(2 * std::size_t{params.max_size}, 4u << 20));
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t offset = 0;
    bool eof = false;
    std::error_code error;
    for (;;) {
        // cut() must see max_size bytes or all that is left, or the cuts would depend on how much
        // each read returned. The unread tail moves to the front, then the buffer is filled up to
        // its end or the file's.
        if (!eof && end - begin < params.max_size) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            while (!eof && end < buffer.size()) {
                ssize_t n = ::read(fd, buffer.data() + end, buffer.size() - end);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    error = std::error_code(errno, std::generic_category());
                    break;
                }
                if (n == 0) eof = true;
                end += static_cast<std::size_t>(n);
            }
            if (error) break;
        }
        if (begin == end) break;
        auto rest = std::span(buffer.data() + begin, end - begin);
        std::size_t size = cdc.cut(rest);
        hash.update(rest.first(size));
        // A visitor that returns false ends the walk without an error, so the caller gets success
        // and must remember for itself that it stopped early.
        if (!visit(ChunkInfo{offset, static_cast<std::uint32_t>(size), hash.finish()})) break;
        begin += size;
        offset += size;
    }
    if (error) return std::unexpected(error);
    return {};
}

}  // namespace halvenport::core::content
