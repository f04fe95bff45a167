// The downloads page and the move-install dialog in the main window, driven by the window state alone.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "library/downloads_state.hpp"
#include "library/interface/library_folder_item.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Loads the main window's QML against a real state object and checks the items it shows. A test
// writes to the state, usually lets the harness settle, then looks items up by name and reads
// their text, geometry or presence. Clicks go the other way: handlers set on the state record what
// the window asked for. The base fixture owns state, harness and lookups; one derived fixture
// turns to the downloads page, the other opens the move dialog with two folders. The state keeps
// its values through a test, so each step builds on the setters before it.
class WindowPages : public ::testing::Test {
protected:
    void SetUp() override {
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1000, 700});
        // A fatal failure leaves only this function: a derived SetUp still runs its own lines, and
        // gtest then skips the test body.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // Looks below `within` when it is given, itself found from the root first. The scope matters
    // because names repeat: "value" exists in the network, progress and time cells. Null when
    // either the scope or the item is absent, so a null result can also mean that the scope is
    // gone.
    QQuickItem* item(const char* name, const char* within = nullptr) {
        QQuickItem* base = within ? find(root, QString::fromLatin1(within)) : root;
        return base ? find(base, QString::fromLatin1(name)) : nullptr;
    }
    // An absent item gives a marker instead of a null access, so a plain text comparison reports
    // it, and a test can expect the absence itself, as the peak line's does. It is distinct from
    // "", which is an item that is there with no text.
    std::string text(const char* name, const char* within = nullptr) {
        QQuickItem* found = item(name, within);
        return found ? found->property("text").toString().toStdString() : std::string("<absent>");
    }

    // The window is loaded with this object's address, so it is declared before the harness:
    // members are destroyed in reverse order, and the state outlives the harness.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
};

class DownloadsPageView : public WindowPages {
protected:
    // The base must come first, since it loads the window. The settle lets the page change take
    // effect before a test looks for the page's items.
    void SetUp() override {
        WindowPages::SetUp();
        state.set_current_page(4);
        harness.settle();
    }
};

// Up to the 1300 case the margin stays at 24 and the content takes the rest: 1000 - 2 * 24 = 952.
// At 1600 the content is 1280 wide and centred, so the margin becomes (1600 - 1280) / 2 = 160.
TEST_F(DownloadsPageView, ColumnKeepsItsMarginsAndStacksTheBlocksFromTheTop) {
    struct Case {
        int width;
        double margin;
        double content;
    };
    for (const Case c : {Case{1000, 24, 952}, Case{1300, 24, 1252}, Case{1600, 160, 1280}}) {
        window->resize(c.width, 760);
        harness.settle();
        // The rectangles below are taken from these pointers, so a missing block ends the test
        // here under its own name.
        for (const char* name : {"downloadsPage", "downloadsSummaryCard", "downloadsEmptyState"})
            ASSERT_NE(item(name), nullptr) << name;
        const QRectF page = window_rect(item("downloadsPage"));
        const QRectF card = window_rect(item("downloadsSummaryCard"));
        const QRectF empty = window_rect(item("downloadsEmptyState"));
        EXPECT_DOUBLE_EQ(card.x() - page.x(), c.margin) << c.width;
        EXPECT_DOUBLE_EQ(card.width(), c.content) << c.width;
        EXPECT_DOUBLE_EQ(card.y() - page.y(), 24) << c.width;
        EXPECT_DOUBLE_EQ(empty.y(), card.bottom() + 24) << c.width;
        EXPECT_DOUBLE_EQ(empty.height(), 180) << c.width;
        EXPECT_DOUBLE_EQ(empty.width(), c.content) << c.width;
    }
}

