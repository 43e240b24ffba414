/*
 * Serves QR images to QML. requestImage decodes the percent-encoded id, uses the app's web site
 * link when the id is empty, and asks render() for a square image at least 300 px a side.
 */
#include "views/app/qr_image_provider.h"

#include <QPainter>
#include <QUrl>

#include <qrencode.h>

#include "views/app/app_bridge.h"

QImage QrImageProvider::render(const QString &text, int side)
{
    const QByteArray data = text.toUtf8();
    // Version 0 lets libqrencode choose the smallest version that fits; the code uses error level
    // M, 8-bit mode and case sensitivity.
    QRcode *code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    const int modules = code->width;
    const int quiet = 4;
    const int total = modules + 2 * quiet;
    // The scale is an integer, so each module covers whole pixels. For example, 25 modules plus
    // the 8-module quiet zone makes 33; at side 300 that gives scale 9, 297 px drawn, and a 1 px
    // margin before the quiet zone.
    const int scale = std::max(1, side / total);
    const int drawn = total * scale;
    // When even one pixel per module exceeds side, the canvas grows past side instead of shrinking
    // modules.
    const int canvas = std::max(side, drawn);
    QImage image(canvas, canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int offset = (canvas - drawn) / 2 + quiet * scale;
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                painter.fillRect(offset + x * scale, offset + y * scale, scale, scale, Qt::black);
    painter.end();
    QRcode_free(code);
    return image;
}

QImage QrImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QString text = QUrl::fromPercentEncoding(id.toUtf8());
    if (text.isEmpty())
        text = AppBridge::instance().webSiteLink();
    const int side = std::max({requestedSize.width(), requestedSize.height(), 300});
    // An empty text is encoded as a single space.
    QImage image = render(text.isEmpty() ? QStringLiteral(" ") : text, side);
    if (size)
        *size = image.size();
    return image;
}
