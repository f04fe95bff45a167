import QtQuick
import Halvenport

// The heading of the maintenance rows.
SettingsSectionHeading {
    objectName: "gameMaintenanceSection"
    text: "MANUTENÇÃO"
}