// The empty state's button stays inside the card's border, centred under the texts, with its label whole.
TEST_F(DownloadsPageView, EmptyStateButtonFitsInsideTheCard) {
    for (const int width : {1040, 1300, 1600}) {
        window->resize(width, 640);
        harness.settle();
        QQuickItem* card = item("downloadsEmptyState");
        ASSERT_NE(card, nullptr) << width;
        const QRectF outer = window_rect(card);
        // In QML `border` is a grouped property, an object of its own, so its width is read
        // through that object and not from the card.
        const double border = card->property("border").value<QObject*>()->property("width").toDouble();
        // With a border of zero the bounds below would only hold the button to the card's outer
        // edge.
        ASSERT_GE(border, 1.0);
        const QRectF button = window_rect(item("libraryButton"));
        EXPECT_GE(button.left(), outer.left() + border) << width;
        EXPECT_LE(button.right(), outer.right() - border) << width;
        EXPECT_NEAR(button.center().x(), outer.center().x(), 0.5) << width;
        EXPECT_EQ(button.height(), 32) << width;
        QQuickItem* label = item("label", "libraryButton");
        ASSERT_NE(label, nullptr);
        // The implicit width is what the whole text needs; a narrower label would be cut or would
        // spill over.
        EXPECT_GE(label->width(), label->implicitWidth()) << width;
        EXPECT_EQ(label->property("text").toString(), "VER MINHA BIBLIOTECA");
    }
}

// The in-progress section and the pause button exist when either flag is set. The empty state
// needs both flags clear and nothing queued, so one queued game is enough to remove it.
TEST_F(DownloadsPageView, SummaryFollowsTheTwoFlags) {
    // These four values stay set through every case. The idle rows therefore show that "0 B/s", "0
    // B / 0 B" and "--" come from the flags, not from empty values.
    state.downloads().set_download_done_size(QStringLiteral("12.0 MB"));
    state.downloads().set_download_total_size(QStringLiteral("40.0 MB"));
    state.downloads().set_download_eta_text(QStringLiteral("3m 7s"));
    state.downloads().set_download_network_rate(QStringLiteral("2.0 MB/s"));
    struct Case {
        bool active, paused;
        int queued;
        const char* subtitle;
        const char* network;
        const char* progress;
        const char* time;
        bool button, section, empty;
        // Of the queue, those that start by themselves; the rest wait for the user.
        int waiting = -1;  // all of them
        bool interrupted = false;
    };
    // The subtitle says what is there: nothing, a download under way, a paused one, or those in the queue.
    const Case cases[] = {
        {false, false, 0, "Todos os jogos estão atualizados", "0 B/s", "0 B / 0 B", "--", false, false, true},
        {true, false, 0, "Download e instalação em andamento", "2.0 MB/s", "12.0 MB de 40.0 MB", "3m 7s", true, true,
         false},
        {false, true, 0, "Download pausado", "0 B/s", "12.0 MB de 40.0 MB", "Pausado", true, true, false},
        {true, true, 0, "Download e instalação em andamento", "2.0 MB/s", "12.0 MB de 40.0 MB", "Pausado", true, true,
         false},
        {false, true, 2, "Download pausado", "0 B/s", "12.0 MB de 40.0 MB", "Pausado", true, true, false},
        {false, false, 1, "1 download na fila", "0 B/s", "0 B / 0 B", "--", false, false, false},
        {false, false, 3, "3 downloads na fila", "0 B/s", "0 B / 0 B", "--", false, false, false},
        {true, false, 3, "Download e instalação em andamento", "2.0 MB/s", "12.0 MB de 40.0 MB", "3m 7s", true, true,
         false},
        // Each download is named as what it is: interrupted, paused and waiting for the user, or waiting to start.
        {false, true, 0, "Download interrompido", "0 B/s", "12.0 MB de 40.0 MB", "Pausado", true, true, false, -1,
         true},
        {false, true, 2, "Download interrompido", "0 B/s", "12.0 MB de 40.0 MB", "Pausado", true, true, false, 1, true},
        {false, false, 1, "1 download pausado", "0 B/s", "0 B / 0 B", "--", false, false, false, 0},
        {false, false, 2, "2 downloads pausados", "0 B/s", "0 B / 0 B", "--", false, false, false, 0},
        {false, false, 3, "1 download na fila", "0 B/s", "0 B / 0 B", "--", false, false, false, 1},
        {false, false, 3, "2 downloads na fila", "0 B/s", "0 B / 0 B", "--", false, false, false, 2},
    };
    // All five values are set in every round, because the state would otherwise carry the last
    // case's into this one.
    for (const Case& c : cases) {
        state.downloads().set_download_active(c.active);
        state.downloads().set_download_paused(c.paused);
        state.downloads().set_download_queue_count(c.queued);
        // A case that leaves out `waiting` has its whole queue waiting: 3 queued gives 3, "3
        // downloads na fila". With 1 waiting out of 3 the subtitle counts only that one, and with
        // 0 out of 2 it becomes "2 downloads pausados".
        state.downloads().set_download_waiting_count(c.waiting < 0 ? c.queued : c.waiting);
        state.downloads().set_download_interrupted(c.interrupted);
        harness.settle();
        const std::string label = std::string(c.subtitle) + (c.paused ? " paused" : "") + " queued " +
                                  std::to_string(c.queued) + " waiting " + std::to_string(c.waiting);
        EXPECT_EQ(text("subtitle", "downloadsSummaryCard"), c.subtitle) << label;
        EXPECT_EQ(text("value", "networkCell"), c.network) << label;
        EXPECT_EQ(text("value", "progressCell"), c.progress) << label;
        EXPECT_EQ(text("value", "timeCell"), c.time) << label;
        // The items are expected to be gone from the tree, not just hidden, so presence is
        // compared and not visibility.
        EXPECT_EQ(item("downloadPauseButton") != nullptr, c.button) << label;
        EXPECT_EQ(item("downloadsInProgressSection") != nullptr, c.section) << label;
        EXPECT_EQ(item("downloadsEmptyState") != nullptr, c.empty) << label;
        // With both flags set the cells split: the subtitle and network rate follow the active
        // flag, while the time cell and this button follow the paused one.
        if (c.button) {
            EXPECT_EQ(text("label", "downloadPauseButton"), c.paused ? "RETOMAR DOWNLOAD" : "PAUSAR DOWNLOAD");
        }
    }
}

