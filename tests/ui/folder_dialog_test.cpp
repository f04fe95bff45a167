// The built-in folder dialog (the one shown when no file-chooser portal answers) on a screen smaller
// than its window: where it opens, the language of Qt's own buttons, and that it stays on the screen.
// The process makes its own off-screen screen, so it has its own entry.

#include "ui/application.hpp"
#include "ui/file_chooser.hpp"
#include "ui/style.hpp"

#include "qt_wait.hpp"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

namespace halvenport::test {
namespace {

class FolderDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::install_qt_translations(); }

    void TearDown() override { close(); }

    // Cancels the shown dialog; its window goes too (outside exec(), deferred deletes wait for a send).
    void close() {
        if (m_shown != nullptr) QMetaObject::invokeMethod(m_shown, "reject");
        m_shown = nullptr;
        EXPECT_TRUE(wait_until([&] { return m_answered; })) << "the dialog never answered its cancel";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the built-in folder dialog titled `title` at `start`; the window that shows it.
    QQuickWindow* open(const QString& title, const std::filesystem::path& start) {
        m_answered = false;
        m_chooser->choose({.title = title, .filters = {}, .folder = true, .start_folder = start},
                          [this](std::optional<std::filesystem::path>) { m_answered = true; });
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || window->title() != title) continue;
            m_shown = window->findChild<QObject*>(QStringLiteral("chooser_dialog"));
            return qobject_cast<QQuickWindow*>(window);
        }
        return nullptr;
    }

    // The folder the dialog lists, as its breadcrumb bar and list show it.
    static QString listed_folder(QQuickWindow& window) {
        for (QObject* object : window.findChildren<QObject*>())
            if (object->inherits("QQuickFolderDialogImpl"))
                return object->property("currentFolder").toUrl().toLocalFile();
        return {};
    }

    static QStringList button_texts(QQuickWindow& window) {
        QStringList texts;
        for (QObject* object : window.findChildren<QObject*>())
            if (object->inherits("QQuickDialogButtonBox"))
                for (QObject* button : object->findChildren<QObject*>())
                    if (button->inherits("QQuickAbstractButton")) texts << button->property("text").toString();
        return texts;
    }

    std::shared_ptr<ui::FileChooser> m_chooser =
        ui::make_dialog_file_chooser([](const ui::FileChooserRequest&, const QString& error) {
            ADD_FAILURE() << "the built-in dialog failed: " << error.toStdString();
        });
    QObject* m_shown = nullptr;
    bool m_answered = true;
};

TEST_F(FolderDialog, OpensAtTheFolderBeingChosenOrItsNearestParent) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::filesystem::path base = root.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Jogos/Biblioteca"))));
    struct Case {
        const char* name;
        std::filesystem::path start;
        QString expected;
    };
    const Case cases[] = {
        {"the folder itself", base / "Jogos/Biblioteca", root.filePath(QStringLiteral("Jogos/Biblioteca"))},
        {"a folder that is gone", base / "Jogos/Removida", root.filePath(QStringLiteral("Jogos"))},
        {"a folder gone with its parent", base / "Antiga/Jogos/Biblioteca", root.path()},
        {"no folder", {}, QDir::homePath()},
        {"a relative path", "Jogos", QDir::homePath()},
    };
    for (const auto& c : cases) {
        QQuickWindow* window = open(QString::fromUtf8(c.name), c.start);
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_TRUE(wait_until([&] { return listed_folder(*window) == c.expected; }))
            << c.name << ": lists " << listed_folder(*window).toStdString() << ", not " << c.expected.toStdString();
        close();
    }
}

TEST_F(FolderDialog, ButtonsReadQtsPortugueseTexts) {
    QTranslator catalogue;
    if (!catalogue.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Portuguese catalogue is not installed in "
                     << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const QString open_text = catalogue.translate("QPlatformTheme", "Open");
    const QString cancel_text = catalogue.translate("QPlatformTheme", "Cancel");
    ASSERT_FALSE(open_text.isEmpty());
    ASSERT_FALSE(cancel_text.isEmpty());

    QQuickWindow* window = open(QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), {});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wait_until([&] { return button_texts(*window).size() == 2; }))
        << button_texts(*window).join(u',').toStdString();
    const QStringList texts = button_texts(*window);
    EXPECT_TRUE(texts.contains(open_text)) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(cancel_text)) << texts.join(u',').toStdString();
}

TEST_F(FolderDialog, StaysWithinTheScreensAvailableGeometry) {
    QQuickWindow* window = open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), {});
    ASSERT_NE(window, nullptr);
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry()))
        << "window " << window->x() << "," << window->y() << " " << window->width() << "x" << window->height() << " on "
        << available.width() << "x" << available.height();
    // The dialog itself lies wholly inside its window, once it is laid out.
    for (QObject* object : window->findChildren<QObject*>()) {
        if (!object->inherits("QQuickFolderDialogImpl")) continue;
        ASSERT_TRUE(wait_until([&] {
            return object->property("opened").toBool() &&
                   object->property("width").toReal() == object->property("implicitWidth").toReal() &&
                   object->property("height").toReal() == object->property("implicitHeight").toReal();
        }));
        const QRectF dialog(object->property("x").toReal(), object->property("y").toReal(),
                            object->property("width").toReal(), object->property("height").toReal());
        EXPECT_TRUE(QRectF(QPointF(0, 0), window->size()).contains(dialog))
            << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height();
    }
    // For a look by eye: FOLDER_DIALOG_GRAB=/tmp/dialog.png saves what the window draws.
    if (const QString grab = qEnvironmentVariable("FOLDER_DIALOG_GRAB"); !grab.isEmpty()) {
        EXPECT_TRUE(window->grabWindow().save(grab));
    }
}

}  // namespace
}  // namespace halvenport::test

int main(int argc, char** argv) {
    // A screen smaller than the dialog's window, as a small laptop's with its panel left out.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!config.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 720, "height": 460}]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    halvenport::ui::apply_app_style();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
