import QtQuick
import Vantiro

// The choice dialogs (layout, sort, stream format, update period, time
// format, language): one option checked, stored only on OK.
SettingListWidget {
    id: root
    objectName: "settingChoiceWidget"

    property string dialogName
    property alias controller: ctl

    SettingChoiceController {
        id: ctl
        dialog: root.dialogName
    }

    rows: ctl.options.map(o => ({ title: o.text }))
    checkedBorderColor: Ui.amber
    isChecked: function(index) { return index === ctl.checkedIndex }
    onTapped: (index) => ctl.choose(index)
    onOkPressed: {
        ctl.accept()
        root.close()
    }

    // A long list opens with the checked entry a few rows below the top.
    AfterLayoutMixin {
        onAfterFirstLayout: {
            if (ctl.checkedIndex > 7)
                root.scrollToRow(ctl.checkedIndex - 3)
        }
    }
}