// A long name or failure message stays inside the running row's card, cut at its edge, and the cancel button
// keeps its place at the card's right end.
TEST_F(DownloadsPageView, TheRunningRowsLongTextsStayInsideItsCard) {
    const QString error = QStringLiteral(
        "Falha ao baixar data/world.pak: o servidor de conteúdo respondeu 503 Service Unavailable depois de "
        "três tentativas; verifique a conexão com a internet ou tente novamente mais tarde");
    struct Case {
        QString name, status, detail;
    };
    const Case cases[] = {
        {QStringLiteral("Emberfold"), QStringLiteral("Download interrompido"), error},
        {QStringLiteral("Emberfold"), error, QString()},
        {QStringLiteral("Emberfold: Edição Definitiva com Todos os Capítulos, Trilha Sonora e Livro de Arte Digital "
                        "das Terras de Cinza"),
         QStringLiteral("Baixando [2/3]: 46%"), QStringLiteral("data/world.pak (300.0 MB/600.0 MB - 2.0 MB/s)")},
    };
    for (const QSize size : {QSize(1040, 640), QSize(1300, 760)}) {
        window->resize(size);
        for (const Case& c : cases) {
            // Either flag brings up the in-progress section; without one there would be no card to
            // measure.
            state.downloads().set_download_paused(true);
            state.downloads().set_download_game_name(c.name);
            state.downloads().set_download_status_line(c.status);
            state.downloads().set_download_detail_line(c.detail);
            harness.settle();
            QQuickItem* card = item("card", "downloadsInProgressSection");
            ASSERT_NE(card, nullptr);
            // The card's padding is 20 on each side, so the button is held to the content's right
            // edge and not to the card's.
            const QRectF inner = window_rect(card).adjusted(20, 20, -20, -20);
            const QRectF cancel = window_rect(item("cancelButton"));
            const std::string at = std::to_string(size.width()) + " " + c.status.left(20).toStdString();
            EXPECT_LE(cancel.right(), inner.right() + 0.5) << at;
            // However long the texts, the button may not be squeezed narrower than it is tall.
            EXPECT_GE(cancel.width(), cancel.height()) << at;
            for (const char* name : {"gameName", "statusLine", "downloadDetailText"}) {
                QQuickItem* line = item(name, "downloadsInProgressSection");
                // The second case has an empty detail, whose line must then be absent: an item
                // present but empty would draw nothing and fail the check for a width above zero.
                if (line == nullptr) continue;
                const QRectF box = window_rect(line);
                // What is drawn: the text's own width from the box's left, however the box was sized.
                const double drawn = line->property("contentWidth").toDouble();
                EXPECT_LE(box.left() + drawn, cancel.left() + 0.5) << at << " " << name;
                // A property that cannot be read converts to 0, which would pass the edge check
                // above unnoticed.
                EXPECT_GT(drawn, 0) << at << " " << name;
            }
        }
    }
}

