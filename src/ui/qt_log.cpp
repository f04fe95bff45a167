/*
 * Carries Qt's messages into the launcher's log: the installed handler picks a level from the
 * message type and a logger from its category, then writes if that logger lets the level through.
 */
#include "ui/qt_log.hpp"

#include "base/logging.hpp"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace halvenport::ui {

namespace {

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category;
    // The null test must come first, since strcmp cannot take a null pointer.
    const std::string_view target =
        category == nullptr || std::strcmp(category, "default") == 0 ? std::string_view("qt") : category;
    base::LogLevel level = base::LogLevel::debug;
    switch (type) {
        case QtDebugMsg:
            level = base::LogLevel::debug;
            break;
        case QtInfoMsg:
            level = base::LogLevel::info;
            break;
        case QtWarningMsg:
            level = base::LogLevel::warn;
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            level = base::LogLevel::error;
            break;
    }
    const base::Logger logger(target);
    // Asking first spares the UTF-8 conversion of messages the filter would drop.
    if (logger.enabled(level)) logger.write(level, message.toStdString());
    // Qt aborts once this returns: the writers must have written the line first.
    if (type == QtFatalMsg) base::flush_logs();
}

}  // namespace

void route_qt_messages_to_log() {
    qInstallMessageHandler(handle);
}

}  // namespace halvenport::ui
