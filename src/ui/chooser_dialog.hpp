#pragma once

#include <QFileDialog>
#include <QString>

#include <filesystem>

class QLabel;
class QPushButton;
class QWidget;

namespace halvenport::ui {

// Qt's own file and folder dialog in the launcher's look: a frameless window with a dark title bar of its
// own (the window manager's frame would be the only light one, and its margins shifted the dialog at every
// reopening). In folder mode it also takes a folder that is not made yet: Qt's dialog greys "Abrir" out for
// a typed folder that does not exist and refuses it, while the folder being changed (a default library
// never used) may well not exist. UI thread only.
class ChooserDialog final : public QFileDialog {
public:
    ChooserDialog();

    // Opens at `wanted` when it is a folder; else at its nearest parent that is, with the missing names
    // typed in, so "Abrir" at once answers `wanted` itself; else at the home folder.
    void start_at(const std::filesystem::path& wanted);

    // What "Abrir" answered: the folder typed when it is not made yet, else Qt's own choice.
    QStringList chosen() const;

    // The typed folder when it is not made yet and lies below a folder that is there; else empty.
    std::filesystem::path new_folder() const;

protected:
    void accept() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kTitleHeight = 40;

    QPushButton* accept_button() const;

    QWidget* m_title_bar = nullptr;
    QLabel* m_title = nullptr;
};

// The folder itself when it is there, else its nearest parent that is; empty when none is or the path
// is not absolute.
std::filesystem::path nearest_existing_folder(const std::filesystem::path& wanted);

}  // namespace halvenport::ui
