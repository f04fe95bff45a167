#include "ui/file_chooser.hpp"

#include "base/module_logger.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <system_error>
#include <utility>

namespace halvenport::ui {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto file_chooser_log = base::module_logger<"halvenport::ui::file_chooser">;

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

}  // namespace

// One glob of a portal filter: (0, "*.png").
struct PortalFilterPattern {
    uint kind = 0;
    QString pattern;
};

// A named portal filter: ("Imagens", [(0, "*.png"), (0, "*.jpg")]).
struct PortalFilter {
    QString name;
    QList<PortalFilterPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilterPattern& pattern) {
    out.beginStructure();
    out << pattern.kind << pattern.pattern;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilterPattern& pattern) {
    in.beginStructure();
    in >> pattern.kind >> pattern.pattern;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& filter) {
    out.beginStructure();
    out << filter.name << filter.patterns;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& filter) {
    in.beginStructure();
    in >> filter.name >> filter.patterns;
    in.endStructure();
    return in;
}

}  // namespace halvenport::ui

Q_DECLARE_METATYPE(halvenport::ui::PortalFilterPattern)
Q_DECLARE_METATYPE(halvenport::ui::PortalFilter)

namespace halvenport::ui {

namespace {

// A local path from a chooser's answer; anything that is not a local file counts as cancelled.
std::optional<std::filesystem::path> local_path(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdString());
}

// "Imagens (*.png *.jpg)" -> ("Imagens", [(0, "*.png"), (0, "*.jpg")]).
QList<PortalFilter> portal_filters(const QStringList& filters) {
    static const QRegularExpression form(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    QList<PortalFilter> out;
    for (const QString& text : filters) {
        PortalFilter filter;
        const auto match = form.match(text);
        filter.name = match.hasMatch() ? match.captured(1).trimmed() : text;
        const QString globs = match.hasMatch() ? match.captured(2) : text;
        for (const QString& glob : globs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) filter.patterns.append({0, glob});
        if (!filter.patterns.isEmpty()) out.append(filter);
    }
    return out;
}

}  // namespace

// One portal request: listens for the Response on its request path and answers once.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, FileChooserDone done) : m_bus(std::move(bus)), m_done(std::move(done)) {}

    void listen(const QString& path) {
        if (path == m_path) return;
        if (!m_path.isEmpty())
            m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(response(uint, QVariantMap)));
        m_path = path;
        m_bus.connect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(response(uint, QVariantMap)));
    }

    // Hands the request over (to the fallback) without answering it here.
    FileChooserDone take_done() {
        stop();
        return std::exchange(m_done, nullptr);
    }

public slots:
    void response(uint code, const QVariantMap& results) {
        if (!m_done) return;
        std::optional<std::filesystem::path> chosen;
        if (code == 0) {
            const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
            if (!uris.isEmpty()) chosen = local_path(QUrl(uris.front()));
        }
        auto done = take_done();
        done(std::move(chosen));
    }

private:
    void stop() {
        if (!m_path.isEmpty())
            m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(response(uint, QVariantMap)));
        m_path.clear();
        deleteLater();
    }

    QDBusConnection m_bus;
    FileChooserDone m_done;
    QString m_path;
};

namespace {

// Runs `on_reply` on the UI thread with the reply (or the error) once the call is answered.
template <class F>
void when_answered(const QDBusPendingCall& call, F on_reply) {
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [on_reply = std::move(on_reply)](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         on_reply(finished->reply());
                     });
}

QDBusMessage bus_call(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

bool first_argument_is(const QDBusMessage& reply, const auto& test) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           test(reply.arguments().front());
}

class PortalFileChooser final : public FileChooser, public std::enable_shared_from_this<PortalFileChooser> {
public:
    PortalFileChooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback)
        : m_bus(std::move(bus)), m_fallback(std::move(fallback)) {
        qDBusRegisterMetaType<PortalFilterPattern>();
        qDBusRegisterMetaType<QList<PortalFilterPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
    }

    // Whether a portal is there is asked without waiting: the running portal first, then one the bus
    // starts on demand.
    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        if (!m_bus.isConnected()) {
            use_fallback(request, std::move(done));
            return;
        }
        QDBusMessage owner = bus_call(QStringLiteral("NameHasOwner"));
        owner << kPortalService;
        when_answered(m_bus.asyncCall(owner, kNameCheckMs),
                      [self = weak_from_this(), request, done = std::move(done)](const QDBusMessage& reply) mutable {
                          auto chooser = self.lock();
                          if (!chooser) return;
                          if (first_argument_is(reply, [](const QVariant& value) { return value.toBool(); }))
                              chooser->open(request, std::move(done));
                          else
                              chooser->ask_activatable(request, std::move(done));
                      });
    }

