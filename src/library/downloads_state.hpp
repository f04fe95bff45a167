#pragma once

#include "library/library_rows.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::library {

// The download under way as the downloads page, the bottom bar's download widget and the detail
// page's progress bar show it, the queue and recently completed lists, and their callbacks.
// The main window state holds one, as `win.downloads`. UI thread only.
class DownloadsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    HP_PROPERTY(bool, download_pending, false)
    HP_PROPERTY(bool, download_active, false)
    HP_PROPERTY(bool, download_paused, false)
    /// The paused download stopped on a failure rather than at the user's pause.
    HP_PROPERTY(bool, download_interrupted, false)
    HP_PROPERTY(double, download_progress, 0.0)
    HP_PROPERTY(QString, download_game_name)
    HP_PROPERTY(QString, download_status_text)
    HP_PROPERTY(QString, download_rate_text)
    HP_PROPERTY(QString, download_phase_text)
    HP_PROPERTY(QString, download_network_rate)
    HP_PROPERTY(QString, download_disk_rate)
    HP_PROPERTY(QString, download_amount_text)
    HP_PROPERTY(QString, download_eta_text)
    HP_PROPERTY(QString, download_peak_rate)
    HP_PROPERTY(QString, download_done_size)
    HP_PROPERTY(QString, download_total_size)
    /// The active download's own two status lines, as its game's card shows them, whichever game is selected.
    HP_PROPERTY(QString, download_status_line)
    HP_PROPERTY(QString, download_detail_line)
    /// The detail page's progress bar: shown from a download's start until it is cancelled, ends or
    /// fails, and hidden when a deep check starts; a pause leaves it.
    HP_PROPERTY(bool, show_download_progress, false)
    /// The downloads page's queue and recently completed lists; their counts are set apart from them.
    HP_MODEL(library::DownloadListItem, download_queue)
    HP_PROPERTY(int, download_queue_count, 0)
    /// Of the queue, the downloads that start by themselves once the active one ends; the rest wait for the
    /// user (paused or interrupted).
    HP_PROPERTY(int, download_waiting_count, 0)
    HP_MODEL(library::DownloadListItem, completed_downloads)
    HP_PROPERTY(int, completed_download_count, 0)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK(cancel_download)
    /// The game card's cancel: that game's own download, active or queued; nothing when it has none.
    HP_CALLBACK_1(cancel_game_download, QString, game_id)
    HP_CALLBACK(pause_resume_download)
    HP_CALLBACK_1(start_queued_download, QString, game_id)
    HP_CALLBACK(open_downloads_page)

public:
    explicit DownloadsState(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace halvenport::library
