// The downloads page and the move-install dialog in the real main window, off-screen, driven by the
// library and storage controllers over the real content engine and the fake backend.
#include "library_fixture.hpp"
#include "record_edit.hpp"

#include "core/content/activity.hpp"
#include "core/content/library.hpp"
#include "core/content/progress.hpp"
#include "library/downloads_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "qml_harness.hpp"

#include <QtQuickTest/quicktest.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <map>

namespace {

using namespace halvenport::test;
using halvenport::ui::testing::centre_of;
using halvenport::ui::testing::colour_of;

class PagesFixture : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        if (HasFatalFailure()) return;
        main_window->window().resize(1100, 760);
        main_window->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window->window()));
        settle();
    }

    void settle() {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
            if (QQuickTest::qIsPolishScheduled(&main_window->window()))
                QQuickTest::qWaitForPolish(&main_window->window(), 1000);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const char* name) {
        return halvenport::ui::testing::find(main_window->window().contentItem(), QString::fromLatin1(name));
    }
    // The text shown by `name`, found below the item `within` when given; "<absent>" when not shown.
    std::string text(const char* name, const char* within = nullptr) {
        QQuickItem* root = within ? item(within) : main_window->window().contentItem();
        QQuickItem* found = root ? halvenport::ui::testing::find(root, QString::fromLatin1(name)) : nullptr;
        return found ? found->property("text").toString().toStdString() : std::string("<absent>");
    }
    void click(const char* name, const char* within = nullptr) {
        settle();  // laid out where the user sees it
        QQuickItem* base = within ? item(within) : main_window->window().contentItem();
        QQuickItem* target = base ? halvenport::ui::testing::find(base, QString::fromLatin1(name)) : nullptr;
        ASSERT_NE(target, nullptr) << name;
        const QPoint at = centre_of(target);
        QTest::mouseMove(&main_window->window(), at);
        QTest::mouseClick(&main_window->window(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
};

// ---------------------------------------------------------------------------------------------------
// Downloads page

class DownloadsPage : public PagesFixture {};

TEST_F(DownloadsPage, OpensEmptyThenShowsTheLiveDownloadAndEmptiesAgainWhenItEnds) {
    win().downloads().open_downloads_page();
    EXPECT_EQ(win().current_page(), 4);
    settle();
    ASSERT_NE(item("downloadsPage"), nullptr);
    EXPECT_NE(item("downloadsEmptyState"), nullptr);
    EXPECT_EQ(item("downloadsInProgressSection"), nullptr);
    EXPECT_EQ(item("downloadPauseButton"), nullptr);
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Todos os jogos estão atualizados");
    EXPECT_EQ(text("value", "timeCell"), "--");
    EXPECT_EQ(text("value", "progressCell"), "0 B / 0 B");

    // The world file's transfer hangs, so the download stays under way with the other files received.
    publish({.stall = true});
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return status().starts_with("Baixando ["); })) << status();
    EXPECT_EQ(text("statusLine"), status());
    EXPECT_EQ(text("gameName"), "Emberfold");
    const std::string done = win().downloads().download_done_size().toStdString();
    const std::string total = win().downloads().download_total_size().toStdString();
    EXPECT_TRUE(text("sizeLine").starts_with(done + " / " + total)) << text("sizeLine");
    EXPECT_EQ(text("value", "progressCell"), done + " de " + total);
    EXPECT_EQ(text("value", "networkCell"), win().downloads().download_network_rate().toStdString());
    EXPECT_TRUE(text("value", "networkCell").ends_with("/s")) << text("value", "networkCell");
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Download e instalação em andamento");

    // Once storage answers again the download ends, and nothing is left to follow.
    win().downloads().cancel_download();
    ASSERT_TRUE(wait_for([&] { return win().library().status_detail_text() == "Arquivos temporários excluídos."; }));
    publish();
    install();
    settle();
    EXPECT_NE(item("downloadsEmptyState"), nullptr);
    EXPECT_EQ(item("downloadsInProgressSection"), nullptr);
    EXPECT_EQ(text("value", "timeCell"), "--");
}

TEST_F(DownloadsPage, PauseResumeAndCancelFromThePage) {
    publish({.stall = true});
    win().downloads().open_downloads_page();
    win().library().run_game_action();
    ASSERT_NE(item("downloadsInProgressSection"), nullptr);
    EXPECT_EQ(item("downloadsEmptyState"), nullptr);
    EXPECT_EQ(text("gameName"), "Emberfold");
    EXPECT_EQ(text("statusLine"), "Iniciando download...");
    EXPECT_EQ(text("downloadDetailText"), "Preparando arquivos no staging...");
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Download e instalação em andamento");
    EXPECT_EQ(text("value", "networkCell"), "0 B/s");
    EXPECT_EQ(text("value", "timeCell"), "Calculando...");
    EXPECT_EQ(text("label", "downloadPauseButton"), "PAUSAR DOWNLOAD");
    EXPECT_EQ(text("percentText"), "0% concluído");

    click("downloadPauseButton");
    EXPECT_TRUE(win().downloads().download_paused());
    EXPECT_EQ(text("label", "downloadPauseButton"), "RETOMAR DOWNLOAD");
    EXPECT_EQ(text("value", "timeCell"), "Pausado");
    EXPECT_EQ(colour_of(item("timeCell")->findChild<QQuickItem*>("value")), QColor("#f59e0b"));
    EXPECT_TRUE(text("sizeLine").ends_with(" • Pausado")) << text("sizeLine");
    EXPECT_EQ(colour_of(item("fill")), QColor("#f59e0b"));
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Download pausado");
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));

    click("downloadPauseButton");
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_EQ(text("label", "downloadPauseButton"), "PAUSAR DOWNLOAD");
    EXPECT_EQ(colour_of(item("fill")), QColor("#1d4ed8"));

    click("cancelButton");
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(win().downloads().download_paused());
    EXPECT_EQ(item("downloadsInProgressSection"), nullptr);
    EXPECT_NE(item("downloadsEmptyState"), nullptr);
    ASSERT_TRUE(wait_for([&] { return !fs::exists(staging()); }));
}