// A peak of "0 B/s" counts as unknown, just as an empty one does. In the last case neither flag is
// set, so the whole section is gone and a known peak shows nowhere.
TEST_F(DownloadsPageView, PeakLineOnlyForAKnownPeakOfALiveDownload) {
    struct Case {
        bool active;
        const char* peak;
        const char* shown;
    };
    for (const Case c : {Case{true, "", "<absent>"}, Case{true, "0 B/s", "<absent>"},
                         Case{true, "5.0 MB/s", "• Pico: 5.0 MB/s"}, Case{false, "5.0 MB/s", "<absent>"}}) {
        state.downloads().set_download_active(c.active);
        state.downloads().set_download_peak_rate(QString::fromUtf8(c.peak));
        harness.settle();
        EXPECT_EQ(text("peakRateText"), c.shown) << c.peak;
    }
}

TEST_F(DownloadsPageView, PercentReadsAsTheStatusLineAndTheBarStaysInItsTrack) {
    state.downloads().set_download_active(true);
    struct Case {
        double fraction;
        const char* percent;
        double filled;
    };
    for (const Case c :
         {Case{0, "0% concluído", 0}, Case{0.125, "12% concluído", 0.125}, Case{0.456, "46% concluído", 0.456},
          Case{1, "100% concluído", 1}, Case{1.2, "100% concluído", 1}, Case{-0.5, "0% concluído", 0}}) {
        state.downloads().set_download_progress(c.fraction);
        harness.settle();
        EXPECT_EQ(text("percentText"), c.percent) << c.fraction;
        const double track = item("track")->width();
        EXPECT_NEAR(item("fill")->width(), track * c.filled, 0.01) << c.fraction;
    }
}

TEST_F(DownloadsPageView, SizeLineEndsWithThePauseOrTheRemainingTime) {
    state.downloads().set_download_active(true);
    // With no remaining time, phase or pause the line ends after the sizes, without a dangling
    // bullet.
    EXPECT_EQ(text("sizeLine"), "0 B / 0 B");
    state.downloads().set_download_eta_text(QStringLiteral("42s restantes"));
    EXPECT_EQ(text("sizeLine"), "0 B / 0 B • 42s restantes");
    // A phase text stands in for the remaining time.
    state.downloads().set_download_phase_text(QStringLiteral("Validando..."));
    EXPECT_EQ(text("sizeLine"), "0 B / 0 B • Validando...");
    // The remaining time and the phase are both still set here, so this shows that the pause
    // outranks them.
    state.downloads().set_download_paused(true);
    EXPECT_EQ(text("sizeLine"), "0 B / 0 B • Pausado");
}

TEST_F(DownloadsPageView, QueueRowsStartTheirGameAndCountsComeFromTheWindow) {
    DownloadListItem first;
    first.game_id = QStringLiteral("ember-keep");
    first.name = QStringLiteral("Ember Keep");
    // Copying keeps the name, so both rows read "Ember Keep" and only the id tells their games
    // apart.
    DownloadListItem second = first;
    second.game_id = QStringLiteral("tides");
    // A single space is a detail like any other and is shown as given; only an empty one, as in
    // the first row, falls back to "Na fila de download".
    second.detail = QStringLiteral(" ");
    second.trailing_text = QStringLiteral("2.10 GB");
    state.downloads().download_queue().set_rows({first, second});
    // Deliberately not the number of rows: two rows under a heading of (1) show that the count is
    // read from the state.
    state.downloads().set_download_queue_count(1);
    harness.settle();
    EXPECT_EQ(text("title", "downloadsQueueSection"), "AGUARDANDO NA FILA (1)");
    EXPECT_EQ(text("secondLine", "downloadsQueueRow0"), "Na fila de download");
    EXPECT_EQ(text("secondLine", "downloadsQueueRow1"), " ");
    EXPECT_EQ(text("trailingText", "downloadsQueueRow1"), "2.10 GB");
    // A queued game hides the empty state even with nothing running.
    EXPECT_EQ(item("downloadsEmptyState"), nullptr);

    QString started;
    state.downloads().on_start_queued_download().set_handler([&](const QString& id) { started = id; });
    // Clicking the second row shows that the handler gets that row's own id and not the first
    // one's.
    harness.click_item(item("button", "downloadsQueueRow1"));
    EXPECT_EQ(started, "tides");
}

