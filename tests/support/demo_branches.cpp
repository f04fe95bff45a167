/*
 * Publishes two extra builds of the demo game and puts a manifest route in front of them that
 * chooses a build by the request's query. Each build is made from a copy of the public sources, or
 * taken from an earlier run's store, and is served under "/cdn/". What the route needs later is
 * copied into its handler: the object names of the three builds and the base address. The backend
 * must therefore already have its final base address when the builds are installed.
 */
#include "demo_branches.hpp"

#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <map>
#include <stdexcept>

namespace halvenport::test {

namespace {

namespace fs = std::filesystem;

// -1 marks a character that is not a hex digit; form_decode tests for it before doing any
// arithmetic.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a query's form encoding, where a plus sign is a space. A broken escape is kept as text:
// "100%" and "%zz" come out unchanged, while "%2B" gives a real plus sign.
std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its value. A key without "=" gets
// an empty value, and of repeated keys the last wins: "branch=beta&branch=default" gives default.
std::map<std::string, std::string> query_values(std::string_view query) {
    std::map<std::string, std::string> values;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        values[form_decode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return values;
}

// One beta build: the public sources with its own readme and one file of its own.
Publication publish_branch(testing::FakeBackend& backend, const fs::path& root, const fs::path& public_sources,
                           const std::string& branch, const std::string& version, bool reuse) {
    PublishOptions options;
    options.version = version;
    options.chunking = {16u << 10, 64u << 10, 256u << 10};
    options.chunks_from = 1u << 20;
    options.zstd_from = 4096;
    options.branch = branch;
    Publication published;
    // Nothing is published here, so the two object names are rebuilt by hand, as <game
    // id>/<version>/manifest.json and the same with ".sig". They must match the layout of the
    // store kept under `root`; the other fields keep their defaults.
    if (reuse) {
        published.manifest_object = options.game_id + "/" + options.version + "/manifest.json";
        published.signature_object = published.manifest_object + ".sig";
    } else {
        const fs::path sources = root / branch / "src";
        fs::create_directories(sources);
        fs::copy(public_sources, sources, fs::copy_options::recursive);
        write_file_bytes(sources / "README.txt", "Emberfold " + branch + " build " + version + ".\n");
        write_synthetic_file(sources / "data" / (branch + ".pak"), 256u << 10, branch.size(), true);
        published = publish_directory(sources, root / branch / "store", options);
    }
    serve_store(backend, root / branch / "store", "/cdn/");
    return published;
}

}  // namespace

void install_demo_branch_builds(testing::FakeBackend& backend, const fs::path& public_sources,
                                const Publication& public_build, const std::optional<fs::path>& kept_root, bool reuse) {
    fs::path root;
    if (kept_root) {
        root = *kept_root;
    } else {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array, and `root` is read from it afterwards. The new directory is empty, hence no
        // reuse.
        char pattern[] = "/tmp/halvenport-demo-branches-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        root = pattern;
        reuse = false;
    }
    const Publication beta = publish_branch(backend, root, public_sources, "beta", "1.1.0", reuse);
    const Publication playtest = publish_branch(backend, root, public_sources, "playtest", "1.2.0", reuse);
    // Runs after both builds have been handed to serve_store. A root given by the caller stays, so
    // a later call can reuse it.
    if (!kept_root) fs::remove_all(root);

    const std::string base = backend.base_url() + "/cdn/";
    const auto locations = [base](const Publication& build) {
        return testing::json_reply(200, nlohmann::json{{"manifest_url", base + build.manifest_object + "?sig=demo"},
                                                       {"signature_url", base + build.signature_object + "?sig=demo"}}
                                            .dump());
    };
    // Registered after the public route, so this one answers every branch.
    backend.route("GET", "/api/content/1002/linux/manifest", [=](const testing::RecordedRequest& request) {
        const auto authorization = request.header("authorization");
        // "Bearer " is 7 characters long, so a longer header carries some token; its value is not
        // compared with anything.
        if (!authorization || !authorization->starts_with("Bearer ") || authorization->size() <= 7)
            return testing::json_reply(401, R"({"error":"Sessão expirada. Faça login novamente."})");
        const auto query = query_values(request.query);
        const auto branch = query.find("branch");
        // A missing branch counts as the default one. An unknown branch and a playtest request
        // with a missing or wrong code fall through to the same 403.
        if (branch == query.end() || branch->second == "default") return locations(public_build);
        if (branch->second == "beta") return locations(beta);
        const auto password = query.find("password");
        if (branch->second == "playtest" && password != query.end() && password->second == kDemoPlaytestCode)
            return locations(playtest);
        return testing::json_reply(403, R"({"error":"Acesso negado"})");
    });
}

}  // namespace halvenport::test
