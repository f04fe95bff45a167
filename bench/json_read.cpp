// Reading a catalogue-like array of StoreGame records, beside nlohmann/json parsing the same bytes
// into its DOM.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "api/records/store.hpp"

namespace {

// About 5 MB: store games with nested pages, escapes, non-ASCII text and a skipped unknown key.
const std::string& catalogue() {
    // Built once, on the first call, which both benchmarks make before their timed loop, so
    // building is not measured and both parse the same bytes.
    static const std::string text = [] {
        std::string out = "[";
        // The size is tested before each record is added, so the text ends slightly over 5 MiB
        // (5,242,880 bytes) and does not stop in the middle of a record.
        for (int i = 0; out.size() < 5 * 1024 * 1024; ++i) {
            if (i > 0) out += ",\n";
            char head[512];
            // Values vary with i so that records differ: i = 13 gives game-13, app_id 1013, 1
            // chapter, price 2012, discount 13 and original price 5012. The original price is
            // always 3000 above the price.
            std::snprintf(head, sizeof head,
                          R"({"id":"game-%d","app_id":%d,"title":"Jogo número %d","tagline":"Uma aventura \"épica\")"
                          R"( em %d capítulos","price_cents":%d,"discount_percent":%d,"original_price_cents":%d,)",
                          i, 1000 + i, i, i % 12, 1999 + i % 5000, i % 50, 4999 + i % 5000);
            out += head;
            // Raw strings keep \n as a backslash and a letter, so it reaches the parser as a JSON
            // escape to decode; a real line break inside a JSON string would be invalid. This part
            // continues the object that head leaves open after a comma, and closes it.
            out +=
                R"("description":"Explore catacumbas misteriosas e enfrente criaturas antigas.\nLinha dois com )"
                R"(acentuação: ação, câmera, sobrevivência.\nTerceira linha.","banner_url":)"
                R"("https://cdn.example.com/banners/game.webp","thumbnail_url":"https://cdn.example.com/thumb.webp",)"
                R"("tags":"ação, rpg, indie","is_featured":false,"release_date":"2025-03-14","author":"Orvek",)"
                R"("screenshots":["https://cdn.example.com/s1.webp","https://cdn.example.com/s2.webp",)"
                R"("https://cdn.example.com/s3.webp"],"supports_windows":true,"supports_linux":true,)"
                R"("requirements_min":"CPU: i5\nRAM: 8 GB","requirements_recommended":"CPU: i7\nRAM: 16 GB",)"
                R"("visibility":"public","has_achievements":true,"has_cloud_saves":false,"org_name":"Orvek Studios",)"
                R"("stats":{"downloads":123456,"rating":4.75,"history":[1,2,3,4,5,6,7,8]},)"
                R"("page":{"library_cover_url":"https://cdn.example.com/cover.webp","logo_url":"",)"
                R"("trailer_youtube_id":"dQw4w9WgXcQ","genres":["acao","rpg"],"features":["single_player",)"
                R"("coop_online","controller_full"],"languages":[{"code":"pt-BR","interface":true,"audio":true,)"
                R"("subtitles":true},{"code":"en","interface":true,"audio":false,"subtitles":true}],)"
                R"("developer":"Orvek","publisher":"Orvek","age_rating":{"rating":"14","descriptors":["violencia",)"
                R"("medo"]},"links":{"website":"https://orvek.example","discord":"","x":"","youtube":""},)"
                R"("requirements":{"linux":{"minimum":{"os":"Ubuntu 22.04","cpu":"i5","ram":"8 GB",)"
                R"("gpu":"GTX 1060","storage":"20 GB","graphics_api":"Vulkan 1.2","notes":""}}}}})";
        }
        out += "]";
        return out;
    }();
    return text;
}

void BM_ReadStoreGames(benchmark::State& state) {
    const std::string& text = catalogue();
    for (auto _ : state) {
        // The result lives inside the loop, so freeing the records is timed along with reading
        // them, as it is for the DOM below.
        auto games = halvenport::json::read_json_record<std::vector<halvenport::api::StoreGame>>(text);
        if (!games) state.SkipWithError(games.error().to_string().c_str());
        benchmark::DoNotOptimize(games);
    }
    // Total input bytes over all iterations, counted the same way in both benchmarks so that their
    // throughput figures compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadStoreGames)->Unit(benchmark::kMillisecond);

void BM_NlohmannDomParse(benchmark::State& state) {
    const std::string& text = catalogue();
    for (auto _ : state) {
        // With its default arguments parse throws on malformed text, so there is no result to
        // check here.
        auto dom = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
