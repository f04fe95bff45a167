import QtQuick

// The six country presets on one line, filling the row: every chip gets its own width and an equal
// share of what is left.
Item {
    id: picker
    objectName: "CountryPicker"

    property string country
    signal chosen(string country)

    readonly property var presets: ["Brasil", "Estados Unidos", "Portugal", "Argentina", "Japão", "Alemanha"]
    property real preferred_total: 0
    readonly property real share: Math.max(0, width - preferred_total - 6 * (presets.length - 1)) / presets.length

    function measure() {
        let total = 0
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i)
            if (chip) total += chip.implicitWidth
        }
        preferred_total = total
    }

    height: 28

    Row {
        spacing: 6
        Repeater {
            id: chips
            model: picker.presets
            delegate: CountryPresetChip {
                required property string modelData
                required property int index
                objectName: "countryChip_" + index
                country: modelData
                width: implicitWidth + picker.share
                selected: picker.country === modelData
                onImplicitWidthChanged: picker.measure()
                onChosen: value => picker.chosen(value)
            }
            onItemAdded: picker.measure()
        }
    }
}