TEST_F(DownloadsPage, EachPhaseOfTheProgressEventsShowsItsTexts) {
    win().downloads().open_downloads_page();
    win().downloads().set_download_active(true);
    struct Case {
        hc::content::DownloadProgress event;
        std::string status, detail, time, network, disk, peak_line;
    };
    const auto event = [](hc::content::DownloadPhase phase, std::optional<std::uint64_t> remaining) {
        hc::content::DownloadProgress e;
        e.phase = phase;
        e.fraction = 0.456f;
        e.network_bps = 2 << 20;
        e.disk_bps = 3 << 20;
        e.done_bytes = 300 << 20;
        e.total_bytes = 600 << 20;
        e.remaining_secs = remaining;
        e.file_index = 2;
        e.file_count = 3;
        e.current_file = "data/world.pak";
        return e;
    };
    const Case cases[] = {
        {event(hc::content::DownloadPhase::Downloading, 75), "Baixando [2/3]: 46% • 1m 15s",
         "data/world.pak (300.0 MB/600.0 MB - 2.0 MB/s)", "1m 15s", "2.0 MB/s", "3.0 MB/s", "• Pico: 4.0 MB/s"},
        {event(hc::content::DownloadPhase::Downloading, std::nullopt), "Baixando [2/3]: 46%",
         "data/world.pak (300.0 MB/600.0 MB - 2.0 MB/s)", "Calculando...", "2.0 MB/s", "3.0 MB/s", "• Pico: 4.0 MB/s"},
        {event(hc::content::DownloadPhase::Decompressing, std::nullopt), "Descomprimindo [2/3]...",
         "Extraindo arquivo Zstd: data/world.pak", "Descomprimindo...", "0 B/s", "3.0 MB/s", "• Pico: 4.0 MB/s"},
        {event(hc::content::DownloadPhase::Verifying, std::nullopt), "Verificando SHA-256 [2/3]...",
         "Validando integridade: data/world.pak", "Validando...", "0 B/s", "3.0 MB/s", "• Pico: 4.0 MB/s"},
        // Every byte is in, and the disk has yet to hold them.
        {event(hc::content::DownloadPhase::Writing, std::nullopt), "Gravando no disco...",
         "Aguardando o disco terminar de gravar os arquivos do jogo", "Gravando...", "0 B/s", "3.0 MB/s",
         "• Pico: 4.0 MB/s"},
    };
    for (const Case& c : cases) {
        const lib::StatusLines lines = lib::write_download_progress(win().downloads(), c.event, 4 << 20);
        // The download's own lines, as the controller writes them from its game's card.
        win().downloads().set_download_status_line(lines.status);
        win().downloads().set_download_detail_line(lines.detail);
        settle();
        EXPECT_EQ(text("statusLine"), c.status);
        EXPECT_EQ(text("downloadDetailText"), c.detail);
        EXPECT_EQ(text("value", "timeCell"), c.time) << c.status;
        EXPECT_EQ(text("value", "networkCell"), c.network) << c.status;
        EXPECT_EQ(text("value", "diskCell"), c.disk) << c.status;
        EXPECT_EQ(text("peakRateText"), c.peak_line) << c.status;
        EXPECT_EQ(text("percentText"), "46% concluído");
    }
}

// The bar, its percentage and the byte counts show one event, whatever its phase: a decompressing or
// verifying event moves the sizes with the bar.
TEST_F(DownloadsPage, TheBarAndTheSizesShowTheSameEventInEveryPhase) {
    win().downloads().open_downloads_page();
    win().downloads().set_download_active(true);
    constexpr std::uint64_t kMiB = 1u << 20;
    struct Case {
        hc::content::DownloadPhase phase;
        std::uint64_t done;
        std::string percent, sizes;
    };
    const Case cases[] = {
        {hc::content::DownloadPhase::Downloading, 3 * kMiB / 2, "19% concluído", "1.5 MB / 8.0 MB"},
        {hc::content::DownloadPhase::Decompressing, 9 * kMiB / 2, "56% concluído", "4.5 MB / 8.0 MB"},
        {hc::content::DownloadPhase::Verifying, 13 * kMiB / 2, "81% concluído", "6.5 MB / 8.0 MB"},
        {hc::content::DownloadPhase::Downloading, 8 * kMiB, "100% concluído", "8.0 MB / 8.0 MB"},
    };
    for (const Case& c : cases) {
        hc::content::DownloadProgress e;
        e.phase = c.phase;
        e.done_bytes = c.done;
        e.total_bytes = 8 * kMiB;
        e.fraction = hc::content::download_fraction(e.done_bytes, e.total_bytes);
        lib::write_download_progress(win().downloads(), e, 0);
        settle();
        EXPECT_EQ(text("percentText"), c.percent) << c.sizes;
        EXPECT_TRUE(text("sizeLine").starts_with(c.sizes)) << text("sizeLine");
        const std::string of = c.sizes.substr(0, c.sizes.find(" / ")) + " de 8.0 MB";
        EXPECT_EQ(text("value", "progressCell"), of);
    }
}

// Paused and resumed, the download goes on from what its bar showed instead of starting again from
// zero: the bar never steps back within one download.
TEST_F(DownloadsPage, AResumedDownloadGoesOnFromWhatItsBarShowed) {
    std::uint64_t object = 0;
    for (const auto& file : publication.manifest.files)
        if (file.path == "data/world.pak") object = file.object_size;
    ASSERT_GT(object, 1000u);
    // The object holding the world file stops one byte short of its end, in every run.
    publish({.stall_after = object - 1});
    win().downloads().open_downloads_page();
    std::vector<double> shown;
    const auto following = QObject::connect(&win().downloads(), &lib::DownloadsState::download_progress_changed,
                                            [&] { shown.push_back(win().downloads().download_progress()); });
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return win().downloads().download_progress() >= 0.5; }))
        << win().downloads().download_progress();
    const double before = win().downloads().download_progress();
    const QString done_before = win().downloads().download_done_size();

    click("downloadPauseButton");
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    click("downloadPauseButton");
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_GE(win().downloads().download_progress(), before);
    EXPECT_EQ(win().downloads().download_done_size(), done_before);
    EXPECT_NE(text("percentText"), "0% concluído");
    // The resumed run reports, and its bar stays where the paused one left it or goes on.
    ASSERT_TRUE(wait_for([&] { return status() != "Iniciando download..."; })) << status();
    EXPECT_GE(win().downloads().download_progress(), before);
    QObject::disconnect(following);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << "report " << i;
}

