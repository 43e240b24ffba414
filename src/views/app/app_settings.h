#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

class StorageRepository;
class UtilRepository;

// The settings store as typed properties for the screens (QML name
// `Settings`). Reads go to the store every time, so a value written anywhere
// (here, by a C++ service, or by another screen) is what the next read gives;
// each property notifies on its own signal when its key is written.
//
// Enumerated settings refuse values outside their set (a screen bug must not
// reach the store). With no playlist open, `lockedCategories` is empty and
// writing it is refused; it notifies when a playlist is opened or closed.
class AppSettings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

    // "list" or "grid".
    Q_PROPERTY(QString contentCategoryViewMode READ contentCategoryViewMode
                   WRITE setContentCategoryViewMode NOTIFY contentCategoryViewModeChanged)
    // "default", "a-z" or "z-a".
    Q_PROPERTY(QString sortChannelType READ sortChannelType WRITE setSortChannelType
                   NOTIFY sortChannelTypeChanged)
    // "0" (the playlist's own live format), "1" (TS) or "2" (HLS).
    Q_PROPERTY(QString streamFormat READ streamFormat WRITE setStreamFormat
                   NOTIFY streamFormatChanged)
    // "12-hour" or "24-hour".
    Q_PROPERTY(QString timeFormat READ timeFormat WRITE setTimeFormat NOTIFY timeFormatChanged)
    // "0", "1" or "2": days between catalogue refreshes.
    Q_PROPERTY(QString contentUpdatePeriod READ contentUpdatePeriod WRITE setContentUpdatePeriod
                   NOTIFY contentUpdatePeriodChanged)
    Q_PROPERTY(bool subtitleEnabled READ subtitleEnabled WRITE setSubtitleEnabled
                   NOTIFY subtitleEnabledChanged)
    // 10 to 60; a written size is kept within that range.
    Q_PROPERTY(double subtitleSize READ subtitleSize WRITE setSubtitleSize
                   NOTIFY subtitleSizeChanged)
    Q_PROPERTY(QColor subtitleColor READ subtitleColor WRITE setSubtitleColor
                   NOTIFY subtitleColorChanged)
    Q_PROPERTY(QColor subtitleBackgroundColor READ subtitleBackgroundColor
                   WRITE setSubtitleBackgroundColor NOTIFY subtitleBackgroundColorChanged)
    // The stored interface language; switching it goes through the language
    // state holder, which also replaces the word table.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    // Ids of the categories hidden in Live, Movies and Series (one list for all).
    Q_PROPERTY(QStringList lockedCategories READ lockedCategories WRITE setLockedCategories
                   NOTIFY lockedCategoriesChanged)
    Q_PROPERTY(bool hasPlaylistStore READ hasPlaylistStore NOTIFY hasPlaylistStoreChanged)

public:
    explicit AppSettings(UtilRepository &util, QObject *parent = nullptr);
    static AppSettings *create(QQmlEngine *, QJSEngine *);

    QString contentCategoryViewMode() const;
    void setContentCategoryViewMode(const QString &mode);
    QString sortChannelType() const;
    void setSortChannelType(const QString &type);
    QString streamFormat() const;
    void setStreamFormat(const QString &format);
    QString timeFormat() const;
    void setTimeFormat(const QString &format);
    QString contentUpdatePeriod() const;
    void setContentUpdatePeriod(const QString &days);
    bool subtitleEnabled() const;
    void setSubtitleEnabled(bool on);
    double subtitleSize() const;
    void setSubtitleSize(double size);
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color);
    QColor subtitleBackgroundColor() const;
    void setSubtitleBackgroundColor(const QColor &color);
    QString languageCode() const;
    QStringList lockedCategories() const;
    void setLockedCategories(const QStringList &ids);
    bool hasPlaylistStore() const;

signals:
    void contentCategoryViewModeChanged();
    void sortChannelTypeChanged();
    void streamFormatChanged();
    void timeFormatChanged();
    void contentUpdatePeriodChanged();
    void subtitleEnabledChanged();
    void subtitleSizeChanged();
    void subtitleColorChanged();
    void subtitleBackgroundColorChanged();
    void languageCodeChanged();
    void lockedCategoriesChanged();
    void hasPlaylistStoreChanged();

private:
    // One enumerated text setting: its key, the value while absent and the
    // values it may take.
    struct Choice {
        const char *key;
        const char *fallback;
        const char *values[3]; // unused places are null
    };
    static const Choice kViewMode, kSortType, kStreamFormat, kTimeFormat, kUpdatePeriod;

    QString coreText(const char *key) const;
    void saveCore(const char *key, const QString &value);
    QString choice(const Choice &c) const;
    void setChoice(const Choice &c, const QString &value);
    void onCoreDataChanged(const QString &key);

    UtilRepository &m_util;
    StorageRepository &m_storage;
};
