/*
 * Turns a directory into a content store as a launcher would download it, and serves such stores
 * from a fake backend. Publishing hashes each file, compresses it if large enough, places it in an
 * object of its own or in a shared pack, cuts big ones into blocks as well, then signs the
 * serialised manifest. The demo installers wrap this: they work out a recipe, pick a temporary or
 * kept directory, write sources if nothing can be reused, publish, add the routes, and finish the
 * directory last. The launcher functions at the end sign and serve a release package in a similar
 * way.
 */
#include "publisher.hpp"

#include "demo_branches.hpp"

#include "core/content/fastcdc.hpp"
#include "core/content/zstd_stream.hpp"

#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace halvenport::test {
namespace {

namespace fs = std::filesystem;

// A view of the text's own memory, so the text has to outlive the span.
std::span<const std::byte> as_bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Stores `bytes` at a content-addressed object path; returns that path.
std::string store_object(const fs::path& store_dir, std::string_view game_id, std::string_view kind,
                         std::string_view bytes) {
    // The hash is taken of the bytes as stored, after any compression. The path looks like
    // "lanterns/files/" followed by the hash in hex.
    std::string object =
        std::string(game_id) + "/" + std::string(kind) + "/" + core::content::to_hex(core::content::sha256_of(bytes));
    // The name follows from the content, so an object already there holds the same bytes. Equal
    // files or blocks are stored once.
    if (!fs::exists(store_dir / object)) write_file_bytes(store_dir / object, bytes);
    return object;
}

}  // namespace

std::string read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Throws for a file that cannot be opened; an empty one gives an empty string.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders and replaces what the file held before.
void write_file_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The bytes depend on nothing but the size, the seed and the flag, so each run produces the same
// file and hence the same hashes. The content is made in blocks of 1 MiB, so a large file does not
// have to fit in memory.
void write_synthetic_file(const fs::path& path, std::uint64_t size, std::uint64_t seed, bool compressible) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    // The added 1 matters for seed 0: the state would be 0, and the shifts and xors below would
    // keep it there and yield nothing but zeros.
    std::uint64_t state = seed * 0x9e3779b97f4a7c15ULL + 1;
    for (std::uint64_t written = 0; written < size;) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            // The xorshift64* generator: the multiplication scrambles the output only, and the
            // state itself goes on unmultiplied.
            std::uint64_t word = state * 0x2545f4914f6cdd1dULL;
            // Each word gives eight bytes, lowest first. In the compressible case only the low
            // four bits of a byte count: 0x2b gives 11 and so the letter 'l'.
            for (std::size_t k = 0; k < 8 && i + k < block.size(); ++k) {
                // Compressible data: a small alphabet, so zstd gets about 2:1.
                block[i + k] =
                    compressible ? static_cast<char>('a' + (word >> (8 * k)) % 16) : static_cast<char>(word >> (8 * k));
            }
        }
        // Cuts the last block to what is missing: 1.5 MiB is written as 1 MiB and then 512 KiB.
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written));
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

