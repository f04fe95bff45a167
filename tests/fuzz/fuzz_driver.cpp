/*
 * Replays a corpus through a target, then feeds it mutated copies of that corpus until a count or
 * a time is reached. run_fuzzer gathers tokens and seeds, may write them out and stop, and
 * otherwise installs the crash hooks before the first input runs. Each run leaves a pointer to its
 * input in g_input for save_input to read when the process dies, so it must be set only while that
 * input lives. An AFL++ build started by afl-fuzz skips all this and loops in run_under_afl.
 */
#include "fuzz_driver.hpp"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

#ifdef HP_FUZZ_AFL
// AFL++'s runtime (afl-compiler-rt.o): its fork server, its persistent loop and the test case it shares.
extern "C" {
int __afl_persistent_loop(unsigned int max_count);
void __afl_manual_init(void);
extern unsigned int* __afl_fuzz_len;
extern unsigned char* __afl_fuzz_ptr;
// Read by the runtime: test cases come through shared memory rather than a file.
int __afl_sharedmem_fuzzing = 1;
}
#endif

namespace halvenport::fuzz {

namespace {

// The input being run and where it goes when the run dies; read from a signal handler, so plain data.
const std::string* g_input = nullptr;
// Filled before the crash hooks are installed, so a handler has no path to build; a name too long
// for the buffer is cut.
char g_failure_path[256] = "fuzz-failure";

void save_input() {
    // Null between runs and after a save, so a death outside target.run writes no file.
    if (g_input == nullptr) return;
    const int fd = ::open(g_failure_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < g_input->size()) {
        const ssize_t n = ::write(fd, g_input->data() + done, g_input->size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    static constexpr char note[] = "input saved to the fuzz-failure file\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    // A sanitizer that ends in abort can come here twice, by the death callback and then by
    // on_abort; the second call finds null and returns.
    g_input = nullptr;
}

// An abort (a broken invariant, an escaped exception) saves the input, then dies as it would have.
void on_abort(int signal) {
    save_input();
    // With the default action back, raise kills the process instead of entering this handler
    // again, and the parent still sees death by that signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Bytes most parsers of text treat specially, on top of each target's own.
const std::vector<std::string> kCommonTokens = {std::string(1, '\0'),
                                                "\n",
                                                "\r\n",
                                                " ",
                                                "\t",
                                                "\"",
                                                "\\",
                                                "\xff",
                                                "\xc3\xa9",
                                                "\xe2\x80\xa8",
                                                "\xf0\x9f\x98\x80",
                                                "\xc3",
                                                "\xe2\x80",
                                                "0",
                                                "-1",
                                                "4294967295",
                                                "4294967296",
                                                "18446744073709551615",
                                                "18446744073709551616"};

// Stacks one to four random edits on a copy of seed, each applied to the result of the one before.
// corpus and tokens must not be empty, since their sizes are divisors here; run_fuzzer sees to
// both.
std::string mutate(const std::string& seed, const std::vector<std::string>& corpus,
                   const std::vector<std::string>& tokens, std::mt19937_64& random) {
    std::string out = seed;
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        // One past the last byte is a valid position: inserts there append, while the cases that
        // need a byte at that place do nothing.
        const std::size_t at = out.empty() ? 0 : random() % (out.size() + 1);
        switch (random() % 7) {
            case 0:
                if (at < out.size()) out[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                if (at < out.size()) out[at] = static_cast<char>(out[at] ^ (1 << (random() % 8)));
                break;
            case 2:
                out.insert(at, tokens[random() % tokens.size()]);
                break;
            case 3:
                if (at < out.size()) out.erase(at, 1 + random() % 8);
                break;
            case 4:
                // Repeats a stretch in place: "abc" with at 1 and length 2 becomes "abcbc". substr
                // makes a copy first, so the string is not inserted from its own buffer.
                if (at < out.size()) out.insert(at, out.substr(at, 1 + random() % 32));
                break;
            case 5: {
                const std::string& other = corpus[random() % corpus.size()];
                const std::size_t from = other.empty() ? 0 : random() % other.size();
                out.insert(at, other.substr(from, random() % 64));
                break;
            }
            default:
                // at is never beyond the size, so this only cuts; it can leave an empty string,
                // which the next step handles with at 0.
                out.resize(at);
                break;
        }
    }
    return out;
}

// An AFL++ dictionary line per token: printable ASCII as it is, every other byte as \xNN.
void write_dictionary(const std::filesystem::path& path, const std::vector<std::string>& tokens) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::set<std::string> written;
    for (const auto& token : tokens) {
        if (token.empty() || !written.insert(token).second) continue;
        // The token is already in the set, so names count from 1 without gaps: "\r\n", third in
        // kCommonTokens, becomes token_3="\x0d\x0a".
        out << "token_" << written.size() << "=\"";
        for (const char c : token) {
            // Where char is signed, 0xff would be -1 and index hex out of range.
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
                out << c;
            } else {
                static constexpr char hex[] = "0123456789abcdef";
                out << "\\x" << hex[byte >> 4] << hex[byte & 0xf];
            }
        }
        out << "\"\n";
    }
}

// One file per distinct seed, cut as the target cuts its inputs and below AFL++'s 1 MiB limit for a seed.
void write_seeds(const std::filesystem::path& dir, const std::vector<std::string>& corpus, std::size_t max_size) {
    std::filesystem::create_directories(dir);
    std::set<std::string> written;
    for (std::string seed : corpus) {
        // The size itself is among the three, so resize never pads. Cutting comes before the check
        // for repeats, so two seeds that differ only past the limit give one file.
        seed.resize(std::min({seed.size(), max_size, std::size_t{1} << 20}));
        if (!written.insert(seed).second) continue;
        std::ofstream(dir / ("seed-" + std::to_string(written.size())), std::ios::binary | std::ios::trunc) << seed;
    }
}

#ifdef HP_FUZZ_AFL
// afl-fuzz looks for these markers in the program: the fork server starts when the target asks, and the
// target runs many inputs per process.
[[gnu::used]] volatile const char* const kDeferredForkServerMarker = "##SIG_AFL_DEFER_FORKSRV##";
[[gnu::used]] volatile const char* const kPersistentMarker = "##SIG_AFL_PERSISTENT##";

// g_input and the crash hooks stay unused here: afl-fuzz sees the crash and keeps the input
// itself.
int run_under_afl(const Target& target) {
    // The fork server starts here, so start-up work done before this call is paid once and
    // inherited by each forked process.
    __afl_manual_init();
    std::string input;
    // A fresh process now and then, so that state a target leaks between inputs cannot pile up for long.
    while (__afl_persistent_loop(10000) != 0) {
        if (__afl_fuzz_ptr != nullptr) {
            input.assign(reinterpret_cast<const char*>(__afl_fuzz_ptr), *__afl_fuzz_len);
        } else {
            std::ostringstream text;
            text << std::cin.rdbuf();
            input = text.str();
        }
        if (input.size() > target.max_size) input.resize(target.max_size);
        target.run(input);
    }
    return 0;
}
#endif

}  // namespace

void fail(const std::string& what) {
    std::cerr << "invariant broken: " << what << "\n";
    std::abort();
}

int run_fuzzer(int argc, char** argv, const Target& target) {
#ifdef HP_FUZZ_AFL
    // afl-fuzz sets this variable for the programs it starts. The check comes before the arguments
    // are read, so they have no effect there.
    if (std::getenv("__AFL_SHM_ID") != nullptr) return run_under_afl(target);
#endif
    long iterations = 200000;
    long seconds = 0;
    std::uint64_t seed = 1;
    std::vector<std::filesystem::path> paths;
    std::filesystem::path seeds_to;
    std::filesystem::path dict_to;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeds-to" && i + 1 < argc) {
            seeds_to = argv[++i];
        } else if (arg == "--dict-to" && i + 1 < argc) {
            dict_to = argv[++i];
        } else if (arg == "-n" && i + 1 < argc) {
            iterations = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "-t" && i + 1 < argc) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "-s" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) paths.emplace_back(target.corpus_dir);
    std::vector<std::string> tokens = kCommonTokens;
    tokens.insert(tokens.end(), target.tokens.begin(), target.tokens.end());
    if (!dict_to.empty()) {
        write_dictionary(dict_to, tokens);
        if (seeds_to.empty()) return 0;
    }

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
    corpus.insert(corpus.end(), target.seeds.begin(), target.seeds.end());
    // mutate needs something to pick from, so without seeds it starts from the empty string.
    if (corpus.empty()) corpus.emplace_back();
    if (!seeds_to.empty()) {
        write_seeds(seeds_to, corpus, target.max_size);
        return 0;
    }

