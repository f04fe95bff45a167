// Mutation fuzzer for the JSON reader.
//
//   fuzz_json_reader [-n ITERATIONS] [-s SEED] [PATH...]
//
// PATHs are seed files or directories of them (default: tests/data/json). Every seed is replayed first;
// then ITERATIONS mutated inputs (default 200000) are read as several record kinds, with and without the
// SDK options. A crash or sanitizer report is the failure; so is a broken invariant: a read that
// succeeds must write and read back to the same value, and an error must point inside the input.
// The input that broke an invariant is written to "fuzz-failure.json".

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "json/value.hpp"

namespace {

using namespace halvenport;

struct Ping {
    std::optional<std::string> note;
    friend bool operator==(const Ping&, const Ping&) = default;
    static constexpr auto json_fields() {
        return json::record<Ping>("Ping", json::optional("note", &Ping::note).omit_when_none());
    }
};

struct Frame {
    std::variant<api::BranchInfo, Ping, api::NotificationItem> value;
    friend bool operator==(const Frame&, const Frame&) = default;
    static constexpr auto json_union() {
        return json::tagged_union("Frame", "type", &Frame::value, json::variant<api::BranchInfo>("branch"),
                                  json::variant<Ping>("ping"), json::variant<api::NotificationItem>("notification"));
    }
};

[[noreturn]] void fail(const std::string& input, const std::string& what) {
    std::ofstream("fuzz-failure.json", std::ios::binary) << input;
    std::cerr << "invariant broken: " << what << " (input saved to fuzz-failure.json)\n";
    std::abort();
}

template <class T>
void check(const std::string& input, json::ReadOptions options) {
    const auto value = json::read_json_record<T>(input, options);
    if (!value) {
        const auto& error = value.error();
        if (error.line == 0 || error.column > input.size() || error.message.empty()) {
            fail(input, "error position outside the input: " + error.to_string());
        }
        return;
    }
    for (const auto& written : {json::write_json(*value), json::write_json_pretty(*value)}) {
        const auto again = json::read_json_record<T>(written, options);
        if (!again) fail(input, "written form does not read: " + again.error().to_string() + "\n" + written);
        // Floats are written in their shortest exact form, so even they must read back equal.
        if (!(*again == *value)) fail(input, "written form reads differently: " + written);
    }
}

void run_all(const std::string& input) {
    for (const json::ReadOptions options : {json::ReadOptions{}, json::ReadOptions{true, true}}) {
        check<nlohmann::ordered_json>(input, options);
        check<std::vector<api::StoreGame>>(input, options);
        check<api::AuthResponse>(input, options);
        check<api::CloudStatus>(input, options);
        check<api::PlayerStats>(input, options);
        check<std::vector<Frame>>(input, options);
    }
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<std::string> kTokens = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          ":",
                                          "\"",
                                          "\\",
                                          "\\u",
                                          "\\ud800",
                                          "\\udc00",
                                          "null",
                                          "true",
                                          "false",
                                          "-0",
                                          "1e999",
                                          "1.5",
                                          "18446744073709551616",
                                          "-9223372036854775809",
                                          "\xff",
                                          "\xc3\xa9",
                                          "\x01",
                                          " ",
                                          "\n",
                                          "\"type\":\"ping\"",
                                          "\"type\":\"branch\"",
                                          "\"name\":\"x\"",
                                          "\"created_at\":\"2024-05-01T10:00:00Z\"",
                                          "\"id\":\"i\"",
                                          "\"title\":\"t\"",
                                          "\"token\":\"t\"",
                                          "\"user\":{}",
                                          "[[[[[[[[",
                                          "]]]]]]]]",
                                          "{\"a\":{\"b\":"};

std::string mutate(const std::string& seed, const std::vector<std::string>& corpus, std::mt19937_64& random) {
    std::string out = seed;
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const std::size_t at = out.empty() ? 0 : random() % (out.size() + 1);
        switch (random() % 6) {
            case 0:
                if (!out.empty() && at < out.size()) out[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                out.insert(at, kTokens[random() % kTokens.size()]);
                break;
            case 2:
                if (at < out.size()) out.erase(at, 1 + random() % 8);
                break;
            case 3:
                if (at < out.size()) out.insert(at, out.substr(at, 1 + random() % 32));
                break;
            case 4: {
                const std::string& other = corpus[random() % corpus.size()];
                const std::size_t from = other.empty() ? 0 : random() % other.size();
                out.insert(at, other.substr(from, random() % 64));
                break;
            }
            default:
                out.resize(at);
                break;
        }
    }
    if (out.size() > 1 << 16) out.resize(1 << 16);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = 200000;
    std::uint64_t seed = 1;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc) {
            iterations = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "-s" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) paths.emplace_back(std::filesystem::path(HP_FUZZ_CORPUS_DIR));

    std::vector<std::string> corpus;
    for (const auto& path : paths) {
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) corpus.push_back(slurp(entry.path()));
            }
        } else {
            corpus.push_back(slurp(path));
        }
    }
    corpus.push_back(R"([{"type":"ping"},{"type":"branch","name":"b","description":null}])");
    corpus.push_back(R"({"token":"t","user":{"id":"1","username":"u","email":"e","owned_game_ids":["a"]}})");
    corpus.push_back(R"({"stats":{"a":1.5,"b":-2},"achievements":["x"]})");
    corpus.push_back(json::write_json(std::vector<api::StoreGame>{api::StoreGame{.id = "g", .title = "T"}}));

    for (const auto& input : corpus) run_all(input);
    std::mt19937_64 random(seed);
    for (long i = 0; i < iterations; ++i) {
        run_all(mutate(corpus[random() % corpus.size()], corpus, random));
        if ((i + 1) % 50000 == 0) std::cout << (i + 1) << " inputs\n" << std::flush;
    }
    std::cout << "fuzz_json_reader: " << corpus.size() << " seeds and " << iterations << " mutations, no failure\n";
    return 0;
}