Publication publish_directory(const fs::path& source_dir, const fs::path& store_dir, const PublishOptions& options,
                              const SigningKey& key) {
    core::content::GameManifest manifest;
    manifest.game_id = options.game_id;
    manifest.name = options.name;
    manifest.version = options.version;
    manifest.exec_linux = options.exec_linux;
    manifest.min_launcher_version = options.min_launcher_version;
    manifest.chunking = {std::string(core::content::kFastCdcScheme), options.chunking.min_size,
                         options.chunking.avg_size, options.chunking.max_size};

    std::vector<fs::path> sources;
    // Only regular files are recorded, so an empty folder leaves no trace in the manifest.
    for (const auto& entry : fs::recursive_directory_iterator(source_dir)) {
        if (entry.is_regular_file()) sources.push_back(entry.path());
    }
    // Directory iteration has no fixed order. Sorting makes the same tree give the same manifest
    // and the same packs.
    std::ranges::sort(sources);
    // The pack being filled, and the files in it.
    std::string pack;
    // Positions in manifest.files and not pointers, since that vector grows and may move its
    // elements.
    std::vector<std::size_t> pack_members;
    // A pack is named by the hash of its complete content, so its members learn their object path
    // only now. With no members it does nothing, which makes the final call harmless when the last
    // pack has just been closed.
    auto close_pack = [&] {
        if (pack_members.empty()) return;
        const std::string object = store_object(store_dir, options.game_id, "packs", pack);
        for (auto index : pack_members) manifest.files[index].object = object;
        manifest.packs.push_back({object, pack.size()});
        pack.clear();
        pack_members.clear();
    };
    for (const auto& source : sources) {
        std::string bytes = read_file_bytes(source);
        core::content::ManifestFile file;
        file.path = fs::relative(source, source_dir).generic_string();
        file.size = bytes.size();
        // The hash of the original bytes, unlike the one in the object path, which covers the
        // stored form.
        file.sha256 = core::content::to_hex(core::content::sha256_of(bytes));
        std::string body;
        // The limit itself is included: with the demo's 4096, a file of 4095 bytes is stored as it
        // is and one of 4096 is compressed.
        if (file.size >= options.zstd_from) {
            // Separate frames are used only for files larger than one frame; a frame size of 0
            // turns them off. The manifest records the frame size only in that case.
            const bool framed = options.frame_size != 0 && file.size > options.frame_size;
            body = framed
                       ? core::content::zstd_compress_frames(as_bytes_of(bytes), options.zstd_level, options.frame_size)
                       : core::content::zstd_compress(as_bytes_of(bytes), options.zstd_level);
            if (framed) file.frame_size = options.frame_size;
            file.compression = "zstd";
        } else {
            body = bytes;
        }
        // The stored length. For a packed file it is also how far its part reaches from
        // pack_offset.
        file.object_size = body.size();
        // The original size decides, not the compressed one. Empty files are kept out of packs and
        // get an object of their own.
        if (file.size > 0 && file.size < options.pack_below) {
            // Its object goes into the pack as it is: frames of its own, decodable alone.
            file.pack_offset = pack.size();
            pack += body;
            // The position this file will take when it is appended below; nothing may be added to
            // manifest.files in between.
            pack_members.push_back(manifest.files.size());
        } else {
            file.object = store_object(store_dir, options.game_id, "files", body);
        }
        // Blocks come on top of the whole object, not in its place. With the demo's limit of 1
        // MiB, the 3 MiB world.pak is cut and the 512 KiB music.ogg is not.
        if (file.size >= options.chunks_from) {
            core::content::chunk_bytes(as_bytes_of(bytes), options.chunking, [&](const core::content::ChunkInfo& info) {
                // Cut from the original bytes and compressed one by one, so each block can be
                // decoded alone. The manifest keeps the hash of the plain piece, while the object
                // path carries that of the compressed one.
                std::string_view piece = std::string_view(bytes).substr(info.offset, info.size);
                std::string block = core::content::zstd_compress(as_bytes_of(piece), options.zstd_level);
                file.chunks.push_back({info.offset, info.size, core::content::to_hex(info.sha256),
                                       store_object(store_dir, options.game_id, "blocks", block), block.size()});
                return true;
            });
        }
        manifest.files.push_back(std::move(file));
        // Has to follow the push_back, because close_pack() writes to the new file's entry. The
        // limit is checked after adding, so a pack may exceed it: at a limit of 1000, a pack of
        // 990 that takes 50 more closes at 1040.
        if (pack.size() >= options.pack_size) close_pack();
    }
    // Stores the last, partly filled pack, without which its files would have no object path.
    close_pack();

    Publication publication;
    // Serialised once: the signature is made over exactly the bytes that are written to the store.
    // It also has to come before the manifest is moved away.
    publication.manifest_bytes = core::content::serialize_manifest(manifest);
    publication.manifest = std::move(manifest);
    publication.signature =
        sign_manifest(key, options.game_id, publication.manifest_bytes, options.sequence, options.branch);
    // Without a given path the version is part of it, as in "emberfold/1.0.0/manifest.json".
    // kept_publication() builds the same paths and has to change along with this.
    publication.manifest_object =
        options.manifest_object.value_or(options.game_id + "/" + options.version + "/manifest.json");
    publication.signature_object = publication.manifest_object + ".sig";
    write_file_bytes(store_dir / publication.manifest_object, publication.manifest_bytes);
    write_file_bytes(store_dir / publication.signature_object, publication.signature);
    return publication;
}

