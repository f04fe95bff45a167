import QtQuick
import Halvenport
import Halvenport.Account
import Halvenport.Profile

// The profile page: the sign-in prompt while nobody is signed in, else the profile view; above either,
// the edit dialog and the report menu while their page state asks for them. The page keeps the state
// its blocks share (drafts, the comment being written, the report target) and the values of the
// profile shown: on the own profile the signed-in user's live values, so a rename or a new picture
// shows at once; on another profile the values loaded with it. Nothing here survives leaving the page.
Item {
    id: root
    objectName: "profilePage"

    required property ProfileState profile
    // The signed-in user, whose live values the own profile shows.
    required property AccountState account
    required property real page_height
    required property real window_width

    // What the page asks of the friends area.
    signal open_chat(string user_id)
    signal copy_friend_code
    signal open_friends_window

    readonly property bool signed_in: account ? account.signed_in : false
    readonly property bool own: profile ? profile.profile_is_own : false

    // Drafts of the edit dialog, filled by the edit button just before it opens the dialog, with the
    // profile they were taken from: they are saved into that profile only.
    property string edit_draft_user_id: ""
    property string edit_draft_display_name: ""
    property string edit_draft_bio: ""
    property string edit_draft_country: "Brasil"
    property string edit_draft_avatar_url: ""
    property bool edit_dialog_open: false
    // What the report menu reports; the menu exists while the id is not empty.
    property string report_target_kind: ""
    property string report_target_id: ""
    // The comment composer's text (two-way with its field).
    property string comment_text: ""

    readonly property int friend_code: !profile || !account ? 0 : own ? account.friend_code : profile.profile_account_id
    readonly property imageRef shown_avatar_image: !profile || !account ? empty_image
                                                   : own ? account.avatar_image : profile.profile_avatar_image
    readonly property string shown_avatar_letter: !profile || !account ? ""
                                                  : own ? account.avatar_letter : profile.profile_avatar_letter
    readonly property string shown_avatar_url: own || !profile ? "" : profile.profile_avatar_url
    readonly property string shown_display_name: !profile || !account ? ""
                                                 : own ? account.display_name : profile.profile_display_name
    readonly property string shown_username: !profile || !account ? ""
                                             : own ? account.user_name : profile.profile_user_name
    readonly property string shown_status: !profile || !account ? ""
                                           : own ? account.presence_status : profile.profile_presence
    readonly property string profile_country: profile ? profile.profile_country : ""

    property imageRef empty_image

    width: window_width
    height: page_height

    Rectangle {
        objectName: "profilePageBackground"
        anchors.fill: parent
        color: Theme.surface

        Loader {
            objectName: "profileLoginPromptLoader"
            active: !root.signed_in
            sourceComponent: ProfileLoginPrompt {
                width: root.window_width
                height: root.page_height
                onSign_in_requested: {
                    if (root.account) root.account.open_account_dialog()
                }
            }
        }
        Loader {
            objectName: "profileViewLoader"
            active: root.signed_in
            sourceComponent: ProfileView { page: root }
        }
        Loader {
            objectName: "editProfileDialogLoader"
            active: root.edit_dialog_open
            sourceComponent: EditProfileDialog {
                id: edit_dialog
                page: root
                ModalLayer {
                    backdrop: edit_dialog.color
                    onClose_requested: edit_dialog.close()
                }
            }
        }
        Loader {
            objectName: "profileReportMenuLoader"
            active: root.report_target_id !== ""
            sourceComponent: ProfileReportMenu { page: root }
        }
    }
}
