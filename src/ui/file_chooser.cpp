#include "ui/file_chooser.hpp"

#include "base/module_logger.hpp"

namespace halvenport::ui {

namespace {

constexpr auto log = base::module_logger<"halvenport::ui::file_chooser">;

// Until the desktop's chooser is wired in, every request is answered as cancelled.
class UnavailableFileChooser final : public FileChooser {
public:
    void choose(const FileChooserRequest& request, FileChooserDone done) override {
        log().debug("file chooser \"{}\" is not available in this build", request.title.toStdString());
        done(std::nullopt);
    }
};

}  // namespace

std::shared_ptr<FileChooser> make_desktop_file_chooser() {
    return std::make_shared<UnavailableFileChooser>();
}

}  // namespace halvenport::ui