// The key is the prefix followed by the path relative to the store, with forward slashes. Files
// are read during the call, so anything written to the store later needs another call.
void serve_store(testing::FakeBackend& backend, const fs::path& store_dir, std::string_view prefix) {
    for (const auto& entry : fs::recursive_directory_iterator(store_dir)) {
        if (entry.is_regular_file())
            backend.put_object(std::string(prefix) + fs::relative(entry.path(), store_dir).generic_string(),
                               read_file_bytes(entry.path()));
    }
}

namespace {

// What the routes need of a publication kept from an earlier run: where its manifest and signature lie.
Publication kept_publication(const PublishOptions& options) {
    // Only the two object paths are filled in; the manifest, its bytes and the signature stay
    // empty.
    Publication kept;
    kept.manifest_object = options.manifest_object.value_or(options.game_id + "/" + options.version + "/manifest.json");
    kept.signature_object = kept.manifest_object + ".sig";
    return kept;
}

// What a kept publication was made from: the programs it packs and the program that packed it (a
// rebuilt backend may publish differently), each by path, size and modification time.
std::string publication_recipe(const std::optional<fs::path>& program) {
    // The whole text is compared, so changing this line makes every kept directory count as
    // outdated.
    std::string recipe = "demo publication 1\n";
    std::error_code ec;
    // On Linux this link leads to the running program itself.
    std::vector<fs::path> inputs{fs::read_symlink("/proc/self/exe", ec)};
    if (program) inputs.push_back(fs::absolute(*program));
    for (const fs::path& input : inputs) {
        const auto size = fs::file_size(input, ec);
        const auto time = fs::last_write_time(input, ec).time_since_epoch().count();
        recipe += input.string() + " " + std::to_string(ec ? 0 : size) + " " + std::to_string(time) + "\n";
    }
    return recipe;
}

// Where a demo game is published: a fresh temporary directory, or `keep`/`game_id`, which is reused when it
// holds a publication of the same recipe (then true). A directory that is not reused starts empty.
std::pair<fs::path, bool> demo_root(const std::optional<fs::path>& keep, const std::string& game_id,
                                    const std::string& recipe) {
    if (!keep) {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/halvenport-demo-game-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        return {fs::path(pattern), false};
    }
    const fs::path root = *keep / game_id;
    std::error_code ec;
    // Without a recipe file, or with a different one, the directory is emptied below. That also
    // clears what an interrupted run left behind.
    if (fs::exists(root / "recipe", ec) && read_file_bytes(root / "recipe") == recipe) return {root, true};
    fs::remove_all(root, ec);
    fs::create_directories(root);
    return {root, false};
}

// Marks a kept publication complete (written last, so a run killed while publishing publishes again),
// or removes a temporary one.
void finish_demo_root(const std::optional<fs::path>& keep, const fs::path& root, bool reused,
                      const std::string& recipe) {
    if (!keep) {
        // The backend was handed the contents of the files by serve_store(), so the directory is
        // no longer needed.
        fs::remove_all(root);
    } else if (!reused) {
        write_file_bytes(root / "recipe", recipe);
    }
}

// Publishes the demo game whose files lie in `root`/src, signed with the development key, into the backend's
// object storage (or, with `reuse`, serves what an earlier run published into `root`/store), and answers the
// content routes a signed-in launcher asks for game `app_id`: they hand out the storage addresses of the
// manifest and of the objects asked for, with a stand-in signature, to any session.
Publication publish_demo_game(testing::FakeBackend& backend, const fs::path& root, const PublishOptions& options,
                              int app_id, bool reuse) {
    // Either way the result names the manifest and signature objects, which is all the routes
    // below use. After a reuse its other fields are empty.
    const Publication published =
        reuse ? kept_publication(options) : publish_directory(root / "src", root / "store", options);
    serve_store(backend, root / "store", "/cdn/");

    const std::string base = backend.base_url() + "/cdn/";
    const std::string routes = "/api/content/" + std::to_string(app_id) + "/linux/";
    const auto has_session = [](const testing::RecordedRequest& request) {
        const auto authorization = request.header("authorization");
        // "Bearer " has seven characters, so more than seven means there is at least one character
        // of a token. Which token it is does not matter.
        return authorization && authorization->starts_with("Bearer ") && authorization->size() > 7;
    };
    const std::string refused = R"({"error":"Sessão expirada. Faça login novamente."})";
    // The handlers run after this function has returned, so they capture copies of the addresses,
    // the session check and the refusal.
    backend.route("GET", routes + "manifest", [=](const testing::RecordedRequest& request) {
        if (!has_session(request)) return testing::json_reply(401, refused);
        return testing::json_reply(200,
                                   nlohmann::json{{"manifest_url", base + published.manifest_object + "?sig=demo"},
                                                  {"signature_url", base + published.signature_object + "?sig=demo"}}
                                       .dump());
    });
    backend.route("POST", routes + "urls", [=](const testing::RecordedRequest& request) {
        if (!has_session(request)) return testing::json_reply(401, refused);
        // With exceptions turned off, broken JSON gives a discarded value. That is not an object,
        // so it gets the 400 below.
        const auto asked = nlohmann::json::parse(request.body, nullptr, false);
        if (!asked.is_object() || !asked.contains("paths") || !asked["paths"].is_array())
            return testing::json_reply(400, R"({"error":"paths"})");
        nlohmann::json urls = nlohmann::json::object();
        // Entries that are not strings are left out of the answer and do not fail the request.
        for (const auto& path : asked["paths"])
            if (path.is_string()) urls[path.get<std::string>()] = base + path.get<std::string>() + "?sig=demo";
        return testing::json_reply(200, nlohmann::json{{"urls", urls}, {"expires_in", 3600}}.dump());
    });
    return published;
}

// The executable of a demo game: the given program, else a shell script that says it ran and waits a little.
std::string demo_executable(const std::optional<fs::path>& program, std::string_view name) {
    if (program) return read_file_bytes(*program);
    // The script prints its arguments too, which shows what the launcher passed to the game.
    return "#!/bin/sh\necho \"" + std::string(name) + " (demo) running with $*\"\nsleep 5\n";
}

PublishOptions demo_publish_options(std::string game_id, std::string name) {
    PublishOptions options;
    // Both names are built before game_id is moved into the options further down.
    options.exec_linux = game_id + ".x86_64";
    options.manifest_object = game_id + "/manifest-linux.json";
    options.game_id = std::move(game_id);
    options.name = std::move(name);
    options.version = "1.0.0";
    // Minimum, average and maximum block size: 16, 64 and 256 KiB.
    options.chunking = {16u << 10, 64u << 10, 256u << 10};
    options.chunks_from = 1u << 20;
    options.zstd_from = 4096;
    return options;
}

}  // namespace