    std::snprintf(g_failure_path, sizeof g_failure_path, "fuzz-failure-%s", target.name.c_str());
    __sanitizer_set_death_callback(save_input);
    std::signal(SIGABRT, on_abort);

    // Takes a copy, so the cut leaves the corpus whole and the saved file holds the bytes the
    // target saw.
    const auto run_one = [&](std::string input) {
        if (input.size() > target.max_size) input.resize(target.max_size);
        g_input = &input;
        target.run(input);
        g_input = nullptr;
    };
    for (const auto& input : corpus) run_one(input);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // With the same seed and the same corpus in the same order, the mutated inputs repeat exactly;
    // the order of directory entries is not specified, though.
    std::mt19937_64 random(seed);
    long done = 0;
    // -t overrides -n. The clock is read only when done is a multiple of 256, so a limit that
    // passes at input 300 ends the run at 512. With -n 0 only the seeds are replayed.
    while (seconds > 0 ? (done % 256 != 0 || elapsed() < static_cast<double>(seconds)) : done < iterations) {
        run_one(mutate(corpus[random() % corpus.size()], corpus, tokens, random));
        if (++done % 100000 == 0) std::cout << done << " inputs\n" << std::flush;
    }
    std::cout << "fuzz_" << target.name << ": " << corpus.size() << " seeds and " << done << " mutated inputs in "
              << static_cast<long>(elapsed()) << " s, no failure\n";
    return 0;
}

}  // namespace halvenport::fuzz