TEST_F(DownloadsPage, LibraryButtonAndTheListsLeadBackToTheLibrary) {
    win().downloads().open_downloads_page();
    settle();
    click("libraryButton");
    EXPECT_EQ(win().current_page(), 1);
    EXPECT_EQ(item("downloadsPage"), nullptr);

    // A completed row plays its game from the library page.
    halvenport::library::DownloadListItem done;
    done.game_id = QString::fromLatin1(kGame);
    done.name = QStringLiteral("Emberfold");
    win().downloads().completed_downloads().set_rows({done});
    win().downloads().set_completed_download_count(1);
    install();
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(text("title", "downloadsCompletedSection"), "CONCLUÍDOS RECENTEMENTE (1)");
    EXPECT_NE(item("downloadsEmptyState"), nullptr);
    click("button", "downloadsCompletedRow0");
    EXPECT_EQ(win().current_page(), 1);
    EXPECT_EQ(win().library().selected_game_id(), kGame);
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); }));
    EXPECT_EQ(launches[0].game_id, kGame);
}

// ---------------------------------------------------------------------------------------------------
// The queue: two games, one download at a time

class DownloadQueue : public PagesFixture {
protected:
    DownloadQueue() { owned_at_start = {"the-gloam", kGame, kSecond}; }

    static constexpr char kSecond[] = "lanterns";

    // Publishes the second game at the manifest path the demo catalogue lists for it; `faults` hold its
    // larger file's object.
    void publish_second(halvenport::testing::ObjectFaults faults = {}) {
        const fs::path src = root / "second-src";
        write_file_bytes(src / "lanterns.x86_64", "#!/bin/sh\necho lanterns\n");
        write_synthetic_file(src / "data" / "night.pak", 300'000, 9, true);
        halvenport::test::PublishOptions options;
        options.game_id = kSecond;
        options.name = "Lanterns";
        options.exec_linux = "lanterns.x86_64";
        options.manifest_object = "lanterns/manifest-linux.json";
        options.zstd_from = 4096;
        options.chunks_from = 1u << 30;
        options.pack_below = 0;
        const auto second = halvenport::test::publish_directory(src, root / "second-store", options);
        std::string night;
        for (const auto& file : second.manifest.files)
            if (file.path == "data/night.pak") night = file.object;
        night_path = "/cdn/" + night;
        for (const auto& entry : fs::recursive_directory_iterator(root / "second-store")) {
            if (!entry.is_regular_file()) continue;
            const auto relative = fs::relative(entry.path(), root / "second-store").generic_string();
            backend.put_object("/cdn/" + relative, read_file_bytes(entry.path()),
                               relative == night ? faults : halvenport::testing::ObjectFaults{});
        }
    }

    // Emberfold's download hangs on its world file; then the second game's install starts and sets it aside.
    void second_install_sets_the_first_aside(halvenport::testing::ObjectFaults second_faults, bool pause_first) {
        publish({.stall = true});
        publish_second(second_faults);
        win().library().run_game_action();
        ASSERT_TRUE(win().downloads().download_active());
        if (pause_first) win().downloads().pause_resume_download();
        win().library().select_game(kSecond);
        ASSERT_TRUE(wait_for([&] { return status() == "2 arquivos pendentes para download"; })) << status();
        win().library().run_game_action();
        EXPECT_EQ(win().downloads().download_game_name(), "Lanterns");
        EXPECT_TRUE(win().downloads().download_active());
    }

    // The second game's larger file is answered only once the returned hold is released.
    halvenport::testing::ReplyHold hold_second_night() {
        const halvenport::testing::ReplyHold hold;
        const auto bytes = std::make_shared<const std::string>(
            read_file_bytes(root / "second-store" / fs::path(night_path.substr(std::string_view("/cdn/").size()))));
        backend.route(
            "GET", night_path,
            halvenport::testing::ScriptedReply{
                .content_type = "application/octet-stream", .shared_body = bytes, .shared_view = *bytes, .hold = hold});
        return hold;
    }
    std::string night_path;

    std::vector<std::string> listed(const halvenport::ui::GadgetListModel<lib::DownloadListItem>& model) {
        std::vector<std::string> out;
        for (const auto& row : model.rows()) out.push_back(row.game_id.toStdString() + " " + row.detail.toStdString());
        return out;
    }
    bool installed(std::string_view game) { return hc::content::read_installed_marker(library() / game).has_value(); }
};

// A download set aside for another game's waits in the queue and starts by itself once that one ends; a
// download the user paused waits there too, listed as paused, until the user resumes it.
class DownloadQueueEnds : public DownloadQueue, public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadQueueEnds, ASetAsideDownloadWaitsAndStartsByItselfUnlessTheUserPausedIt) {
    const bool pause_first = GetParam();
    second_install_sets_the_first_aside({}, pause_first);
    if (HasFatalFailure()) return;
    const std::string detail = pause_first ? "Download pausado" : "";
    EXPECT_EQ(listed(win().downloads().download_queue()), std::vector<std::string>{"emberfold " + detail});
    EXPECT_EQ(win().downloads().download_queue_count(), 1);
    ASSERT_FALSE(win().downloads().download_queue().rows().empty());
    EXPECT_EQ(win().downloads().download_queue().rows()[0].name, "Emberfold");

    publish();  // storage answers for Emberfold again
    ASSERT_TRUE(wait_for([&] { return installed(kSecond) && !win().downloads().download_pending(); }));
    if (pause_first) {
        drain();
        EXPECT_FALSE(win().downloads().download_active());
        EXPECT_EQ(listed(win().downloads().download_queue()), std::vector<std::string>{"emberfold " + detail});
        EXPECT_EQ(listed(win().downloads().completed_downloads()), std::vector<std::string>{"lanterns "});
        // Asked for, it goes on and ends as well.
        win().downloads().start_queued_download(QString::fromLatin1(kGame));
        EXPECT_EQ(win().current_page(), 1);
    }
    ASSERT_TRUE(wait_for([&] { return installed(kGame); }));
    ASSERT_TRUE(wait_for([&] { return win().downloads().completed_download_count() == 2; }));
    EXPECT_EQ(listed(win().downloads().completed_downloads()), (std::vector<std::string>{"emberfold ", "lanterns "}));
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_TRUE(listed(win().downloads().download_queue()).empty());
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(win().downloads().download_paused());
    EXPECT_FALSE(fs::exists(staging()));
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(text("title", "downloadsCompletedSection"), "CONCLUÍDOS RECENTEMENTE (2)");
    EXPECT_EQ(text("nameLine", "downloadsCompletedRow1"), "Lanterns");
}