// The order matters: the recipe decides whether the directory is reused, the sources must exist
// before publishing, and the directory is finished only after everything else has been read from
// it.
void install_demo_game(testing::FakeBackend& backend, const std::optional<fs::path>& game,
                       const std::optional<fs::path>& keep) {
    const std::string recipe = publication_recipe(game);
    const auto [root, reused] = demo_root(keep, "emberfold", recipe);
    if (!reused) {
        write_file_bytes(root / "src" / "emberfold.x86_64", demo_executable(game, "Emberfold"));
        write_file_bytes(root / "src" / "README.txt", "Emberfold demo build.\n");
        // One compressible file above the 1 MiB block limit and one of random bytes below it, so
        // the demo has both a file cut into blocks and one that hardly shrinks.
        write_synthetic_file(root / "src" / "data" / "world.pak", 3u << 20, 1, true);
        write_synthetic_file(root / "src" / "data" / "music.ogg", 512u << 10, 2, false);
    }
    const Publication published =
        publish_demo_game(backend, root, demo_publish_options("emberfold", "Emberfold"), 1002, reused);
    // After the public route, which the branches' route then answers for.
    install_demo_branch_builds(backend, root / "src", published, root / "branches", reused);
    // Comes after the branch builds as well, so a stored recipe vouches for them too.
    finish_demo_root(keep, root, reused, recipe);
}

