#pragma once

#include <QQuickImageProvider>

// "image://qrcode/<text>" draws <text> (percent-encoded in the address) as a QR
// code: black modules on white with a four-module quiet zone. Without a text it
// draws the web site link of the device (App.webSiteLink).
class QrImageProvider : public QQuickImageProvider {
public:
    QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The QR image of `text`, `side` pixels square (at least one pixel per module);
    // a null image when the text cannot be encoded.
    static QImage render(const QString &text, int side);
};
