#include "ui/chooser_dialog.hpp"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWindow>

#include <system_error>

namespace halvenport::ui {

namespace fs = std::filesystem;

namespace {

// The path itself or its nearest parent that is there at all (a folder or not); empty when none is.
fs::path first_existing(const fs::path& wanted) {
    std::error_code error;
    for (auto path = wanted; !path.empty(); path = path.parent_path()) {
        if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !error) return path;
        if (path == path.parent_path()) break;
    }
    return {};
}

fs::path local_path(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

QString path_text(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Qt's file model names a folder's type with a text its Portuguese catalogue holds only under the dialog's
// own name, and writes dates in the system's language; the dialog shows both in the interface's.
class InterfaceLanguageModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kTypeColumn && files->isDir(source))
            return QCoreApplication::translate("QFileDialog", "Folder");
        if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

}  // namespace

fs::path nearest_existing_folder(const fs::path& wanted) {
    std::error_code error;
    for (auto folder = wanted; !folder.empty() && folder.is_absolute(); folder = folder.parent_path()) {
        if (fs::is_directory(folder, error)) return folder;
        if (folder == folder.parent_path()) break;
    }
    return {};
}

ChooserDialog::ChooserDialog() : QFileDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setOption(QFileDialog::DontUseNativeDialog);
    setSizeGripEnabled(true);
    setProxyModel(new InterfaceLanguageModel(this));

    m_title_bar = new QWidget(this);
    m_title_bar->setObjectName(QStringLiteral("chooser_title_bar"));
    m_title_bar->setAutoFillBackground(true);
    m_title_bar->setBackgroundRole(QPalette::Base);
    m_title_bar->installEventFilter(this);
    auto* row = new QHBoxLayout(m_title_bar);
    row->setContentsMargins(16, 0, 6, 0);
    m_title = new QLabel(m_title_bar);
    m_title->setObjectName(QStringLiteral("chooser_title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    row->addWidget(m_title, 1);
    auto* close = new QToolButton(m_title_bar);
    close->setObjectName(QStringLiteral("chooser_close"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setFocusPolicy(Qt::NoFocus);
    QObject::connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);

    // The dialog's own grid starts below the title bar.
    if (QLayout* grid = layout()) {
        const QMargins margins = grid->contentsMargins();
        grid->setContentsMargins(margins.left(), margins.top() + kTitleHeight, margins.right(), margins.bottom());
    }
}

void ChooserDialog::start_at(const fs::path& wanted) {
    const fs::path shown = nearest_existing_folder(wanted);
    setDirectory(shown.empty() ? QDir::homePath() : path_text(shown));
    // What the last request selected or typed is not this one's choice.
    for (auto* view : findChildren<QAbstractItemView*>())
        if (view->selectionModel() != nullptr) view->selectionModel()->clear();
    auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (typed != nullptr) typed->clear();
    // Qt may have made the button anew; watching it again is harmless.
    if (QPushButton* open = accept_button()) open->installEventFilter(this);
    if (typed == nullptr || fileMode() != QFileDialog::Directory || shown.empty() || shown == wanted) return;
    // Only names that are not there at all: below a file nothing could be made.
    if (first_existing(wanted) != shown) return;
    const fs::path missing = wanted.lexically_normal().lexically_relative(shown);
    const QString names = path_text(missing).remove(QRegularExpression(QStringLiteral("/+$")));
    if (!names.isEmpty() && names != QLatin1String(".")) typed->setText(names);
}

fs::path ChooserDialog::new_folder() const {
    if (fileMode() != QFileDialog::Directory) return {};
    const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (typed == nullptr || typed->text().isEmpty()) return {};
    // Qt's own answer leaves out a typed path of more than one name, so it is read here.
    const fs::path text = local_path(typed->text());
    fs::path path = (text.is_absolute() ? text : local_path(directory().absolutePath()) / text).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    if (!path.is_absolute()) return {};
    const fs::path there = first_existing(path);
    std::error_code error;
    if (there.empty() || there == path || !fs::is_directory(there, error)) return {};
    return path;
}

QStringList ChooserDialog::chosen() const {
    if (const fs::path folder = new_folder(); !folder.empty()) return {path_text(folder)};
    return selectedFiles();
}

void ChooserDialog::accept() {
    // Qt's own accept refuses a folder that is not there; one still to be made is the answer as typed.
    if (!new_folder().empty()) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

void ChooserDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange && m_title != nullptr) m_title->setText(windowTitle());
    QFileDialog::changeEvent(event);
}

bool ChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title_bar && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (QWindow* window = windowHandle()) window->startSystemMove();
        return true;
    }
    // Qt greys "Abrir" out whenever the typed folder is not there; one still to be made can be opened.
    if (event->type() == QEvent::EnabledChange && watched == accept_button()) {
        auto* open = static_cast<QPushButton*>(watched);
        if (!open->isEnabled() && !new_folder().empty()) open->setEnabled(true);
    }
    return QFileDialog::eventFilter(watched, event);
}

void ChooserDialog::hideEvent(QHideEvent* event) {
    // The typed names' suggestions are a window of their own: left open, they would stay over the window
    // the dialog was opened from.
    if (const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); typed && typed->completer())
        if (QWidget* suggestions = typed->completer()->popup()) suggestions->hide();
    QFileDialog::hideEvent(event);
}

void ChooserDialog::paintEvent(QPaintEvent* event) {
    QFileDialog::paintEvent(event);
    // The frameless window's edge, as the launcher's own windows draw theirs.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ChooserDialog::resizeEvent(QResizeEvent* event) {
    QFileDialog::resizeEvent(event);
    m_title_bar->setGeometry(1, 1, width() - 2, kTitleHeight - 1);
}

QPushButton* ChooserDialog::accept_button() const {
    const auto* box = findChild<QDialogButtonBox*>();
    if (box == nullptr) return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

}  // namespace halvenport::ui
