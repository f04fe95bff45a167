#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace halvenport::ui {

// What the user is asked to pick.
struct FileChooserRequest {
    QString title;
    // Name filters in Qt's form, e.g. "Imagens (*.png *.jpg)"; ignored when picking a folder.
    QStringList filters;
    bool folder = false;
    // Where the chooser opens: the folder being changed. Empty, or gone with all its parents, is the
    // home folder; a folder that is gone opens at its nearest parent that is still there.
    std::filesystem::path start_folder = {};
    // Asked for someone who may leave before answering (an account at a switch): once a stop is requested,
    // from any thread, the chooser closes its dialog and answers nothing picked.
    std::stop_token stop = {};
};

// A local path the user picked, or nothing when the chooser was cancelled or answered with
// something that is not a local file.
using FileChooserDone = std::function<void(std::optional<std::filesystem::path>)>;

// The desktop's file chooser, asked without blocking: `done` runs once, on the UI thread.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual void choose(const FileChooserRequest& request, FileChooserDone done) = 0;
};

// Why a chooser could not be shown at all (not a cancel): the request is answered with nothing
// right after, so the caller ends as on a cancel and this reports it to the user.
using FileChooserFailed = std::function<void(const FileChooserRequest& request, const QString& error)>;

// The chooser the launcher uses on this desktop: the portal on the session bus, else Qt's dialogs.
std::shared_ptr<FileChooser> make_desktop_file_chooser(FileChooserFailed failed);

// Asks org.freedesktop.portal.FileChooser on `bus` and waits for its Response; when no portal is
// on the bus or the call fails, the request goes to `fallback` instead.
std::shared_ptr<FileChooser> make_portal_file_chooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback);

// Qt's own file or folder dialog in a window of its own, for desktops without the portal. Nothing is
// chosen for the user: accepted at once, a folder dialog answers the folder it shows. Without the
// QApplication its widgets need, the request goes to `failed` and shows no window.
std::shared_ptr<FileChooser> make_dialog_file_chooser(FileChooserFailed failed);

}  // namespace halvenport::ui