private:
    static constexpr int kNameCheckMs = 2000;

    void ask_activatable(const FileChooserRequest& request, FileChooserDone done) {
        when_answered(m_bus.asyncCall(bus_call(QStringLiteral("ListActivatableNames")), kNameCheckMs),
                      [self = weak_from_this(), request, done = std::move(done)](const QDBusMessage& reply) mutable {
                          auto chooser = self.lock();
                          if (!chooser) return;
                          if (first_argument_is(reply, [](const QVariant& value) {
                                  return value.toStringList().contains(kPortalService);
                              }))
                              chooser->open(request, std::move(done));
                          else
                              chooser->use_fallback(request, std::move(done));
                      });
    }

    void use_fallback(const FileChooserRequest& request, FileChooserDone done) {
        file_chooser_log().debug("No file chooser portal on the session bus; using the built-in dialog");
        m_fallback->choose(request, std::move(done));
    }

    void open(const FileChooserRequest& request, FileChooserDone done) {
        const QString token = QStringLiteral("halvenport%1").arg(++m_serial);
        QString sender = m_bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        auto* pending = new PortalRequest(m_bus, std::move(done));
        // Listening before the call, so a Response that comes at once is not missed.
        pending->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

        QVariantMap options;
        options.insert(QStringLiteral("handle_token"), token);
        options.insert(QStringLiteral("modal"), true);
        if (request.folder) {
            options.insert(QStringLiteral("directory"), true);
        } else if (const auto filters = portal_filters(request.filters); !filters.isEmpty()) {
            options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                           QStringLiteral("org.freedesktop.portal.FileChooser"),
                                                           QStringLiteral("OpenFile"));
        call << QString() << request.title << options;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending,
                         [pending, request, fallback = m_fallback](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             QDBusPendingReply<QDBusObjectPath> reply = *finished;
                             if (reply.isError()) {
                                 file_chooser_log().warn({{"error", reply.error().message().toStdString()}},
                                                         "The file chooser portal failed; using the built-in dialog");
                                 if (auto answer = pending->take_done()) fallback->choose(request, std::move(answer));
                                 return;
                             }
                             pending->listen(reply.value().path());
                         });
    }

    QDBusConnection m_bus;
    std::shared_ptr<FileChooser> m_fallback;
    int m_serial = 0;
};

}  // namespace

// The fallback dialog's window: answers once, when the dialog is accepted or rejected.
class DialogReply : public QObject {
    Q_OBJECT
public:
    explicit DialogReply(FileChooserDone done) : m_done(std::move(done)) {}

public slots:
    void accepted(const QUrl& url) { finish(local_path(url)); }
    void rejected() { finish(std::nullopt); }

private:
    void finish(std::optional<std::filesystem::path> chosen) {
        if (!m_done) return;
        auto done = std::exchange(m_done, nullptr);
        if (parent()) parent()->deleteLater();
        done(std::move(chosen));
    }
    FileChooserDone m_done;
};

namespace {

// The built-in dialogs list files with Qt.labs.folderlistmodel; without it Qt 6.4's FileDialog
// crashes in open() and its FolderDialog opens nothing, so the import is tried first.
constexpr QByteArrayView kDialogProbe = R"(
import QtQml
import QtQuick.Dialogs
import Qt.labs.folderlistmodel
QtObject {}
)";

// The host window stays hidden until its dialog is open, so a dialog that fails leaves no empty window.
constexpr QByteArrayView kDialogHost = R"(
import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
Window {
    id: host
    required property bool folder
    required property string dialog_title
    required property var name_filters
    required property url start_folder
    property bool started: false
    signal chosen(url location)
    signal cancelled()
    width: 760
    height: 520
    title: dialog_title
    visible: false
    // Whether the dialog opened; the window is shown only then.
    function start() {
        started = true
        const opened = dialog.item !== null && dialog.item.visible
        if (opened) visible = true
        return opened
    }
    Loader {
        id: dialog
        active: host.started
        sourceComponent: host.folder ? folder_dialog : file_dialog
    }
    Component {
        id: folder_dialog
        FolderDialog {
            objectName: "chooser_dialog"
            title: host.dialog_title
            currentFolder: host.start_folder
            onAccepted: host.chosen(selectedFolder)
            onRejected: host.cancelled()
            Component.onCompleted: open()
        }
    }
    Component {
        id: file_dialog
        FileDialog {
            objectName: "chooser_dialog"
            title: host.dialog_title
            currentFolder: host.start_folder
            nameFilters: host.name_filters
            onAccepted: host.chosen(selectedFile)
            onRejected: host.cancelled()
            Component.onCompleted: open()
        }
    }
    onClosing: host.cancelled()
}
)";

