#include "ui/application.hpp"

#include "base/module_logger.hpp"

#include "ui/qt_log.hpp"
#include "ui/qt_ui_poster.hpp"
#include "ui/scene_graph.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace halvenport::ui {

namespace {

constexpr auto application_log = base::module_logger<"halvenport::ui::application">;

}  // namespace

void install_qt_translations() {
    // Our own texts are literals in Portuguese whatever the system's language, so Qt's are too.
    const QLocale interface_language(QLocale::Portuguese, QLocale::Brazil);
    // Dates and numbers Qt writes itself (the built-in dialogs') follow the texts.
    QLocale::setDefault(interface_language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(interface_language, catalogue, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        application_log().debug({{"catalogue", catalogue.toStdString()}, {"folder", folder.toStdString()}},
                                "Qt's translation catalogue is not installed; its texts stay in English");
    }
}

void prepare_application() {
    install_qt_ui_poster();
    apply_scene_graph();
    install_qt_translations();
    apply_app_style();
}

}  // namespace halvenport::ui