INSTANTIATE_TEST_SUITE_P(RunningOrPaused, DownloadQueueEnds, ::testing::Bool());

// A queued download that fails once it has started by itself waits for the user, paused, and is not
// started again.
TEST_F(DownloadQueue, AQueuedDownloadThatFailsWhenItStartsIsNotTriedAgain) {
    second_install_sets_the_first_aside({}, false);
    if (HasFatalFailure()) return;
    const std::string world = "/cdn/" + object_of("data/world.pak");
    backend.route("GET", world, halvenport::testing::ScriptedReply{.status = 404, .body = "gone"});
    ASSERT_TRUE(wait_for([&] { return installed(kSecond) && win().downloads().download_paused(); }));
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    const std::size_t asked = backend.requests_to(world).size();
    drain();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_EQ(backend.requests_to(world).size(), asked);
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_EQ(listed(win().downloads().completed_downloads()), std::vector<std::string>{"lanterns "});
    EXPECT_TRUE(win().downloads().download_paused());
}

// On the page the set-aside game waits with "BAIXAR AGORA", which starts it and sets the running one
// aside in its place; the waiting game's card says it waits, and its cancel takes it out of the queue.
TEST_F(DownloadQueue, ThePageListsTheWaitingGameAndItsCardSaysItWaits) {
    second_install_sets_the_first_aside({.stall = true}, false);
    if (HasFatalFailure()) return;
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(text("gameName"), "Lanterns");
    EXPECT_EQ(text("title", "downloadsQueueSection"), "AGUARDANDO NA FILA (1)");
    EXPECT_EQ(text("nameLine", "downloadsQueueRow0"), "Emberfold");
    EXPECT_EQ(text("secondLine", "downloadsQueueRow0"), "Na fila de download");
    EXPECT_EQ(text("buttonLabel", "downloadsQueueRow0"), "BAIXAR AGORA");
    EXPECT_EQ(item("downloadsEmptyState"), nullptr);

    click("button", "downloadsQueueRow0");
    EXPECT_EQ(win().current_page(), 1);
    EXPECT_EQ(win().library().selected_game_id(), kGame);
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_EQ(listed(win().downloads().download_queue()), std::vector<std::string>{"lanterns "});

    win().library().select_game(kSecond);
    settle();
    EXPECT_EQ(text("statusTitle"), "Na fila de download");
    EXPECT_EQ(text("statusDetail"), "Começa quando o download em andamento terminar.");
    EXPECT_EQ(text("primaryLabel"), "BAIXAR AGORA");
    drain();
    EXPECT_EQ(status(), "Na fila de download") << "looking at the card again keeps it";

    click("slot10CancelButton");
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_TRUE(win().downloads().download_active()) << "the running download goes on";
    ASSERT_TRUE(wait_for([&] { return !fs::exists(library() / "downloading" / kSecond); }));
}

// A card's cancel is its own game's: the installed game's card beside another game's download offers
// none and cancels nothing, and the downloading game's card cancels that download.
TEST_F(DownloadQueue, ACardCancelsOnlyItsOwnGamesDownload) {
    publish_second({.stall = true});
    install();
    win().library().select_game(kSecond);
    ASSERT_TRUE(wait_for([&] { return status() == "2 arquivos pendentes para download"; })) << status();
    win().library().run_game_action();
    const fs::path second_staging = library() / "downloading" / kSecond;
    ASSERT_TRUE(wait_for([&] { return fs::exists(second_staging); }));

    win().library().select_game(kGame);
    settle();
    EXPECT_EQ(item("gameDownloadCancelButton"), nullptr) << status();
    win().downloads().cancel_game_download(QString::fromLatin1(kGame));
    ASSERT_TRUE(run_posted_jobs());
    drain();
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_EQ(win().downloads().download_game_name(), "Lanterns");
    EXPECT_TRUE(fs::exists(second_staging));
    EXPECT_TRUE(installed(kGame));

    win().library().select_game(kSecond);
    settle();
    ASSERT_NE(item("gameDownloadCancelButton"), nullptr);
    click("gameDownloadCancelButton");
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_EQ(label(), "INSTALAR");
    ASSERT_TRUE(wait_for([&] { return !fs::exists(second_staging); }));
}

// The running row under "EM ANDAMENTO" tells its own game's state while the selected game waits, and
// after the waiting one is cancelled.
TEST_F(DownloadQueue, TheRunningRowTellsItsOwnGamesStateWhileAnotherIsSelected) {
    second_install_sets_the_first_aside({.stall = true}, false);
    if (HasFatalFailure()) return;
    const auto own_line = [&] {
        const std::string line = text("statusLine", "downloadsInProgressSection");
        return line == "Iniciando download..." || line.starts_with("Baixando [");
    };
    win().library().select_game(kGame);
    settle();
    EXPECT_EQ(status(), "Na fila de download");
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(text("gameName", "downloadsInProgressSection"), "Lanterns");
    EXPECT_TRUE(own_line()) << text("statusLine", "downloadsInProgressSection");

    win().downloads().cancel_game_download(QString::fromLatin1(kGame));
    // The cancelled game's card says so once its temporary files are gone, whenever its clean-up ends.
    EXPECT_TRUE(wait_for([&] { return status() == "Download cancelado"; })) << status();
    settle();
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_TRUE(own_line()) << text("statusLine", "downloadsInProgressSection");
}

// An installed game waiting in the queue for a repair and then uninstalled leaves the queue with its
// staging: the running download's end starts nothing, and the game's folder is not made again.
TEST_F(DownloadQueue, AnUninstalledQueuedGameIsNotDownloadedWhenTheRunningOneEnds) {
    install();
    publish({.stall = true});
    publish_second();
    const auto night = hold_second_night();
    fs::remove(game_dir() / "data" / "world.pak");
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return label() == "INSTALAR" || label() == "RETOMAR"; })) << status();
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return fs::exists(staging()); }));
    win().library().select_game(kSecond);
    ASSERT_TRUE(wait_for([&] { return status() == "2 arquivos pendentes para download"; })) << status();
    win().library().run_game_action();
    ASSERT_EQ(listed(win().downloads().download_queue()), std::vector<std::string>{"emberfold "});

    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->is_busy(kGame); }));
    win().library().uninstall_game();
    ASSERT_TRUE(wait_for([&] { return !fs::exists(game_dir()) && !fs::exists(staging()); }));
    EXPECT_EQ(win().downloads().download_queue_count(), 0);

    night.release();
    ASSERT_TRUE(wait_for([&] { return installed(kSecond); }));
    ASSERT_TRUE(run_posted_jobs());
    drain();
    EXPECT_NE(context.content_activity->downloading_game().value_or(""), kGame);
    EXPECT_FALSE(win().downloads().download_pending());
    EXPECT_FALSE(fs::exists(game_dir()));
    EXPECT_FALSE(fs::exists(staging()));
}

