#pragma once

// The pictographs the launcher shows as icons (a toast's badge, a button's sign) are drawn from our own
// SVG set: a desktop without an emoji font would show them as empty boxes. Letters and the symbols the
// bundled fonts cover stay text. The character itself stays the icon's value and its accessible name.

#include <QString>
#include <QStringView>

namespace halvenport::ui {

// The icon resource ("qrc:/Halvenport/icons/<name>.svg") drawn for `symbol`, ignoring emoji
// presentation selectors; "" when `symbol` is drawn as text.
QString symbol_icon_source(QStringView symbol);

}  // namespace halvenport::ui
