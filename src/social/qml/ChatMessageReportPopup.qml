import QtQuick

// The chat window's report of one message: the report dialog over the whole window. A reason reports
// the message that is current at the moment of the choice, then the popup asks to be closed.
ReportDialog {
    id: popup
    objectName: "chat_report_popup"

    property string message_id
    signal report(string message_id, string key)
    signal dismissed()

    report_title: "Denunciar mensagem"
    onReason_chosen: key => {
        popup.report(popup.message_id, key)
        popup.dismissed()
    }
    onCancel_requested: popup.dismissed()
}
