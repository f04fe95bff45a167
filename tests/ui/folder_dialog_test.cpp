// The built-in folder dialog (the one shown when no file-chooser portal answers) on a screen smaller
// than its window: where it opens, that it never chooses for the user, the language of its texts, its
// dark look, and that it stays on the screen. The process makes its own off-screen screen, so it has its
// own entry.

#include "ui/application.hpp"
#include "ui/file_chooser.hpp"
#include "ui/style.hpp"

#include "qt_wait.hpp"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>

namespace halvenport::test {
namespace {

class FolderDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::install_qt_translations(); }

    void TearDown() override { close(); }

    // Cancels the shown dialog; it goes too (outside exec(), deferred deletes wait for a send).
    void close() {
        if (m_shown != nullptr) QMetaObject::invokeMethod(m_shown, "reject");
        m_shown = nullptr;
        EXPECT_TRUE(wait_until([&] { return m_answer.has_value(); })) << "the dialog never answered its cancel";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the built-in folder dialog titled `title` at `start`; the dialog shown.
    QFileDialog* open(const QString& title, const std::filesystem::path& start) {
        m_answer.reset();
        m_chooser->choose({.title = title, .filters = {}, .folder = true, .start_folder = start},
                          [this](std::optional<std::filesystem::path> chosen) { m_answer = std::move(chosen); });
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible() || dialog->windowTitle() != title) continue;
            m_shown = dialog;
            return dialog;
        }
        return nullptr;
    }

    // Presses "Abrir" as the user does, and waits for the dialog's answer.
    std::optional<std::filesystem::path> press_open(QFileDialog& dialog) {
        QPushButton* open_button = accept_button(dialog);
        EXPECT_NE(open_button, nullptr);
        if (open_button == nullptr) return std::nullopt;
        EXPECT_TRUE(open_button->isEnabled()) << "\"Abrir\" is greyed out";
        open_button->click();
        EXPECT_TRUE(wait_until([&] { return m_answer.has_value(); })) << "no answer";
        m_shown = nullptr;
        return m_answer.value_or(std::nullopt);
    }

    static QPushButton* accept_button(QFileDialog& dialog) {
        auto* box = dialog.findChild<QDialogButtonBox*>();
        if (box == nullptr) return nullptr;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(button);
        return nullptr;
    }

    // The list of the folder shown, once the file system model has read it.
    static QAbstractItemView* listed(QFileDialog& dialog, int entries) {
        for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || view->model() == nullptr || view->model()->rowCount(view->rootIndex()) < entries)
                continue;
            return view;
        }
        return nullptr;
    }

    std::shared_ptr<ui::FileChooser> m_chooser =
        ui::make_dialog_file_chooser([](const ui::FileChooserRequest&, const QString& error) {
            ADD_FAILURE() << "the built-in dialog failed: " << error.toStdString();
        });
    QFileDialog* m_shown = nullptr;
    std::optional<std::optional<std::filesystem::path>> m_answer = std::optional<std::filesystem::path>();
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
        QFileDialog* dialog = open(QString::fromUtf8(c.name), c.start);
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->directory().absolutePath(), c.expected) << c.name;
        close();
    }
}

