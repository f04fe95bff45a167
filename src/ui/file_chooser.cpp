#include "ui/file_chooser.hpp"

#include "base/module_logger.hpp"
#include "ui/chooser_dialog.hpp"
#include "ui/style.hpp"

#include <QApplication>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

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

// The folder itself when it is there, else its nearest parent that is; the home folder when none is.
QString start_folder_path(const std::filesystem::path& wanted) {
    const std::filesystem::path folder = nearest_existing_folder(wanted);
    return folder.empty() ? QDir::homePath() : QFile::decodeName(QByteArray::fromStdString(folder.string()));
}

// A folder request for a folder not made yet, below one that is: "Abrir" at once must answer it, and only
// the built-in dialog can name a folder that is not there (the portal's folder chooser opens at a folder).
bool wants_new_folder(const FileChooserRequest& request) {
    if (!request.folder) return false;
    const std::filesystem::path shown = nearest_existing_folder(request.start_folder);
    return !shown.empty() && shown != request.start_folder;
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

// Runs `job` on `context`'s thread once `stop` is requested, which may happen on any thread. Destroyed before
// `context`, the watch runs nothing more; a job already on its way is dropped with `context`.
using StopWatch = std::unique_ptr<std::stop_callback<std::function<void()>>>;
StopWatch when_stopped(const std::stop_token& stop, QObject* context, std::function<void()> job) {
    if (!stop.stop_possible()) return nullptr;
    return std::make_unique<std::stop_callback<std::function<void()>>>(
        stop, [context, job = std::move(job)] { QMetaObject::invokeMethod(context, job, Qt::QueuedConnection); });
}

}  // namespace

// One portal request: listens for the Response on its request path and answers once. Closed before the
// answer, it asks the portal to close its dialog (org.freedesktop.portal.Request.Close, after which no
// Response comes) and answers nothing picked.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, FileChooserDone done, const std::stop_token& stop)
        : m_bus(std::move(bus)), m_done(std::move(done)), m_stop(when_stopped(stop, this, [this] { close(); })) {}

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

    // The portal answered the call with the request's own path, which is the one to listen on (an older
    // portal may not take the path asked for). A request closed meanwhile closes the dialog there now.
    void opened(const QString& path) {
        m_call_answered = true;
        if (m_closed) {
            send_close(path);
            deleteLater();
            return;
        }
        listen(path);
    }

    void close() {
        if (!m_done || m_closed) return;
        file_chooser_log().info("File chooser closed: the one it was asked for has left");
        m_closed = true;
        // Until the call is answered the request may not be there yet: it is closed once the path is known.
        if (m_call_answered) send_close(m_path);
        auto done = take_done();
        done(std::nullopt);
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
        // A closed request waits for the call's answer, which names what to close.
        if (!m_closed || m_call_answered) deleteLater();
    }

    void send_close(const QString& path) {
        if (path.isEmpty()) return;
        (void)m_bus.asyncCall(
            QDBusMessage::createMethodCall(kPortalService, path, kRequestInterface, QStringLiteral("Close")));
    }

    QDBusConnection m_bus;
    FileChooserDone m_done;
    QString m_path;
    bool m_call_answered = false;
    bool m_closed = false;
    // Last, so it is gone before anything it reaches.
    StopWatch m_stop;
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
        if (request.stop.stop_requested()) {
            done(std::nullopt);
            return;
        }
        if (wants_new_folder(request)) {
            file_chooser_log().debug("The folder to choose is not made yet; using the built-in dialog, which names it");
            m_fallback->choose(request, std::move(done));
            return;
        }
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
        if (request.stop.stop_requested()) {
            done(std::nullopt);
            return;
        }
        file_chooser_log().debug("No file chooser portal on the session bus; using the built-in dialog");
        m_fallback->choose(request, std::move(done));
    }

    void open(const FileChooserRequest& request, FileChooserDone done) {
        // Left while the bus was asked whether a portal is there: nothing is shown.
        if (request.stop.stop_requested()) {
            done(std::nullopt);
            return;
        }
        const QString token = QStringLiteral("halvenport%1").arg(++m_serial);
        QString sender = m_bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        auto* pending = new PortalRequest(m_bus, std::move(done), request.stop);
        // Listening before the call, so a Response that comes at once is not missed.
        pending->listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

        QVariantMap options;
        options.insert(QStringLiteral("handle_token"), token);
        options.insert(QStringLiteral("modal"), true);
        // The portal's folder is a NUL-terminated byte string ("ay"), as the file system names it.
        QByteArray start = QFile::encodeName(start_folder_path(request.start_folder));
        start.append('\0');
        options.insert(QStringLiteral("current_folder"), start);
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
                                 FileChooserDone answer = pending->take_done();
                                 pending->deleteLater();
                                 if (answer) fallback->choose(request, std::move(answer));
                                 return;
                             }
                             pending->opened(reply.value().path());
                         });
    }

    QDBusConnection m_bus;
    std::shared_ptr<FileChooser> m_fallback;
    int m_serial = 0;
};

}  // namespace

