#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "blocs/bloc_context.h"

// The logic of the edit screen: the form in M3U or Xtream Codes mode, its
// validation and the playlist address it sends. EditPlaylistScreen.qml binds
// the inputs to it and closes itself, and only itself, on `closeRequested`.
//
// An Xtream Codes address is built with the user name and password
// percent-encoded as query values, so that credentials holding "&", "#", "+",
// "=" or a space reach the provider whole (ordinary ones are unchanged). A
// playlist whose address is such an address opens in Xtream Codes mode with
// its parts split out, so that saving it again keeps it an Xtream Codes
// playlist; the address's other query values are kept as they were.
class EditPlaylistController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap playlist READ playlist WRITE setPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY playlistChanged)
    Q_PROPERTY(bool m3uMode READ m3uMode WRITE setM3uMode NOTIFY m3uModeChanged)
    Q_PROPERTY(bool validated READ validated NOTIFY validatedChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY inputsChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY inputsChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY inputsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY inputsChanged)
    // Guide (XMLTV) addresses the user adds to the playlist, separated by
    // blanks or commas; kept by the player, not sent to the device service.
    Q_PROPERTY(QString guideUrls MEMBER m_guideUrls NOTIFY inputsChanged)
    Q_PROPERTY(bool guideUrlsInvalid READ guideUrlsInvalid NOTIFY inputsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The red marks of the four inputs.
    Q_PROPERTY(bool nameInvalid READ nameInvalid NOTIFY inputsChanged)
    Q_PROPERTY(bool addressInvalid READ addressInvalid NOTIFY inputsChanged)
    Q_PROPERTY(bool usernameInvalid READ usernameInvalid NOTIFY inputsChanged)
    Q_PROPERTY(bool passwordInvalid READ passwordInvalid NOTIFY inputsChanged)
public:
    explicit EditPlaylistController(QObject *parent = nullptr);

    struct XtreamParts {
        QString server;
        QString username;
        QString password;
        QString otherQuery; // the address's other query values, as they were
    };
    // The parts of a "<server>/get.php?username=...&password=..." address
    // (decoded); none for any other address.
    static std::optional<XtreamParts> splitXtream(const QString &url);
    // "<server>/get.php?username=<user>&password=<password>" with both values
    // percent-encoded, then `otherQuery` when given.
    static QString xtreamUrl(const QString &server, const QString &username,
                             const QString &password, const QString &otherQuery = QString());

    QVariantMap playlist() const { return m_playlist; }
    void setPlaylist(const QVariantMap &playlist);
    bool isNew() const { return m_playlist.isEmpty(); }
    bool m3uMode() const { return m_m3u; }
    void setM3uMode(bool on);
    bool validated() const { return m_validated; }
    bool saving() const { return m_saving; }

    // Whether the input ("name", "address", "username", "password") is to be
    // marked: the form was submitted once and the input is empty (inputs the
    // mode does not show are never marked).
    Q_INVOKABLE bool isInvalid(const QString &input) const;
    bool nameInvalid() const { return isInvalid(QStringLiteral("name")); }
    bool addressInvalid() const { return isInvalid(QStringLiteral("address")); }
    bool usernameInvalid() const { return isInvalid(QStringLiteral("username")); }
    bool passwordInvalid() const { return isInvalid(QStringLiteral("password")); }
    bool guideUrlsInvalid() const { return isInvalid(QStringLiteral("guideUrls")); }
    // The address and type ("general" or "xc") that saving sends.
    Q_INVOKABLE QString playlistUrl() const;
    QString playlistType() const;
    // Validates, then adds or edits the playlist on the device service with the
    // busy indicator shown. Success closes the screen; either way a notice
    // tells the outcome. False when nothing was sent.
    Q_INVOKABLE bool save();

    // Tests hand in the context whose playlist list is updated.
    void setContext(BlocContext *context) { m_context = context; }
    // The device service answered a save.
    void finishSave(bool ok);

signals:
    void playlistChanged();
    void m3uModeChanged();
    void validatedChanged();
    void inputsChanged();
    void savingChanged();
    void closeRequested();
    // The device service answered (after the notice is shown).
    void saved(bool ok);

private:
    bool isComplete() const;

    QVariantMap m_playlist;
    bool m_m3u = true;
    bool m_validated = false;
    bool m_saving = false;
    QString m_name;
    QString m_address;
    QString m_username;
    QString m_password;
    QString m_otherQuery;
    QString m_guideUrls;
    QString m_savedUrl; // the address the guide addresses were kept under
    QPointer<BlocContext> m_context;
};
