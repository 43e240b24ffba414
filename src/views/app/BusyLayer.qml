import QtQuick
import Vantiro

// The modal busy indicator: the spinner in the middle, no frame. A click
// outside closes it (the work it stands for goes on).
ModalLayer {
    id: busy
    objectName: "busyLayer"
    dim: Ui.busyDim
    box: spinner
    LoadingWidget {
        id: spinner
        anchors.centerIn: parent
    }
}
