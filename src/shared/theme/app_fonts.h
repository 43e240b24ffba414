#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <span>

// One named text style of textDarkTheme.
struct TextStyleSpec {
    const char *name;
    int pixelSize;     // logical pixels
    int weight;        // 200 light, 300 regular, 500 medium, 700 bold
    qreal letterSpacing; // logical pixels, may be negative
};

// The text styles every screen and control takes its fonts from, all in
// Roboto. QML reads them as properties (`AppFonts.titleLarge`) or by name
// (`AppFonts.font("titleLarge")`, `AppFonts.fontSized("titleLarge", 18)` for a
// style used at another size).
class AppFonts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont displayLarge READ displayLarge CONSTANT)
    Q_PROPERTY(QFont displayMedium READ displayMedium CONSTANT)
public:
    explicit AppFonts(QObject *parent = nullptr);

    static QString family() { return QStringLiteral("Roboto"); }
    // The table, in the order headlineLarge .. displayMedium.
    static std::span<const TextStyleSpec> textDarkTheme();
    // The style's font; an unknown name gives bodyMedium (and a warning), so a
    // typo in QML shows readable text instead of the platform default.
    static QFont textStyle(const QString &styleName);

    Q_INVOKABLE QFont font(const QString &styleName) const { return textStyle(styleName); }
    // The style at another size, everything else kept.
    Q_INVOKABLE QFont fontSized(const QString &styleName, int pixelSize) const;
    Q_INVOKABLE bool hasStyle(const QString &styleName) const;

    QFont headlineLarge() const { return textStyle(QStringLiteral("headlineLarge")); }
    QFont headlineMedium() const { return textStyle(QStringLiteral("headlineMedium")); }
    QFont headlineSmall() const { return textStyle(QStringLiteral("headlineSmall")); }
    QFont titleLarge() const { return textStyle(QStringLiteral("titleLarge")); }
    QFont titleMedium() const { return textStyle(QStringLiteral("titleMedium")); }
    QFont titleSmall() const { return textStyle(QStringLiteral("titleSmall")); }
    QFont bodyLarge() const { return textStyle(QStringLiteral("bodyLarge")); }
    QFont bodyMedium() const { return textStyle(QStringLiteral("bodyMedium")); }
    QFont bodySmall() const { return textStyle(QStringLiteral("bodySmall")); }
    QFont displayLarge() const { return textStyle(QStringLiteral("displayLarge")); }
    QFont displayMedium() const { return textStyle(QStringLiteral("displayMedium")); }
};
