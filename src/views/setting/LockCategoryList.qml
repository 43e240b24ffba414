import QtQuick
import Vantiro

// Hide Categories of one section: the categories, the hidden ones checked;
// OK stores the hidden list of the open playlist.
SettingListWidget {
    id: root
    objectName: "lockCategoryList"

    property string section
    property alias controller: ctl

    LockCategoryController {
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