namespace {

// The size the dialog asks for, within the available part of its screen (panels left out), centred on it.
void fit_on_screen(QWidget& dialog) {
    // Made first, so the platform knows the frame, and the frame fits on the screen too.
    dialog.winId();
    const QWindow* window = dialog.windowHandle();
    const QScreen* screen =
        window != nullptr && window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
    const QRect available = screen->availableGeometry();
    const QSize room = available.marginsRemoved(frame).size();
    const QSize size = QSize(760, 520).boundedTo(room).expandedTo(dialog.minimumSizeHint().boundedTo(room));
    dialog.resize(size);
    // A window's position is its frame's.
    const QSize framed = size.grownBy(frame);
    dialog.move(available.x() + (available.width() - framed.width()) / 2,
                available.y() + (available.height() - framed.height()) / 2);
}

// Qt's own widget dialog: in folder mode it lists the folder shown with nothing selected, "Abrir" takes
// that folder, and a subfolder only once the user selects it. It draws with Fusion and the launcher's dark
// palette, whatever widget style the desktop sets. A dialog is kept, hidden, for the next request rather
// than destroyed: Qt's dialog writes its history to a settings file, with a flush, as it is destroyed, and
// that must not happen on the UI thread while the launcher runs.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(FileChooserFailed failed) : m_failed(std::move(failed)) {}

    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        if (request.stop.stop_requested()) {
            done(std::nullopt);
            return;
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            fail(request, std::move(done), QStringLiteral("the built-in dialog needs a QApplication"));
            return;
        }
        ChooserDialog& dialog = idle_dialog();
        dialog.setWindowTitle(request.title);
        if (request.folder) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dialog.setOption(QFileDialog::ShowDirsOnly, false);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilters(request.filters);
        }
        dialog.start_at(request.start_folder);
        fit_on_screen(dialog);
        // Closed as a cancel is: its answer is nothing picked.
        const std::uint64_t serial = ++m_serial;
        m_waiting[&dialog] =
            Waiting{std::move(done), serial, when_stopped(request.stop, &dialog, [this, shown = &dialog, serial] {
                        // The dialog may answer another request by now.
                        const auto waiting = m_waiting.find(shown);
                        if (waiting == m_waiting.end() || waiting->second.serial != serial) return;
                        file_chooser_log().info("File chooser closed: the one it was asked for has left");
                        shown->reject();
                    })};
        dialog.open();
    }

private:
    ChooserDialog& idle_dialog() {
        for (const auto& dialog : m_dialogs)
            if (!m_waiting.contains(dialog.get())) return *dialog;
        if (m_style == nullptr) m_style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
        auto& dialog = *m_dialogs.emplace_back(std::make_unique<ChooserDialog>());
        dialog.setObjectName(QStringLiteral("chooser_dialog"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
        dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
        if (m_style != nullptr) {
            dialog.setStyle(m_style.get());
            for (QWidget* part : dialog.findChildren<QWidget*>()) part->setStyle(m_style.get());
        }
        dialog.setPalette(dark_palette());
        QObject::connect(&dialog, &QDialog::finished, &dialog, [this, &dialog](int result) {
            const auto waiting = m_waiting.find(&dialog);
            if (waiting == m_waiting.end()) return;
            FileChooserDone reply = std::move(waiting->second.done);
            m_waiting.erase(waiting);
            std::optional<std::filesystem::path> chosen;
            const QStringList picked = dialog.chosen();
            if (result == QDialog::Accepted && !picked.isEmpty())
                chosen = local_path(QUrl::fromLocalFile(picked.front()));
            if (reply) reply(std::move(chosen));
        });
        return dialog;
    }

    void fail(const FileChooserRequest& request, FileChooserDone done, const QString& error) {
        file_chooser_log().warn({{"error", error.toStdString()}}, "The built-in file dialog failed");
        if (m_failed) m_failed(request, error);
        done(std::nullopt);
    }

    FileChooserFailed m_failed;
    // Kept for the process: the dialogs' widgets point at it. Declared first, so it outlives them.
    std::unique_ptr<QStyle> m_style;
    // Every dialog made, shown or hidden; one per request open at the same time.
    std::vector<std::unique_ptr<ChooserDialog>> m_dialogs;
    struct Waiting {
        FileChooserDone done;
        std::uint64_t serial = 0;
        StopWatch stop;
    };
    std::uint64_t m_serial = 0;
    // Declared after the dialogs, so each watch goes before the dialog it reaches.
    std::map<const QFileDialog*, Waiting> m_waiting;
};

}  // namespace

std::shared_ptr<FileChooser> make_portal_file_chooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback) {
    return std::make_shared<PortalFileChooser>(std::move(bus), std::move(fallback));
}

std::shared_ptr<FileChooser> make_dialog_file_chooser(FileChooserFailed failed) {
    return std::make_shared<DialogFileChooser>(std::move(failed));
}

std::shared_ptr<FileChooser> make_desktop_file_chooser(FileChooserFailed failed) {
    return make_portal_file_chooser(QDBusConnection::sessionBus(), make_dialog_file_chooser(std::move(failed)));
}

}  // namespace halvenport::ui

#include "file_chooser.moc"
