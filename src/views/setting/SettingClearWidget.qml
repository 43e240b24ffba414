import QtQuick
import Vantiro

// Clear History of one section: the watched items, chosen by tapping; OK
// clears the chosen ones' marks.
SettingListWidget {
    id: root
    objectName: "settingClearWidget"

    property string section
    property alias controller: ctl

    SettingClearController {
        id: ctl
        section: root.section
    }

    rows: ctl.rows
    isChecked: function(index) { return ctl.chosen.indexOf(ctl.rows[index].id) >= 0 }
    bulkLabel: (ctl.unselectMode ? Ui.getText("unselect_all", "Unselect All")
                                 : Ui.getText("select_all", "Select All")).toUpperCase()
    onTapped: (index) => ctl.tap(ctl.rows[index].id)
    onBulkPressed: ctl.bulk()
    onOkPressed: {
        ctl.accept()
        root.close()
    }
}
