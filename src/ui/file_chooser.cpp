#include "ui/file_chooser.hpp"

#include "base/module_logger.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include <utility>

namespace halvenport::ui {

namespace {

constexpr auto log = base::module_logger<"halvenport::ui::file_chooser">;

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

class PortalFileChooser final : public FileChooser {
public:
    PortalFileChooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback)
        : m_bus(std::move(bus)), m_fallback(std::move(fallback)) {
        qDBusRegisterMetaType<PortalFilterPattern>();
        qDBusRegisterMetaType<QList<PortalFilterPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
    }

    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        if (!portal_present()) {
            log().debug("No file chooser portal on the session bus; using the built-in dialog");
            m_fallback->choose(request, std::move(done));
            return;
        }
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
                                 log().warn({{"error", reply.error().message().toStdString()}},
                                            "The file chooser portal failed; using the built-in dialog");
                                 if (auto answer = pending->take_done()) fallback->choose(request, std::move(answer));
                                 return;
                             }
                             pending->listen(reply.value().path());
                         });
    }

private:
    bool portal_present() const {
        if (!m_bus.isConnected()) return false;
        QDBusConnectionInterface* bus = m_bus.interface();
        if (bus == nullptr) return false;
        if (bus->isServiceRegistered(kPortalService)) return true;
        // A portal the bus starts on demand counts too.
        const QDBusMessage names = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
        const QDBusMessage reply = m_bus.call(names, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().front().toStringList().contains(kPortalService);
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

class DialogFileChooser final : public FileChooser {
public:
    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        if (!m_engine) m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get());
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
Window {
    id: host
    required property bool folder
    required property string dialog_title
    required property var name_filters
    signal chosen(url location)
    signal cancelled()
    width: 760
    height: 520
    title: dialog_title
    visible: true
    Loader {
        active: host.folder
        sourceComponent: FolderDialog {
            title: host.dialog_title
            onAccepted: host.chosen(selectedFolder)
            onRejected: host.cancelled()
            Component.onCompleted: open()
        }
    }
    Loader {
        active: !host.folder
        sourceComponent: FileDialog {
            title: host.dialog_title
            nameFilters: host.name_filters
            onAccepted: host.chosen(selectedFile)
            onRejected: host.cancelled()
            Component.onCompleted: open()
        }
    }
    onClosing: host.cancelled()
}
)"),
                          QUrl());
        QObject* window = component.createWithInitialProperties({{QStringLiteral("folder"), request.folder},
                                                                 {QStringLiteral("dialog_title"), request.title},
                                                                 {QStringLiteral("name_filters"), request.filters}});
        if (window == nullptr) {
            log().warn({{"error", component.errorString().toStdString()}}, "The built-in file dialog failed");
            done(std::nullopt);
            return;
        }
        auto* reply = new DialogReply(std::move(done));
        reply->setParent(window);
        QObject::connect(window, SIGNAL(chosen(QUrl)), reply, SLOT(accepted(QUrl)));
        QObject::connect(window, SIGNAL(cancelled()), reply, SLOT(rejected()));
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

}  // namespace

std::shared_ptr<FileChooser> make_portal_file_chooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback) {
    return std::make_shared<PortalFileChooser>(std::move(bus), std::move(fallback));
}

std::shared_ptr<FileChooser> make_dialog_file_chooser() {
    return std::make_shared<DialogFileChooser>();
}

std::shared_ptr<FileChooser> make_desktop_file_chooser() {
    return make_portal_file_chooser(QDBusConnection::sessionBus(), make_dialog_file_chooser());
}

}  // namespace halvenport::ui

#include "file_chooser.moc"