// The folder itself when it is there, else its nearest parent that is; the home folder when none is.
QUrl start_folder_url(const std::filesystem::path& wanted) {
    std::error_code error;
    for (auto folder = wanted; !folder.empty() && folder.is_absolute(); folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder, error))
            return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
        if (folder == folder.parent_path()) break;
    }
    return QUrl::fromLocalFile(QDir::homePath());
}

// Within the available part of the window's screen (panels left out), centred on it.
void fit_on_screen(QWindow& window) {
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // Made first, so the platform knows the frame, and the frame fits on the screen too.
    window.create();
    const QRect room = screen->availableGeometry().marginsRemoved(window.frameMargins());
    const QSize size(std::min(window.width(), room.width()), std::min(window.height(), room.height()));
    window.resize(size);
    window.setPosition(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2);
}

class DialogFileChooser final : public FileChooser {
public:
    DialogFileChooser(FileChooserFailed failed, QStringList import_paths)
        : m_failed(std::move(failed)), m_import_paths(std::move(import_paths)) {}

    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        if (!m_engine) {
            m_engine = std::make_unique<QQmlEngine>();
            if (!m_import_paths.isEmpty()) m_engine->setImportPathList(m_import_paths);
        }
        QQmlComponent probe(m_engine.get());
        probe.setData(kDialogProbe.toByteArray(), QUrl());
        if (probe.isError()) {
            fail(request, std::move(done), probe.errorString());
            return;
        }
        QQmlComponent component(m_engine.get());
        component.setData(kDialogHost.toByteArray(), QUrl());
        QObject* window = component.createWithInitialProperties(
            {{QStringLiteral("folder"), request.folder},
             {QStringLiteral("dialog_title"), request.title},
             {QStringLiteral("name_filters"), request.filters},
             {QStringLiteral("start_folder"), start_folder_url(request.start_folder)}});
        if (window == nullptr) {
            fail(request, std::move(done), component.errorString());
            return;
        }
        if (auto* shown = qobject_cast<QWindow*>(window)) fit_on_screen(*shown);
        QVariant opened;
        QMetaObject::invokeMethod(window, "start", Q_RETURN_ARG(QVariant, opened));
        if (!opened.toBool()) {
            delete window;
            fail(request, std::move(done), QStringLiteral("the dialog did not open"));
            return;
        }
        auto* reply = new DialogReply(std::move(done));
        reply->setParent(window);
        QObject::connect(window, SIGNAL(chosen(QUrl)), reply, SLOT(accepted(QUrl)));
        QObject::connect(window, SIGNAL(cancelled()), reply, SLOT(rejected()));
    }

private:
    void fail(const FileChooserRequest& request, FileChooserDone done, const QString& error) {
        const QString reason = error.trimmed();
        file_chooser_log().warn({{"error", reason.toStdString()}}, "The built-in file dialog failed");
        if (m_failed) m_failed(request, reason);
        done(std::nullopt);
    }

    FileChooserFailed m_failed;
    QStringList m_import_paths;
    std::unique_ptr<QQmlEngine> m_engine;
};

}  // namespace

std::shared_ptr<FileChooser> make_portal_file_chooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback) {
    return std::make_shared<PortalFileChooser>(std::move(bus), std::move(fallback));
}

std::shared_ptr<FileChooser> make_dialog_file_chooser(FileChooserFailed failed, QStringList import_paths) {
    return std::make_shared<DialogFileChooser>(std::move(failed), std::move(import_paths));
}

std::shared_ptr<FileChooser> make_desktop_file_chooser(FileChooserFailed failed) {
    return make_portal_file_chooser(QDBusConnection::sessionBus(), make_dialog_file_chooser(std::move(failed)));
}

}  // namespace halvenport::ui

#include "file_chooser.moc"