// The queue belongs to its account: signed out, or signed in as another account, nothing waiting starts by
// itself, the running download waits with them, and the page lists none of it; back in, the account's
// downloads go on.
class DownloadQueueAccounts : public DownloadQueue, public ::testing::WithParamInterface<bool> {
protected:
    void sign_in(const std::string& user) {
        context.sessions->replace(context.new_session({backend.base_url(), "", user}));
    }
};

TEST_P(DownloadQueueAccounts, NothingQueuedStartsWhileItsAccountIsAway) {
    const bool other_account = GetParam();
    sign_in("u-1");
    publish_second();
    const auto night = hold_second_night();
    second_install_sets_the_first_aside({}, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(win().downloads().download_queue_count(), 1);
    const std::string world = "/cdn/" + object_of("data/world.pak");

    if (other_account)
        sign_in("u-2");
    else
        context.sessions->clear();
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_TRUE(listed(win().downloads().download_queue()).empty());
    // The running download waits with the queue: the page shows nothing of the account.
    EXPECT_FALSE(win().downloads().download_pending());
    const std::size_t asked = backend.requests_to(world).size();
    night.release();
    ASSERT_TRUE(run_posted_jobs());
    drain();
    EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    EXPECT_FALSE(win().downloads().download_pending());
    EXPECT_EQ(backend.requests_to(world).size(), asked);
    EXPECT_EQ(win().downloads().completed_download_count(), 0);
    EXPECT_TRUE(fs::exists(staging())) << "kept for its account";

    // Back in, the set-aside download ends (it may have ended before it saw its pause), then the queued
    // one starts.
    sign_in("u-1");
    ASSERT_TRUE(wait_for([&] {
        return installed(kSecond) && win().downloads().download_active() &&
               win().downloads().download_game_name() == "Emberfold";
    }));
    EXPECT_EQ(listed(win().downloads().completed_downloads()), std::vector<std::string>{"lanterns "});
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(SignedOutOrSwitched, DownloadQueueAccounts, ::testing::Bool());

// A download belongs to its account like its queue: once that account signs out and another signs in, the
// page, the bottom bar and every action of the next account leave it alone, staging and all; back in, the
// first account has it again, paused as it was or going on by itself, and it ends with the published bytes.
class DownloadAccounts : public DownloadQueue, public ::testing::WithParamInterface<bool> {
protected:
    // Signs `user` in with the games it owns, as a sign-in writes them and the library lists them.
    void become(const std::string& user, const std::string& name, const std::vector<std::string>& owned) {
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
            halvenport::api::AuthUserInfo account;
            account.id = user;
            account.username = name;
            account.owned_game_ids = owned;
            state.auth_user = account;
        });
        context.sessions->replace(context.new_session({backend.base_url(), "", user}));
        services.library->build_library_model();
        settle();
    }
    // The bytes staged for the game, by file.
    std::map<std::string, std::uintmax_t> staged() {
        std::map<std::string, std::uintmax_t> sizes;
        if (!fs::exists(staging())) return sizes;
        for (const auto& entry : fs::recursive_directory_iterator(staging()))
            if (entry.is_regular_file()) sizes[fs::relative(entry.path(), staging()).string()] = entry.file_size();
        return sizes;
    }
};

TEST_P(DownloadAccounts, AnotherAccountNeitherSeesNorReachesItAndItsOwnGetsItBackWhole) {
    const bool paused = GetParam();
    const std::vector<std::string> demo_games = owned_at_start;
    become("u-1", "demo", demo_games);
    std::uint64_t object = 0;
    for (const auto& file : publication.manifest.files)
        if (file.path == "data/world.pak") object = file.object_size;
    // The world file's object stops one byte short of its end, so the download stays under way with bytes staged.
    publish({.stall_after = object - 1});
    win().library().select_game(QString::fromLatin1(kGame));
    ASSERT_TRUE(wait_for([&] { return label() == "INSTALAR"; })) << status();
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return win().downloads().download_progress() >= 0.5; }));
    if (paused) {
        win().downloads().pause_resume_download();
        ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    }
    const QString done = win().downloads().download_done_size();

    become("u-2", "amiga", {});
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    const auto kept = staged();
    ASSERT_FALSE(kept.empty());
    const auto nothing_shown = [&](const char* when) {
        win().downloads().open_downloads_page();
        settle();
        EXPECT_FALSE(win().downloads().download_pending()) << when;
        EXPECT_EQ(item("downloadsInProgressSection"), nullptr) << when;
        EXPECT_EQ(item("DownloadStatusActive"), nullptr) << when;
        EXPECT_EQ(item("downloadsQueueSection"), nullptr) << when;
        EXPECT_EQ(item("downloadsCompletedSection"), nullptr) << when;
        EXPECT_NE(item("downloadsEmptyState"), nullptr) << when;
        EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Todos os jogos estão atualizados") << when;
    };
    nothing_shown("signed in as the other account");
    // Whatever the other account raises reaches nothing of it.
    const std::function<void()> actions[] = {
        [&] { win().downloads().pause_resume_download(); },
        [&] { win().downloads().cancel_download(); },
        [&] { win().downloads().cancel_game_download(QString::fromLatin1(kGame)); },
        [&] { win().downloads().start_queued_download(QString::fromLatin1(kGame)); },
    };
    for (const auto& action : actions) {
        action();
        ASSERT_TRUE(run_posted_jobs());
        drain();
        EXPECT_FALSE(context.content_activity->downloading_game().has_value());
        EXPECT_EQ(staged(), kept);
        nothing_shown("after an action");
    }

    publish();  // storage answers whole again
    become("u-1", "demo", demo_games);
    if (paused) {
        // Back as it was left: paused, with what it had.
        EXPECT_TRUE(win().downloads().download_paused());
        EXPECT_FALSE(win().downloads().download_active());
        EXPECT_EQ(win().downloads().download_done_size(), done);
        EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
        EXPECT_NE(item("downloadsInProgressSection"), nullptr);
        EXPECT_EQ(win().downloads().download_queue_count(), 0);
        win().downloads().pause_resume_download();
    }
    ASSERT_TRUE(wait_for([&] { return win().downloads().download_active() || installed(kGame); }));
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    ASSERT_TRUE(wait_for([&] { return installed(kGame) && !win().downloads().download_pending(); }));
    EXPECT_EQ(read_file_bytes(game_dir() / "data" / "world.pak"), read_file_bytes(root / "src" / "data" / "world.pak"));
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");
    EXPECT_EQ(listed(win().downloads().completed_downloads()), std::vector<std::string>{"emberfold "});
    EXPECT_FALSE(fs::exists(staging()));
    // It went on from the bytes it had staged, not from the start of the world file.
    const auto world = backend.requests_to("/cdn/" + object_of("data/world.pak"));
    ASSERT_GE(world.size(), 2u);
    const auto range = world.back().header("range");
    ASSERT_TRUE(range.has_value());
    EXPECT_TRUE(range->starts_with("bytes=") && *range != "bytes=0-") << *range;
}

