import QtQuick

// The heading of the maintenance rows.
SettingsSectionHeading {
    objectName: "gameMaintenanceSection"
    text: "MANUTENÇÃO"
}
