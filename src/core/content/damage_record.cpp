/*
 * Keeps the list of a game's damaged files as a small JSON record in the game's folder. Reading
 * has three outcomes: no record, a list of files, or a record whose content is unknown, and
 * anything doubtful ends in the last. Writing an empty list removes the record, which is why an
 * empty list found on reading counts as unknown.
 */
#include "core/content/damage_record.hpp"

#include "base/atomic_file.hpp"
#include "base/unique_fd.hpp"
#include "core/content/safe_paths.hpp"
#include "json/json.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

struct DamageFile {
    std::vector<std::string> files;

    static constexpr auto json_fields() {
        using R = DamageFile;
        return json::record<R>("DamageRecord", json::required("files", &R::files));
    }
};

// Call it straight after the failed call, before anything else can change errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

std::optional<RecordedDamage> read_damage_record(const fs::path& game_dir) {
    const RecordedDamage unknown{{}, true};
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO bears the record's name; the
    // S_ISREG test below then turns it away.
    auto opened = open_below(game_dir, kDamageRecordName, O_RDONLY | O_NONBLOCK);
    if (!opened) {
        // Only a record that is not there says nothing; one that cannot be opened may hold damage.
        if (opened.error() == std::errc::no_such_file_or_directory) return std::nullopt;
        return unknown;
    }
    const base::UniqueFd fd(*opened);
    struct stat st {};
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxDamageRecordBytes)
        return unknown;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A 0 here means the file became shorter after fstat(), so the text would be incomplete.
        if (n <= 0) return unknown;
        done += static_cast<std::size_t>(n);
    }
    auto record = json::read_json_record<DamageFile>(bytes);
    // Never written empty: an empty list is as unknown as a spoilt one.
    if (!record || record->files.empty()) return unknown;
    return RecordedDamage{std::move(record->files), false};
}

std::expected<void, std::error_code> write_damage_record(const fs::path& game_dir,
                                                         const std::vector<std::string>& files) {
    const fs::path target = game_dir / kDamageRecordName;
    if (files.empty()) {
        // A record already gone is success, so clearing twice does no harm.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_error());
        return {};
    }
    // The game's own folder, never a link in its place.
    const base::UniqueFd dir(::open(game_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        // A link in the folder's place is reported like any other thing that is not a directory.
        if (errno == ELOOP) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
        return std::unexpected(last_error());
    }
    const std::string name(kDamageRecordName);
    return base::write_file_atomically_at(dir.get(), name.c_str(), (name + ".tmp").c_str(),
                                          json::write_json_pretty(DamageFile{files}), 0644);
}

}  // namespace halvenport::core::content