INSTANTIATE_TEST_SUITE_P(RunningOrPaused, DownloadAccounts, ::testing::Bool());

// An uninstall takes the game's own download with it, paused or interrupted, staging and all; pressed while
// that download runs, it says why it waits and leaves the download and the game as they are.
TEST_F(DownloadQueue, AnUninstallDropsTheGamesOwnDownloadOrSaysWhyItWaits) {
    enum class Left { Running, Paused, Interrupted };
    // The uninstall has ended, not only removed the folder: the next install is not refused as busy.
    const auto uninstalled = [&] {
        return !fs::exists(game_dir()) && !context.content_activity->is_busy(kGame) && label() == "INSTALAR";
    };
    for (const Left left : {Left::Running, Left::Paused, Left::Interrupted}) {
        const auto name = static_cast<int>(left);
        publish();
        install();
        fs::remove(game_dir() / "data" / "world.pak");
        win().library().check_game_files();
        ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
        const std::string world = "/cdn/" + object_of("data/world.pak");
        if (left == Left::Interrupted)
            backend.route("GET", world, halvenport::testing::ScriptedReply{.status = 404, .body = "gone"});
        else
            publish({.stall = true});
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] { return fs::exists(staging()); })) << name;
        if (left == Left::Paused) win().downloads().pause_resume_download();
        if (left != Left::Running) {
            ASSERT_TRUE(wait_for([&] {
                return win().downloads().download_paused() && !context.content_activity->downloading_game();
            })) << name;
        }
        const std::size_t toasts_before = toasts.size();

        win().library().uninstall_game();
        if (left == Left::Running) {
            ASSERT_TRUE(run_posted_jobs());
            ASSERT_EQ(toasts.size(), toasts_before + 1);
            EXPECT_EQ(toasts.back().title, "Download em andamento");
            EXPECT_EQ(toasts.back().message, "Pause ou cancele o download para desinstalar o jogo.");
            EXPECT_TRUE(win().downloads().download_active());
            EXPECT_TRUE(fs::exists(game_dir() / "README.txt"));
            win().downloads().cancel_download();
            ASSERT_TRUE(wait_for([&] { return !fs::exists(staging()) && !context.content_activity->is_busy(kGame); }));
            win().library().uninstall_game();
            ASSERT_TRUE(wait_for([&] { return uninstalled(); }));
            continue;
        }
        ASSERT_TRUE(wait_for([&] { return uninstalled() && !fs::exists(staging()); })) << name;
        ASSERT_TRUE(run_posted_jobs());
        drain();
        EXPECT_FALSE(win().downloads().download_pending()) << name;
        EXPECT_FALSE(win().downloads().download_paused()) << name;
        EXPECT_EQ(win().downloads().download_queue_count(), 0) << name;
        EXPECT_EQ(toasts.size(), toasts_before) << name;
        EXPECT_FALSE(fs::exists(staging())) << name;
    }
}

// Damage a deep check found stays on the card until a download repairs it: a quick look at the card, as
// selecting the game again makes, cannot see a changed file of the right size.
TEST_F(DownloadQueue, DamageFoundByACheckStaysOnTheCardUntilRepaired) {
    install();
    const fs::path world = game_dir() / "data" / "world.pak";
    const std::string published = read_file_bytes(world);
    std::string damaged = published;
    damaged[damaged.size() / 2] ^= 0x5a;
    write_file_bytes(world, damaged);
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();

    const auto look_again = [&] {
        win().library().select_game("the-gloam");
        EXPECT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
        win().library().select_game(QString::fromLatin1(kGame));
        EXPECT_TRUE(wait_for([&] {
            return status() != "Buscando atualizações..." && status() != "Versão não disponível" &&
                   status() != "Verificando arquivos locais...";
        })) << status();
    };
    look_again();
    EXPECT_EQ(status(), "1 arquivos pendentes para download");
    EXPECT_NE(label(), "JOGAR");
    win().library().run_game_action();
    EXPECT_TRUE(launches.empty()) << "the damaged program is not started";

    ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();
    EXPECT_EQ(read_file_bytes(world), published);
    look_again();
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
    EXPECT_EQ(label(), "JOGAR");
}

// A queued download of a game its account no longer owns is dropped with its staging: the running download's
// end does not start it.
TEST_F(DownloadQueue, AQueuedDownloadOfAGameNoLongerOwnedIsDroppedWithItsStaging) {
    // The account whose owned list changes is the one signed in, as after a sign-in.
    context.sessions->replace(context.new_session({backend.base_url(), "", "u-1"}));
    publish_second();
    const auto night = hold_second_night();
    second_install_sets_the_first_aside({}, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(listed(win().downloads().download_queue()), std::vector<std::string>{"emberfold "});
    ASSERT_TRUE(fs::exists(staging()));

    halvenport::testing::fetch_into_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam", kSecond};
    });
    services.library->build_library_model();
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    ASSERT_TRUE(wait_for([&] { return !fs::exists(staging()); }));

    const std::string world = "/cdn/" + object_of("data/world.pak");
    const std::size_t asked = backend.requests_to(world).size();
    publish();
    night.release();
    ASSERT_TRUE(wait_for([&] { return installed(kSecond) && !win().downloads().download_pending(); }));
    ASSERT_TRUE(run_posted_jobs());
    drain();
    EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    EXPECT_EQ(backend.requests_to(world).size(), asked);
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_FALSE(installed(kGame));
}

