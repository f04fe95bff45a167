#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace halvenport::ui {

// What the user is asked to pick.
struct FileChooserRequest {
    QString title;
    // Name filters in Qt's form, e.g. "Imagens (*.png *.jpg)"; ignored when picking a folder.
    QStringList filters;
    bool folder = false;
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

// The chooser the launcher uses on this desktop.
std::shared_ptr<FileChooser> make_desktop_file_chooser();

}  // namespace halvenport::ui
