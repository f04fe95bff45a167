#pragma once

namespace halvenport::ui {

// Readies the QApplication for our windows: work posted to the UI runs on its thread, the renderer suits
// the machine, Qt's own texts are in the interface's language, and the style and palette are ours. Call
// once after the QApplication exists and before the first window or QML engine; Qt's messages are routed
// to our log before the application is made (route_qt_messages_to_log).
void prepare_application();

// Installs Qt's own Brazilian Portuguese catalogues (the built-in dialogs' buttons and labels) from
// Qt's translations folder and makes Brazilian Portuguese the default locale, for the dates and numbers Qt
// writes. A catalogue that is not installed leaves those texts in English.
void install_qt_translations();

}  // namespace halvenport::ui