// "Abrir" pressed at once takes the folder shown, however many subfolders it lists (the launcher's
// "downloading" among them); a subfolder only once the user selects it.
TEST_F(FolderDialog, OpenPressedAtOnceTakesTheFolderShownAndASubfolderOnlyWhenSelected) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString games = root.filePath(QStringLiteral("games"));
    for (const char* sub : {"downloading", "emberfold", "the-gloam"})
        ASSERT_TRUE(QDir().mkpath(games + QLatin1Char('/') + QLatin1String(sub)));
    const std::filesystem::path shown = games.toStdString();

    QFileDialog* dialog = open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), shown);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return listed(*dialog, 3) != nullptr; })) << "the folder was never listed";
    EXPECT_EQ(press_open(*dialog), shown);

    dialog = open(QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), shown);
    ASSERT_NE(dialog, nullptr);
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(wait_until([&] { return (list = listed(*dialog, 3)) != nullptr; }));
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(list->model());
    const auto* model = qobject_cast<const QFileSystemModel*>(proxy != nullptr ? proxy->sourceModel() : list->model());
    ASSERT_NE(model, nullptr);
    QModelIndex the_gloam = model->index(games + QStringLiteral("/the-gloam"));
    if (proxy != nullptr) the_gloam = proxy->mapFromSource(the_gloam);
    ASSERT_TRUE(the_gloam.isValid());
    list->selectionModel()->select(the_gloam, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->setCurrentIndex(the_gloam);
    EXPECT_EQ(press_open(*dialog), shown / "the-gloam");

    // The next request is served by the same dialog: what was selected then is not chosen now.
    dialog = open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), shown);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return listed(*dialog, 3) != nullptr; }));
    EXPECT_EQ(press_open(*dialog), shown);
}

// The list of names matching what is typed is a window of its own: it goes with the dialog, whichever way the
// dialog is answered, and never stays on screen over the window the dialog was opened from.
TEST_F(FolderDialog, TheTypedNamesSuggestionsCloseWithTheDialog) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char* sub : {"jogos-a", "jogos-b"}) ASSERT_TRUE(QDir(root.path()).mkdir(QString::fromLatin1(sub)));
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "Abrir" : "cancelled");
        QFileDialog* dialog =
            open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), root.path().toStdString());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(wait_until([&] { return listed(*dialog, 2) != nullptr; }));
        auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(typed, nullptr);
        ASSERT_NE(typed->completer(), nullptr);
        typed->setText(QStringLiteral("jog"));
        // The list as typing opens it where a window takes the keyboard (the off-screen one takes none).
        QWidget* suggestions = typed->completer()->popup();
        suggestions->show();
        ASSERT_TRUE(wait_until([&] { return suggestions->isVisible(); })) << "no suggestions shown";
        if (opened) {
            typed->clear();
            press_open(*dialog);
        } else {
            close();
        }
        EXPECT_FALSE(suggestions->isVisible());
    }
}

// The folder being changed may not be made yet (a default library never used): the dialog opens at its
// nearest parent that is there with the missing names typed in, and "Abrir" at once answers that folder,
// never the parent shown (the launcher's own data folder, for the default library).
TEST_F(FolderDialog, AFolderNotMadeYetIsAnsweredWhenOpenIsPressedAtOnce) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("halvenport/logs"))));
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("arquivo"))).open(QIODevice::WriteOnly));
    const std::filesystem::path base = root.path().toStdString();
    const QString data = root.filePath(QStringLiteral("halvenport"));
    struct Case {
        const char* name;
        std::filesystem::path start;
        QString shown;
        QString typed;
    };
    const Case cases[] = {
        {"the default library", base / "halvenport" / "games", data, QStringLiteral("games")},
        {"two names missing", base / "novo" / "jogos", root.path(), QStringLiteral("novo/jogos")},
    };
    for (const auto& c : cases) {
        QFileDialog* dialog = open(QString::fromUtf8(c.name), c.start);
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->directory().absolutePath(), c.shown) << c.name;
        const auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->text(), c.typed) << c.name;
        // Once the folder shown is listed, Qt has judged "Abrir" again.
        ASSERT_TRUE(wait_until([&] { return listed(*dialog, 1) != nullptr; })) << c.name;
        EXPECT_EQ(press_open(*dialog), c.start) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.start)) << c.name << ": the dialog made nothing";
    }

    // Below a file nothing can be made: the dialog opens at the folder above with nothing typed.
    QFileDialog* dialog = open(QStringLiteral("below a file"), base / "arquivo" / "jogos");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), root.path());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QString());
    close();
}

