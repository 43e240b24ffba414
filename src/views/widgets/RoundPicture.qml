import QtQuick
import Vantiro

// A picture cut to a circle, with a fallback picture while it loads or when
// it fails.
Canvas {
    id: root
    property string source
    property string fallback: Ui.image("default_user.png")

    onSourceChanged: if (source !== "") loadImage(source)
    onFallbackChanged: loadImage(fallback)
    onImageLoaded: requestPaint()
    onWidthChanged: requestPaint()
    Component.onCompleted: {
        loadImage(fallback)
        if (source !== "")
            loadImage(source)
    }
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.save()
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
        ctx.closePath()
        ctx.clip()
        const picture = root.source !== "" && isImageLoaded(root.source) ? root.source : root.fallback
        if (isImageLoaded(picture))
            ctx.drawImage(picture, 0, 0, width, height)
        ctx.restore()
    }
}