class MoveDialogView : public WindowPages {
protected:
    void SetUp() override {
        WindowPages::SetUp();
        LibraryFolderItem main;
        main.label = QStringLiteral("Principal");
        main.path = QStringLiteral("/games");
        main.free_space = QStringLiteral("10.0 GB");
        main.is_default = true;
        LibraryFolderItem other;
        other.label = QStringLiteral("Outro");
        // This folder has no free space text and is not the default, which gives the tests a row
        // without either to set against the first.
        other.path = QStringLiteral("/mnt/other");
        state.library().library_folder_rows().set_rows({main, other});
        state.library().set_move_game_id(QStringLiteral("emberfold"));
        state.library().set_move_install_open(true);
        // The dialog only asks to be closed; the state decides. Without this handler the flag
        // would stay set after a cancel or a backdrop click.
        state.library().on_close_move_install().set_handler([this] { state.library().set_move_install_open(false); });
        harness.settle();
    }
};

TEST_F(MoveDialogView, EmptyValuesShowTheirFallbacks) {
    EXPECT_EQ(text("subtitle", "moveInstallDialog"), "Gerenciador de Armazenamento");
    EXPECT_EQ(text("currentPath"), "Diretório padrão da biblioteca");
    EXPECT_EQ(text("freeSpace", "moveDestinationRow0"), "10.0 GB livres");
    // An empty size leaves the text empty, not a lone "livres".
    EXPECT_EQ(text("freeSpace", "moveDestinationRow1"), "");
    EXPECT_NE(item("defaultFolderBadge", "moveDestinationRow0"), nullptr);
    EXPECT_EQ(item("defaultFolderBadge", "moveDestinationRow1"), nullptr);
    state.library().set_move_in_progress(true);
    harness.settle();
    EXPECT_EQ(text("bannerText"), "Movendo arquivos, aguarde...");
    EXPECT_EQ(window_rect(item("moveProgressBanner")).height(), 60);

    // The rows go while the move is still on; clearing the flag then brings back the choosing
    // view, now with no folder to offer.
    state.library().library_folder_rows().set_rows({});
    state.library().set_move_in_progress(false);
    harness.settle();
    EXPECT_NE(item("noOtherFoldersNotice"), nullptr);
}

TEST_F(MoveDialogView, RowsAskToMoveAndTheBackdropClosesOnlyWhileChoosing) {
    QString moved_game;
    QString moved_to;
    // Stands in for the launcher: it records the request and marks the move as started, which is
    // what removes the list and both buttons checked below.
    state.library().on_confirm_move_install().set_handler([&](const QString& game, const QString& folder) {
        moved_game = game;
        moved_to = folder;
        state.library().set_move_in_progress(true);
    });
    const QRectF list = window_rect(item("moveDestinationList"));
    // Two rows of 64 with a gap of 8 between them, 136 in all.
    EXPECT_DOUBLE_EQ(list.height(), 64 * 2 + 8);
    EXPECT_DOUBLE_EQ(list.width(), 472);
    harness.click_item(item("moveFace", "moveDestinationRow1"));
    EXPECT_EQ(moved_game, "emberfold");
    EXPECT_EQ(moved_to, "/mnt/other");
    EXPECT_EQ(item("moveDestinationList"), nullptr);
    EXPECT_EQ(item("moveInstallCloseButton"), nullptr);
    EXPECT_EQ(item("moveDialogCancelButton"), nullptr);

    // While moving, a click beside the card does nothing; once done, it closes the dialog.
    const QPoint beside(10, static_cast<int>(window_rect(item("backdrop")).bottom()) - 10);
    harness.click(beside);
    // The fixture's handler would have cleared this flag, so its being set means that the click
    // asked for nothing.
    EXPECT_TRUE(state.library().move_install_open());
    state.library().set_move_in_progress(false);
    harness.settle();
    // The same point as before: only the progress flag has changed, so it alone decides whether
    // the backdrop closes the dialog.
    harness.click(beside);
    EXPECT_FALSE(state.library().move_install_open());
}

TEST_F(MoveDialogView, CancelClosesWithoutMoving) {
    bool moved = false;
    // Set only to notice a move that should not be asked for; the closing itself goes through the
    // fixture's handler.
    state.library().on_confirm_move_install().set_handler([&](const QString&, const QString&) { moved = true; });
    harness.click_item(item("moveDialogCancelButton"));
    EXPECT_FALSE(state.library().move_install_open());
    EXPECT_FALSE(moved);
}

}  // namespace
