// The desktop's file chooser against a tiny fake portal on a private session bus: the request the
// portal sees, the answers it gives (a file, a cancel, a URI that is no local file) in file and folder
// mode, the folder it opens at, and the fallback when no portal is on the bus. Then the built-in dialog
// itself.

#include "ui/file_chooser.hpp"

#include "qt_wait.hpp"
#include "recording_file_chooser.hpp"
#include "secret_service_bus.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <deque>
#include <memory>
#include <stop_token>
#include <thread>

namespace halvenport::test {

// org.freedesktop.portal.Request of a dialog left open: records its Close.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // Keeps a reference to the portal's list, so a request must not outlive the portal that made
    // it.
    FakeRequest(QString path, std::vector<QString>& closed) : m_path(std::move(path)), m_closed(closed) {}

public slots:
    void Close() { m_closed.push_back(m_path); }

private:
    QString m_path;
    std::vector<QString>& m_closed;
};

// org.freedesktop.portal.FileChooser: records each OpenFile and, right after its reply, sends the
// next queued Response on the request's path.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // Code 0 with URIs stands for a choice and code 1 for a cancel, as the cases below use them.
    struct Answer {
        uint code;
        QStringList uris;
    };
    struct Call {
        QString title;
        QVariantMap options;
    };

    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Taken from the front, one for each OpenFile. An empty queue leaves the dialog open until the
    // client closes it.
    std::deque<Answer> answers;
    std::vector<Call> calls;
    // The request paths whose dialogs were asked closed.
    std::vector<QString> closed;

