// Installing a 300-game catalogue on the UI thread: the rows built from the backend's records and the
// store's models, chips, views and featured entry replaced.
#include "store/store_controller.hpp"

#include "store/store_rows.hpp"
#include "store/store_state.hpp"
#include "ui/row_builders.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace halvenport::bench {
namespace {

// Each field depends on `i` alone, so both benchmarks install the same games in every run. Of 300
// games, 30 are coming soon and 6 are featured; the featured ones are among those 30, as a
// multiple of 50 is one of 10 too.
std::vector<api::StoreGame> catalogue(int count) {
    const char* genres[] = {"acao", "rpg", "puzzle", "estrategia", "corrida", "terror", "indie", "casual"};
    std::vector<api::StoreGame> games;
    for (int i = 0; i < count; ++i) {
        api::StoreGame game;
        game.id = "game-" + std::to_string(i);
        game.title = "Jogo de teste número " + std::to_string(i);
        game.tagline = "Uma frase curta que descreve o jogo em poucas palavras.";
        game.description = "## Sobre\nUm parágrafo de descrição.\nOutra linha.\n\n- um item\n- outro **item**";
        game.price_cents = 1990 + i;
        game.is_featured = i % 50 == 0;
        game.visibility = i % 10 == 0 ? "coming_soon" : "public";
        game.requirements_min = "- 8 GB RAM\n- GTX 1060";
        game.banner_url = "https://cdn.example/" + game.id + "/banner.jpg";
        game.thumbnail_url = "https://cdn.example/" + game.id + "/thumb.jpg";
        game.screenshots = {"https://cdn.example/s1.jpg", "https://cdn.example/s2.jpg"};
        // The two genres differ for every `i`, since an offset of 3 never wraps onto itself modulo
        // 8: game 6 gets "indie" and "rpg".
        game.page.genres = {genres[i % 8], genres[(i + 3) % 8]};
        game.page.features = {"single_player"};
        game.page.requirements.windows.minimum.os = "Windows 10";
        games.push_back(std::move(game));
    }
    return games;
}

// Each iteration turns the records into rows and installs them. The store is kept between
// iterations, so from the second one on a full catalogue is replaced, not an empty one filled.
void BM_InstallCatalogue300(benchmark::State& state) {
    const auto games = catalogue(300);
    store::StoreState store;
    const auto controller = std::make_shared<store::StoreController>(store, store::StoreLinks{});
    for (auto _ : state) {
        controller->install_fetched_catalog(games, {});
        benchmark::DoNotOptimize(store.store_games().size());
    }
}

// The rows are built once, outside the timed loop, so this measures the installation alone. Its
// distance from BM_InstallCatalogue300 shows roughly what building the rows costs.
void BM_InstallPrebuiltRows300(benchmark::State& state) {
    const auto games = catalogue(300);
    QList<store::StoreGameItem> rows;
    for (const auto& game : games) rows << store::build_store_game_detail(game, {});
    store::StoreState store;
    const auto controller = std::make_shared<store::StoreController>(store, store::StoreLinks{});
    for (auto _ : state) {
        controller->install_catalog(rows);
        benchmark::DoNotOptimize(store.store_games().size());
    }
}

BENCHMARK(BM_InstallCatalogue300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallPrebuiltRows300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

int main(int argc, char** argv) {
    // Must precede QGuiApplication, which picks its platform on construction; "offscreen" needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
