// Renders the windows with test data to PNG files for review: hp_screenshots <output dir>.

#include "qml_harness.hpp"

#include "ui/image_cache.hpp"
#include "ui/main_window_state.hpp"
#include "ui/overlay_window_state.hpp"
#include "ui/style.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(HalvenportPlugin)

namespace {

using namespace halvenport::ui;
using halvenport::ui::testing::QmlHarness;

ImageRef sample_art(const QString& key, QColor from, QColor to) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(16, 16, 32, 32));
    painter.end();
    return ImageCache::shared()->insert(key, image);
}

void fill_library(MainWindowState& state) {
    LibraryGameItem nebula;
    nebula.id = QStringLiteral("nebula-drift");
    nebula.title = QStringLiteral("Nebula Drift");
    nebula.status = QStringLiteral("Instalado");
    nebula.available = true;
    nebula.selected = true;
    nebula.icon = sample_art(QStringLiteral("library/nebula-drift"), QColor("#1d4ed8"), QColor("#60a5fa"));
    LibraryGameItem ember;
    ember.id = QStringLiteral("ember-keep");
    ember.title = QStringLiteral("Ember Keep: The Long Winter of the North");
    ember.status = QStringLiteral("Não instalado");
    ember.available = true;
    LibraryGameItem tides;
    tides.id = QStringLiteral("tides");
    tides.title = QStringLiteral("Tides of Orvek");
    tides.status = QStringLiteral("Indisponível no OS");
    tides.icon = sample_art(QStringLiteral("library/tides"), QColor("#7f1d1d"), QColor("#f59e0b"));
    state.library_games().set_rows({nebula, ember, tides});
    state.set_library_has_games(true);
    state.set_library_count(3);
    state.set_selected_game_title(nebula.title);
}

bool save(QQuickWindow* window, const QString& path) {
    QTest::qWait(600);  // pages fade in over 160 ms
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("screenshots: %s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hp_screenshots <output dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) return 1;
    apply_app_style();
    bool ok = true;

    {
        MainWindowState state;
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        if (window == nullptr) return 1;
        ok &= save(window, out.filePath(QStringLiteral("main_window_empty_library.png")));

        fill_library(state);
        state.set_signed_in(true);
        state.set_wallet_text(QStringLiteral("R$ 125,90"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("main_window.png")));

        harness.hover({120, 50});
        harness.hover({130, 140});
        QTest::qWait(200);
        ok &= save(window, out.filePath(QStringLiteral("main_window_library_dropdown.png")));
        harness.hover({400, 50});
        harness.hover({420, 170});
        QTest::qWait(200);
        ok &= save(window, out.filePath(QStringLiteral("main_window_profile_dropdown.png")));
    }
    {
        QmlHarness harness;
        auto* bar = harness.load(
            QStringLiteral("DialogTitleBar"),
            {{QStringLiteral("title"), QStringLiteral("Informações do Sistema")},
             {QStringLiteral("subtitle"), QStringLiteral("Hardware, sistema e instalação — útil para pedir suporte")},
             {QStringLiteral("icon"), QUrl(QStringLiteral("qrc:/Halvenport/icons/zap.svg"))}},
            {680, 56});
        if (bar == nullptr) return 1;
        ok &= save(harness.window(), out.filePath(QStringLiteral("dialog_title_bar.png")));
    }
    {
        OverlayWindowState state;
        state.set_display_name(QStringLiteral("Marina Costa"));
        state.set_username(QStringLiteral("marina"));
        state.set_account_id(48213);
        state.set_avatar_letter(QStringLiteral("M"));
        state.set_status(QStringLiteral("in_game"));
        state.set_current_game_id(QStringLiteral("nebula-drift"));
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("OverlayWindow.qml"), &state, {460, 580});
        if (window == nullptr) return 1;
        ok &= save(window, out.filePath(QStringLiteral("overlay_window.png")));
    }
    return ok ? 0 : 1;
}