void install_demo_lanterns(testing::FakeBackend& backend, const std::optional<fs::path>& viewer,
                           const std::optional<fs::path>& keep) {
    const std::string recipe = publication_recipe(viewer);
    const auto [root, reused] = demo_root(keep, "lanterns", recipe);
    if (!reused) {
        write_file_bytes(root / "src" / "lanterns.x86_64", demo_executable(viewer, "Lanterns"));
        // Both files are published whole unless the executable reaches the 1 MiB limit for blocks;
        // the text is short enough to stay uncompressed.
        write_file_bytes(root / "src" / "README.txt", "Lanterns demo build.\n");
    }
    publish_demo_game(backend, root, demo_publish_options("lanterns", "Lanterns"), 1003, reused);
    finish_demo_root(keep, root, reused, recipe);
}

void install_demo_store_games(testing::FakeBackend& backend, const std::optional<fs::path>& game,
                              const std::optional<fs::path>& keep) {
    // One recipe serves all the games, since they share the same program. Each still has its own
    // directory and its own recipe file.
    const std::string recipe = publication_recipe(game);
    for (const testing::DemoCatalogGame& entry : testing::demo_store_catalog_games()) {
        // Games without a Linux build get no content routes.
        if (!entry.linux_build) continue;
        const auto [root, reused] = demo_root(keep, entry.id, recipe);
        if (!reused) {
            write_file_bytes(root / "src" / (entry.id + ".x86_64"), demo_executable(game, entry.name));
            write_file_bytes(root / "src" / "README.txt", entry.name + " demo build.\n");
        }
        publish_demo_game(backend, root, demo_publish_options(entry.id, entry.name), static_cast<int>(entry.app_id),
                          reused);
        finish_demo_root(keep, root, reused, recipe);
    }
}

LauncherRelease sign_launcher_release(std::string_view version, std::string_view package, std::string package_url,
                                      const SigningKey& key) {
    // Leading v's are dropped for the signed form: "v1.4.0" becomes "1.4.0".
    std::string bare(version);
    while (!bare.empty() && bare.front() == 'v') bare.erase(0, 1);
    const core::content::Sha256Digest digest = core::content::sha256_of(package);
    // The signature covers the platform, the bare version and the package's digest. The order of
    // the parts belongs to the statement, so a checker has to list them the same way.
    const std::vector<std::string> parts{"linux_x86_64", bare};
    LauncherRelease release;
    release.update = {.version = bare,
                      .url = std::move(package_url),
                      .platform = "linux_x86_64",
                      .sha256 = core::content::to_hex(digest),
                      .signature = sign_statement(key, core::content::kLauncherUpdateContext, parts, digest),
                      .size = package.size()};
    // Carries the version as it was given, a leading v included, although the signature was made
    // over the bare one; a reader has to strip the v before checking. The address is taken from
    // the release because the parameter has been moved from.
    release.version_file = nlohmann::json{{"version", std::string(version)},
                                          {"linux_x86_64",
                                           {{"url", release.update.url},
                                            {"size", release.update.size},
                                            {"sha256", release.update.sha256},
                                            {"signature", release.update.signature}}}}
                               .dump();
    return release;
}

LauncherRelease publish_launcher_release(testing::FakeBackend& backend, std::string_view version,
                                         std::string_view package, const SigningKey& key) {
    // Uses the version as given, so "v1.4.0" is served at "/launcher/halvenport-v1.4.0".
    const std::string path = "/launcher/halvenport-" + std::string(version);
    LauncherRelease release = sign_launcher_release(version, package, backend.tls_base_url() + path, key);
    backend.put_object(path, std::string(package));
    // A fixed path: publishing another version to the same backend puts its version file under the
    // same name, while the packages have a path each.
    backend.put_object("/launcher/version.json", release.version_file);
    return release;
}

}  // namespace halvenport::test
