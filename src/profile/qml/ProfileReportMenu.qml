import QtQuick
import Halvenport.Social

// The profile's report popup: the shared report dialog over the page area, reporting the profile's
// user or one of its comments. A reason sends the report and closes at once, without waiting for the
// outcome; the backdrop and "Cancelar" close without sending.
ReportDialog {
    id: menu
    objectName: "ProfileReportMenu"

    // The ProfilePage, typed as Item: the page holds the menu.
    required property Item page

    readonly property string target_kind: page ? page.report_target_kind : ""
    readonly property string target_id: page ? page.report_target_id : ""

    width: page ? page.window_width : 0
    height: page ? page.page_height : 0
    report_title: target_kind === "user" ? "Denunciar perfil" : "Denunciar comentário"

    onReason_chosen: key => {
        if (!menu.page) return
        const page = menu.page
        page.profile.send_report(menu.target_kind, menu.target_id, key)
        page.report_target_id = ""
    }
    onCancel_requested: if (menu.page) menu.page.report_target_id = ""
}