// Qt's dialog saves its history to a settings file, flushed, as it is destroyed: answering a request
// writes nothing, so the UI thread never waits for the disk behind a click on "Abrir".
TEST_F(FolderDialog, AnsweringWritesNoFile) {
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings.path());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFileDialog* dialog =
        open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), root.path().toStdString());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(press_open(*dialog), std::filesystem::path(root.path().toStdString()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QDir(settings.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(settings.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(u' ')
               .toStdString();
}

TEST_F(FolderDialog, TextsArePortuguese) {
    QFileDialog* dialog = open(QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), {});
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Abrir"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(u',').toStdString();

    // Qt's own texts come from its Portuguese catalogue, when that is installed.
    QTranslator catalogue;
    if (!catalogue.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Portuguese catalogue is not installed in "
                     << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const QString look_in = catalogue.translate("QFileDialog", "Look in:");
    ASSERT_FALSE(look_in.isEmpty());
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(look_in)) << labels.join(u',').toStdString();
}

// The list's own texts: a folder's type from Qt's Portuguese catalogue, and its date with Portuguese month
// names, whatever language the system's locale has.
TEST_F(FolderDialog, TheListNamesTypesAndDatesInPortuguese) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("jogos"))));
    QFileDialog* dialog =
        open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), root.path().toStdString());
    ASSERT_NE(dialog, nullptr);
    // The rows the dialog's views show, as its model gives them.
    const QAbstractProxyModel* shown = dialog->proxyModel();
    ASSERT_NE(shown, nullptr);
    const auto* files = qobject_cast<const QFileSystemModel*>(shown->sourceModel());
    ASSERT_NE(files, nullptr);
    const QString folder = root.filePath(QStringLiteral("jogos"));
    ASSERT_TRUE(wait_until([&] { return files->index(folder).isValid(); }));
    const QString type = shown->mapFromSource(files->index(folder, 2)).data().toString();
    const QString date = shown->mapFromSource(files->index(folder, 3)).data().toString();
    QTranslator catalogue;
    if (catalogue.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        EXPECT_EQ(type, QStringLiteral("Pasta"));
    }
    const QDateTime modified = QFileInfo(root.filePath(QStringLiteral("jogos"))).lastModified();
    EXPECT_EQ(date, QLocale(QLocale::Portuguese, QLocale::Brazil).toString(modified, QLocale::ShortFormat));
    EXPECT_EQ(QLocale().toString(QDate(2024, 12, 3), QStringLiteral("MMM")), QStringLiteral("dez."));
}

// The dialog is the window (no frame of another colour around it) and draws with the launcher's dark
// palette: what it paints is dark, corner to corner.
TEST_F(FolderDialog, FillsItsWindowAndIsDark) {
    QFileDialog* dialog = open(QStringLiteral("Selecionar Local de Instalação da Biblioteca"), {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindow());
    // Frameless like every window of the launcher: its own title bar names it.
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    const auto* title = dialog->findChild<QLabel*>(QStringLiteral("chooser_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Selecionar Local de Instalação da Biblioteca"));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), ui::dark_palette().color(QPalette::Window));
    const QImage drawn = dialog->grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    qsizetype dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) dark += drawn.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    EXPECT_GT(dark, drawn.width() * drawn.height() * 9 / 10) << "of " << drawn.width() << "x" << drawn.height();
    // For a look by eye: FOLDER_DIALOG_GRAB=/tmp/dialog.png saves what the dialog draws.
    if (const QString grab = qEnvironmentVariable("FOLDER_DIALOG_GRAB"); !grab.isEmpty()) {
        EXPECT_TRUE(drawn.save(grab));
    }
}

TEST_F(FolderDialog, StaysWithinTheScreensAvailableGeometry) {
    QFileDialog* dialog = open(QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), {});
    ASSERT_NE(dialog, nullptr);
    const QRect available = dialog->screen()->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "dialog " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << available.width() << "x" << available.height();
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
    // The launcher runs a QApplication (its tray is a widget): the dialog is one too.
    QApplication app(argc, argv);
    halvenport::ui::apply_app_style();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