public slots:
    // The trailing message parameter is filled in by Qt's D-Bus layer and is not an argument the
    // caller sends; it is how the slot learns who called.
    QDBusObjectPath OpenFile(const QString& parent_window, const QString& title, const QVariantMap& options,
                             const QDBusMessage& message) {
        Q_UNUSED(parent_window);
        calls.push_back({title, options});
        // A unique bus name such as ":1.42" loses its colon and has its dots replaced, giving
        // "1_42", since neither character may stand in an object path element.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        // The path is built from the caller's name and its own handle_token, so a client can work
        // it out before the reply arrives.
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (answers.empty()) {
            // Left open: the request is there to be closed.
            auto request = std::make_unique<FakeRequest>(path, closed);
            // Registering does not transfer ownership, so m_requests keeps the object alive.
            // Moving the unique_ptr there leaves the registered address unchanged.
            m_bus.registerObject(path, request.get(), QDBusConnection::ExportAllSlots);
            m_requests.push_back(std::move(request));
        } else {
            const Answer answer = answers.front();
            answers.pop_front();
            // The zero timer fires after this slot has returned, which puts the Response behind
            // the reply. Path and answer are captured by value because both locals are gone by
            // then, and passing this as context drops the timer if the portal is destroyed first.
            QTimer::singleShot(0, this, [this, path, answer] {
                QVariantMap results;
                // Without URIs the key is left out altogether, so the "no uris" case tests a
                // missing entry and not an empty list.
                if (!answer.uris.isEmpty()) results.insert(QStringLiteral("uris"), answer.uris);
                QDBusMessage response = QDBusMessage::createSignal(
                    path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << answer.code << results;
                m_bus.send(response);
            });
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    std::vector<std::unique_ptr<FakeRequest>> m_requests;
};

namespace {

// Puts client and fake portal on two separate connections to one private bus, so requests and
// signals really travel over D-Bus. The portal starts only in tests that call start_portal(); the
// others see a bus without one.
class FileChooserPortal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ready()) << bus.failure();
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("chooser-client")));
        ASSERT_TRUE(client->isConnected());
    }
    // Connection names are process-wide in Qt and each test uses the same ones, so they are
    // released here for the next test to connect to its own bus.
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("chooser-client"));
        if (portal_bus) {
            portal_bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("chooser-portal"));
        }
    }

    FakePortal& start_portal() {
        portal_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("chooser-portal")));
        portal = std::make_unique<FakePortal>(*portal_bus);
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(portal_bus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                               QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is exported, so a client that finds the service
        // also finds its FileChooser object.
        EXPECT_TRUE(portal_bus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        return *portal;
    }

    // What the chooser answers for `request`, waiting on the event loop.
    std::optional<std::optional<std::filesystem::path>> ask(ui::FileChooser& chooser,
                                                            const ui::FileChooserRequest& request) {
        // The outer optional tells whether the callback ran at all, the inner one whether a path
        // was picked. A cancel is therefore a set outer value holding an empty inner one, and a
        // timeout is an empty outer one.
        std::optional<std::optional<std::filesystem::path>> answer;
        chooser.choose(request, [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
        QElapsedTimer timer;
        timer.start();
        while (!answer && timer.elapsed() < 30'000) {
            // The fake portal lives on this same thread, so its slot, its timer and the client's
            // signal handling all need this loop to run; simply blocking here would leave the
            // request unanswered.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return answer;
    }

    // Declared first and so destroyed last, after the connections that use the bus.
    PrivateSecretService bus{PrivateSecretService::Provider::none};
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> portal_bus;
    std::unique_ptr<FakePortal> portal;
    // Records what reaches the built-in path. Tests where the portal answers expect it to stay
    // empty.
    std::shared_ptr<RecordingFileChooser> fallback = std::make_shared<RecordingFileChooser>();
};

TEST_F(FileChooserPortal, AnswersInFileAndFolderMode) {
    FakePortal& fake = start_portal();
    auto chooser = ui::make_portal_file_chooser(*client, fallback);
    struct Case {
        const char* name;
        bool folder;
        FakePortal::Answer answer;
        std::optional<std::filesystem::path> expected;
    };
    // The first row also checks percent decoding: "foto%20nova.png" must arrive as "foto
    // nova.png". The last three all end in no path, by a cancel code, by a URI that is not a file
    // and by a success without URIs.
    const Case cases[] = {
        {"a file", false, {0, {"file:///home/ana/Imagens/foto%20nova.png"}}, "/home/ana/Imagens/foto nova.png"},
        {"a folder", true, {0, {"file:///mnt/jogos"}}, "/mnt/jogos"},
        {"cancelled", true, {1, {}}, std::nullopt},
        {"not a local file", false, {0, {"https://example.com/a.png"}}, std::nullopt},
        {"no uris", false, {0, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Queued before asking, because OpenFile looks at the queue as soon as it is called and
        // would otherwise leave the dialog open.
        fake.answers.push_back(c.answer);
        const auto answer =
            ask(*chooser, {QStringLiteral("Escolha"), {QStringLiteral("Imagens (*.png *.jpg)")}, c.folder});
        ASSERT_TRUE(answer.has_value()) << c.name << ": no answer";
        EXPECT_EQ(*answer, c.expected) << c.name;
        ASSERT_FALSE(fake.calls.empty());
        const auto& call = fake.calls.back();
        EXPECT_EQ(call.title, "Escolha");
        EXPECT_EQ(call.options.value(QStringLiteral("directory")).toBool(), c.folder) << c.name;
        // Every case passes a filter, but it must reach the portal only when a file is being
        // chosen.
        EXPECT_EQ(call.options.contains(QStringLiteral("filters")), !c.folder) << c.name;
    }
    EXPECT_EQ(fake.calls.size(), std::size(cases));
    EXPECT_TRUE(fallback->requests.empty());
}

// The portal opens where the built-in dialog would: the folder being changed, or its nearest parent that
// is there, as the NUL-terminated byte string the portal reads. A folder not made yet is no folder the
// portal's chooser can answer, so that request goes to the built-in dialog, which names it.
TEST_F(FileChooserPortal, OpensAtTheFolderBeingChosen) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Creates Jogos and Biblioteca but not Removida, which the cases below use as the folder that
    // does not exist.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Jogos/Biblioteca"))));
    const std::filesystem::path base = root.path().toStdString();
    FakePortal& fake = start_portal();
    auto chooser = ui::make_portal_file_chooser(*client, fallback);
    struct Case {
        bool folder;
        std::filesystem::path start;
        // Where the portal should open; empty when the request must go to the fallback instead.
        std::optional<QString> portal_at;
    };
    // A missing Removida gives two results: choosing a file opens the portal at its parent Jogos,
    // while choosing a folder skips the portal. An empty start means the home folder.
    const Case cases[] = {
        {true, base / "Jogos/Biblioteca", root.filePath(QStringLiteral("Jogos/Biblioteca"))},
        {false, base / "Jogos/Removida", root.filePath(QStringLiteral("Jogos"))},
        {true, {}, QDir::homePath()},
        {true, base / "Jogos/Removida", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both counters carry over from case to case, so each round compares against the values
        // from before its own request.
        const std::size_t calls = fake.calls.size();
        const std::size_t fallbacks = fallback->requests.size();
        // A plain cancel is enough, since this test looks at the options sent. It is queued just
        // for portal cases, as an unused answer would be taken by a later request.
        if (c.portal_at) fake.answers.push_back({1, {}});
        ASSERT_TRUE(ask(*chooser, {QStringLiteral("Escolha"), {}, c.folder, c.start}).has_value()) << c.start;
        if (!c.portal_at) {
            EXPECT_EQ(fake.calls.size(), calls) << c.start;
            ASSERT_EQ(fallback->requests.size(), fallbacks + 1) << c.start;
            EXPECT_EQ(fallback->requests.back().start_folder, c.start);
            continue;
        }
        ASSERT_EQ(fake.calls.size(), calls + 1) << c.start;
        // Byte arrays compare with their length, so a path without its closing NUL fails here.
        EXPECT_EQ(fake.calls.back().options.value(QStringLiteral("current_folder")).toByteArray(),
                  QFile::encodeName(*c.portal_at) + QByteArray(1, '\0'))
            << c.start;
    }
}

TEST_F(FileChooserPortal, WithoutAPortalTheFallbackIsAsked) {
    // start_portal() was not called, so nobody on this bus owns the portal's name.
    auto chooser = ui::make_portal_file_chooser(*client, fallback);
    fallback->answers.push_back(std::filesystem::path("/srv/biblioteca"));
    const auto answer = ask(*chooser, {QStringLiteral("Adicionar Pasta de Biblioteca de Jogos"), {}, true});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::filesystem::path("/srv/biblioteca"));
    ASSERT_EQ(fallback->requests.size(), 1u);
    // The fallback must get the caller's own title and mode, not a reduced request.
    EXPECT_EQ(fallback->requests[0].title, "Adicionar Pasta de Biblioteca de Jogos");
    EXPECT_TRUE(fallback->requests[0].folder);
}

// Whether a portal is there is a question to the bus: choose() returns before its answer, which
// then reaches the fallback through the event loop.
TEST_F(FileChooserPortal, AskingReturnsBeforeTheBusAnswers) {
    auto chooser = ui::make_portal_file_chooser(*client, fallback);
    fallback->answers.push_back(std::filesystem::path("/srv/jogos"));
    std::optional<std::optional<std::filesystem::path>> answer;
    chooser->choose({QStringLiteral("Selecionar Diretório da Biblioteca de Jogos"), {}, true},
                    [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
    // No event has been processed since choose() was called, so a fallback asked directly from
    // within it would already show here.
    EXPECT_TRUE(fallback->requests.empty());
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(wait_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::filesystem::path("/srv/jogos"));
    EXPECT_EQ(fallback->requests.size(), 1u);
}

// A request asked for someone who then left (its stop comes from another thread, as an account's scope
// closes): the portal is told to close the dialog it shows, and nothing is picked, whatever comes after.
TEST_F(FileChooserPortal, AStoppedRequestClosesThePortalsDialogAndPicksNothing) {
    // No answer is queued, so OpenFile leaves the dialog open and registers a request object that
    // can be closed.
    FakePortal& fake = start_portal();
    auto chooser = ui::make_portal_file_chooser(*client, fallback);
    std::stop_source left;
    std::optional<std::optional<std::filesystem::path>> answer;
    chooser->choose({.title = QStringLiteral("Foto"), .filters = {}, .folder = false, .stop = left.get_token()},
                    [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
    // The stop has to meet a dialog that is already open, so the test first waits until the portal
    // has seen the call.
    ASSERT_TRUE(wait_until([&] { return fake.calls.size() == 1; }));
    // Stop callbacks run on the thread that requests the stop, so this makes the chooser handle
    // one away from the event loop's thread. Joining at once keeps the captured source valid.
    std::thread([&left] { left.request_stop(); }).join();
    // The answer and the Close take different routes, one within the process and one over the bus,
    // so both are awaited without assuming an order.
    ASSERT_TRUE(wait_until([&] { return answer.has_value() && fake.closed.size() == 1; }));
    EXPECT_EQ(*answer, std::nullopt);
    // The request path ends in the handle token, which ties the Close to this very dialog.
    EXPECT_TRUE(fake.closed.front().endsWith(fake.calls.front().options.value("handle_token").toString()));
    EXPECT_TRUE(fallback->requests.empty());

    // Already left: nothing is asked at all.
    answer.reset();
    // The same source is used again, so its token is stopped before choose() begins. The callback
    // must still run with no path, and the portal's call count must stay at one.
    chooser->choose({.title = QStringLiteral("Foto"), .filters = {}, .folder = false, .stop = left.get_token()},
                    [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
    ASSERT_TRUE(wait_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(fake.calls.size(), 1u);
}

// The built-in dialog, shown by the fallback chooser in its own window.
class FileChooserDialog : public ::testing::Test {
protected:
    std::shared_ptr<ui::FileChooser> chooser() {
        return ui::make_dialog_file_chooser(
            [this](const ui::FileChooserRequest&, const QString& error) { failures.push_back(error); });
    }

    // Looks the dialog up among the application's top-level widgets, since the chooser does not
    // hand it out. Hidden ones are passed over, so a null result also serves to show that a dialog
    // has gone from the screen.
    static QFileDialog* shown_dialog(const QString& title) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget);
                dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        return nullptr;
    }

    std::vector<QString> failures;
};

TEST_F(FileChooserDialog, OpensInItsWindowAndAnswersTheChoiceOrTheCancel) {
    auto dialog = chooser();
    struct Case {
        const char* name;
        bool folder;
        bool accept;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"a folder chosen", true, true, std::filesystem::path("/tmp")},
        {"a folder cancelled", true, false, std::nullopt},
        {"a file cancelled", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The case name doubles as the window title, which keeps the lookup from finding a dialog
        // of another case.
        const QString title = QString::fromUtf8(c.name);
        std::optional<std::optional<std::filesystem::path>> answer;
        dialog->choose({title, {QStringLiteral("Imagens (*.png)")}, c.folder, "/tmp"},
                       [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
        // Looked up without running the event loop first, so choose() must have shown the dialog
        // by the time it returns.
        QFileDialog* shown = shown_dialog(title);
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown->objectName(), "chooser_dialog");
        EXPECT_EQ(shown->fileMode(), c.folder ? QFileDialog::Directory : QFileDialog::ExistingFile) << c.name;
        EXPECT_FALSE(answer.has_value()) << c.name;
        // QFileDialog's accept() is protected, so it is invoked by name through the meta-object,
        // while reject() can be called directly. Nothing is selected beforehand: the accepted
        // folder is the start folder, /tmp.
        if (c.accept)
            QMetaObject::invokeMethod(shown, "accept");
        else
            shown->reject();
        ASSERT_TRUE(wait_until([&] { return answer.has_value(); })) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
    EXPECT_TRUE(failures.empty());
}

// Asked for someone who left before answering: the dialog goes from the screen and nothing is picked.
TEST_F(FileChooserDialog, AStoppedRequestClosesItsDialogAndPicksNothing) {
    auto dialog = chooser();
    std::stop_source left;
    const QString title = QStringLiteral("Foto de quem saiu");
    std::optional<std::optional<std::filesystem::path>> answer;
    dialog->choose({title, {QStringLiteral("Imagens (*.png)")}, false, "/tmp", left.get_token()},
                   [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
    ASSERT_NE(shown_dialog(title), nullptr);
    // The stop arrives from another thread while the widgets belong to this one, so the closing
    // has to be completed through the event loop that the next line waits on.
    std::thread([&left] { left.request_stop(); }).join();
    ASSERT_TRUE(wait_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    // Checked right after the answer without further waiting: the dialog must be off the screen by
    // the time the caller is told.
    EXPECT_EQ(shown_dialog(title), nullptr);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace halvenport::test

#include "file_chooser_test.moc"