// The account's paused or interrupted download of a game it no longer owns goes with its staging once the
// owned list is rebuilt without it, as its queued ones do, and the user is told why.
TEST_F(DownloadQueue, APausedOrInterruptedDownloadOfAGameNoLongerOwnedIsDroppedWithItsStagingAndSaysWhy) {
    context.sessions->replace(context.new_session({backend.base_url(), "", "u-1"}));
    const std::string world = "/cdn/" + object_of("data/world.pak");
    const auto own = [&](std::vector<std::string> games) {
        halvenport::testing::fetch_into_record(context.config, [&](hc::state::config::LauncherConfig& state) {
            state.auth_user->owned_game_ids = std::move(games);
        });
        services.library->build_library_model();
    };
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "paused");
        own({"the-gloam", kGame, kSecond});
        win().library().select_game(kGame);
        ASSERT_TRUE(wait_for([&] { return label() == "INSTALAR" && !fs::exists(staging()); })) << status();
        if (interrupted)
            backend.route("GET", world, halvenport::testing::ScriptedReply{.status = 404, .body = "gone"});
        else
            publish({.stall = true});
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] { return fs::exists(staging()); }));
        if (!interrupted) win().downloads().pause_resume_download();
        ASSERT_TRUE(wait_for(
            [&] { return win().downloads().download_paused() && !context.content_activity->downloading_game(); }));
        const std::size_t toasts_before = toasts.size();

        own({"the-gloam", kSecond});
        // Told once the staged bytes are gone, as the toast says.
        ASSERT_TRUE(wait_for([&] { return toasts.size() > toasts_before; }));
        EXPECT_FALSE(fs::exists(staging()));
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_FALSE(win().downloads().download_paused());
        EXPECT_FALSE(win().downloads().download_pending());
        EXPECT_EQ(win().downloads().download_queue_count(), 0);
        EXPECT_EQ(win().downloads().download_game_name(), "");
        ASSERT_EQ(toasts.size(), toasts_before + 1);
        EXPECT_EQ(toasts.back().title, "Download cancelado");
        EXPECT_EQ(toasts.back().message,
                  "Emberfold não está mais na sua biblioteca. Os arquivos temporários foram excluídos.");
        EXPECT_FALSE(installed(kGame));
        EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    }
}

// A list of owned games asked for before a download began may predate the purchase it follows (one made on
// the web): it drops nothing, and the download, its staged bytes and its card stay. A list asked for after it
// began drops it, and says so once its staged bytes are gone.
TEST_F(DownloadQueue, AnOwnedListAskedForBeforeTheDownloadBeganDropsNothing) {
    context.sessions->replace(context.new_session({backend.base_url(), "", "u-1"}));
    const hc::state::AccountRecordWriter record(context.config);
    const hc::state::AccountRequest asked_before = record.ask();
    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return label() == "INSTALAR"; })) << status();
    publish({.stall = true});
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return fs::exists(staging()); }));
    const std::size_t toasts_before = toasts.size();

    ASSERT_TRUE(record.change_with_reply(asked_before, [](hc::state::config::LauncherConfig& state) {
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam", kSecond};
        return true;
    }));
    services.library->build_library_model();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(win().downloads().download_pending());
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_TRUE(fs::exists(staging()));
    EXPECT_EQ(toasts.size(), toasts_before);

    halvenport::testing::fetch_into_record(context.config, [](hc::state::config::LauncherConfig& state) {
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam", kSecond};
    });
    services.library->build_library_model();
    ASSERT_TRUE(wait_for([&] { return toasts.size() == toasts_before + 1; }));
    EXPECT_FALSE(fs::exists(staging())) << "said before its staged bytes were gone";
    EXPECT_EQ(toasts.back().title, "Download cancelado");
    EXPECT_FALSE(win().downloads().download_pending());
}

// The downloads page names each download as what it is: one interrupted is not called paused, and one the
// user paused, waiting for the user, is not counted as waiting in the queue.
TEST_F(DownloadQueue, TheSummaryNamesAnInterruptedDownloadAsInterrupted) {
    const std::string world = "/cdn/" + object_of("data/world.pak");
    backend.route("GET", world, halvenport::testing::ScriptedReply{.status = 404, .body = "gone"});
    win().library().run_game_action();
    ASSERT_TRUE(
        wait_for([&] { return win().downloads().download_paused() && !context.content_activity->downloading_game(); }));
    win().downloads().open_downloads_page();
    settle();
    EXPECT_TRUE(win().downloads().download_interrupted());
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Download interrompido");
    EXPECT_NE(item("downloadsInProgressSection"), nullptr);
    EXPECT_EQ(item("downloadsQueueSection"), nullptr);
}

TEST_F(DownloadQueue, APausedDownloadLeftInTheQueueIsCountedAsPausedNotAsWaiting) {
    second_install_sets_the_first_aside({}, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(win().downloads().download_waiting_count(), 0);
    ASSERT_TRUE(wait_for([&] { return installed(kSecond) && !win().downloads().download_pending(); }));
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(win().downloads().download_queue_count(), 1);
    EXPECT_EQ(win().downloads().download_waiting_count(), 0);
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "1 download pausado");
}

// A partial download that an earlier run left in staging (a quit, a crash) is listed at start as paused,
// with what staging holds of it as done, and does not start by itself; its card's RETOMAR goes on with it
// from there.
class PartialDownloadAtStart : public DownloadQueue {
protected:
    PartialDownloadAtStart() { launch_game.reset(); }
    void SetUp() override {
        write_file_bytes(staging() / "complete" / "README.txt", "Emberfold\n");
        DownloadQueue::SetUp();
    }
    // The object bytes of the published files whose path `counts`, as a size text.
    std::string object_bytes(const std::function<bool(const std::string&)>& counts) const {
        std::uint64_t bytes = 0;
        for (const auto& file : publication.manifest.files)
            if (counts(file.path)) bytes += file.object_size;
        return halvenport::core::content::format_download_size(bytes);
    }
};

TEST_F(PartialDownloadAtStart, IsShownAsThePausedDownloadWithItsStagedBytesAndResumesFromThem) {
    ASSERT_NE(win().library().selected_game_id(), kGame);
    ASSERT_TRUE(wait_for([&] { return win().downloads().download_paused(); }));
    const std::string staged = object_bytes([](const std::string& path) { return path == "README.txt"; });
    const std::string total = object_bytes([](const std::string&) { return true; });
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_EQ(win().downloads().download_done_size().toStdString(), staged);
    EXPECT_EQ(win().downloads().download_total_size().toStdString(), total);
    EXPECT_FALSE(win().downloads().download_interrupted());
    drain();
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    // Paused as the launcher before this one left it: neither waiting in the queue nor counted there.
    win().downloads().open_downloads_page();
    settle();
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), "Download pausado");
    EXPECT_NE(item("downloadsInProgressSection"), nullptr);
    EXPECT_EQ(item("downloadsQueueSection"), nullptr);
    EXPECT_EQ(text("label", "downloadPauseButton"), "RETOMAR DOWNLOAD");
    win().set_current_page(1);

    // Its card, looked at again, offers to go on with it.
    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return label() == "RETOMAR" && status() == "3 arquivos pendentes para download"; }))
        << status();
    EXPECT_EQ(win().library().status_detail_text().toStdString(), "Tamanho total do download: " + total);
    win().library().run_game_action();
    EXPECT_EQ(win().downloads().download_done_size().toStdString(), staged);
    EXPECT_EQ(win().downloads().download_total_size().toStdString(), total);
    ASSERT_TRUE(wait_for([&] { return installed(kGame); }));
    EXPECT_EQ(win().downloads().download_queue_count(), 0);
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");
}

// ---------------------------------------------------------------------------------------------------
// Moving an installation

class MoveInstall : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(second());
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
            state.path_override = root / "config.json";
            state.library_folders = {{library(), "Principal", true}, {second(), "Disco Rápido", false}};
        });
        services.library->refresh_library_folder_models();
    }

    fs::path second() const { return root / "fast"; }
    std::string saved_config() { return halvenport::test::read_file_bytes(root / "config.json"); }
};

TEST_F(MoveInstall, MovesAnInstalledGameToTheSecondFolderAndItStillVerifies) {
    install();
    const std::string world = halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak");
    services.library->refresh_library_folder_models();
    // The rows are measured on the runtime and arrive on the UI loop.
    ASSERT_TRUE(wait_for([&] {
        const auto& built = win().library().library_folder_rows().rows();
        return built.size() == 2 && built[0].installed_count == 1;
    }));
    const auto rows = win().library().library_folder_rows().rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].games_summary, "1 jogo(s): Emberfold");
    EXPECT_EQ(rows[0].installed_count, 1);
    EXPECT_TRUE(rows[0].is_default);
    EXPECT_EQ(rows[1].games_summary, "Nenhum jogo instalado");
    EXPECT_FALSE(rows[1].free_space.isEmpty());

    win().library().open_move_install(QString::fromLatin1(kGame));
    settle();
    ASSERT_NE(item("moveInstallDialog"), nullptr);
    EXPECT_EQ(text("subtitle", "moveInstallDialog"), "Emberfold");
    EXPECT_EQ(text("currentPath"), game_dir().string());
    // The folder the game is in is no destination: only the other one is offered.
    EXPECT_EQ(text("label", "moveDestinationRow0"), "Disco Rápido");
    EXPECT_EQ(item("moveDestinationRow1"), nullptr);
    EXPECT_EQ(item("defaultFolderBadge"), nullptr);

    // The row's request, raised without letting the move's own results in yet.
    win().library().confirm_move_install(QString::fromLatin1(kGame), rows[1].path);
    EXPECT_TRUE(win().library().move_in_progress());
    EXPECT_EQ(text("bannerText"), "Movendo arquivos da instalação... Aguarde.");
    EXPECT_EQ(item("moveDestinationList"), nullptr);
    EXPECT_EQ(item("moveDialogCancelButton"), nullptr);

    ASSERT_TRUE(wait_for([&] { return !win().library().move_install_open(); }));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "success");
    EXPECT_EQ(toasts[0].title, "Jogo Movido com Sucesso");
    EXPECT_EQ(toasts[0].message, "Instalação transferida para " + second().string());
    const fs::path moved = second() / kGame;
    EXPECT_EQ(halvenport::test::read_file_bytes(moved / "data" / "world.pak"), world);
    EXPECT_FALSE(fs::exists(game_dir()));
    EXPECT_NE(saved_config().find(second().string()), std::string::npos);
    EXPECT_EQ(win().library().library_folder_label(), "Disco Rápido");
    ASSERT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows()[1].installed_count == 1; }));

    // The game is looked at again where it now lives, and a deep check finds every file in place.
    ASSERT_TRUE(wait_for([&] { return status() == "Todos os arquivos atualizados!"; })) << status();
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "Todos os arquivos atualizados!"; })) << status();
    win().library().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].install_dir, moved.string());
}

TEST_F(MoveInstall, IsRefusedWhileTheGameDownloads) {
    publish({.stall = true});
    win().library().run_game_action();
    ASSERT_TRUE(win().downloads().download_active());
    win().library().open_move_install(QString::fromLatin1(kGame));
    win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second().string()));
    EXPECT_FALSE(win().library().move_install_open());
    EXPECT_FALSE(win().library().move_in_progress());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].title, "Falha ao Mover Jogo");
    EXPECT_EQ(toasts[0].message, hc::content::kBusyWithDownloadText);
    EXPECT_TRUE(fs::is_empty(second()));
    EXPECT_TRUE(win().downloads().download_active());

    // Paused with staged files is refused too: the staging belongs to the current folder.
    win().downloads().pause_resume_download();
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second().string()));
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].message, hc::content::kBusyWithDownloadText);
}

TEST_F(MoveInstall, AFailedCopyLosesNothingAndLeavesNoPartialCopy) {
    install();
    const std::string world = halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak");

    // Files may not grow past 64 KiB while the copy runs: the world file cannot be copied.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second().string()));
    const bool ended = wait_for([&] { return !win().library().move_in_progress(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(ended);

    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Falha ao Mover Jogo");
    EXPECT_FALSE(toasts[0].message.empty());
    EXPECT_FALSE(fs::exists(second() / kGame));
    EXPECT_EQ(halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak"), world);
    EXPECT_TRUE(hc::content::read_installed_marker(game_dir()).has_value());
    context.config->read(
        [&](const hc::state::config::LauncherConfig& state) { EXPECT_TRUE(state.game_locations.empty()); });
    EXPECT_EQ(win().library().library_folder_label(), "Principal");
}

}  // namespace
