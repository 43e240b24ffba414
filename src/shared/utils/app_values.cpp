/*
 * The setters of both value holders go through one helper, which stores a value and emits its
 * change signal only when the value differs, so repeated writes wake no listeners. Both clear
 * methods reset through those setters, so each value that was not already empty announces its
 * change.
 */
#include "shared/utils/app_values.h"

#include <utility>

namespace {

// Takes the new value and announces it; an unchanged value is not announced.
template <typename Holder, typename T>
void assign(Holder *holder, T &field, T value, void (Holder::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    // The signal is reached through a member pointer, so one helper serves every field type that
    // supports == and move: here QString, bool and QHash.
    emit(holder->*changed)();
}

} // namespace

AppValues &AppValues::instance()
{
    static AppValues *values = new AppValues; // lives for the whole run
    return *values;
}

void AppValues::setServiceBaseUrl(const QString &value)
{
    assign(this, m_serviceBaseUrl, value, &AppValues::serviceBaseUrlChanged);
}

void AppValues::setTmdbKey(const QString &value)
{
    assign(this, m_tmdbKey, value, &AppValues::tmdbKeyChanged);
}

void AppValues::setDeviceId(const QString &value)
{
    assign(this, m_deviceId, value, &AppValues::deviceIdChanged);
}

void AppValues::setMacAddress(const QString &value)
{
    assign(this, m_macAddress, value, &AppValues::macAddressChanged);
}

void AppValues::setDeviceKey(const QString &value)
{
    assign(this, m_deviceKey, value, &AppValues::deviceKeyChanged);
}

void AppValues::setSelectedLanguageCode(const QString &value)
{
    assign(this, m_selectedLanguageCode, value, &AppValues::selectedLanguageCodeChanged);
}

void AppValues::setWords(QHash<QString, QString> words)
{
    // Taken by value and moved into the field, so the table is not copied a second time.
    assign(this, m_words, std::move(words), &AppValues::wordsChanged);
}

void AppValues::clear()
{
    // Example: if only tmdbKey and words were set, only tmdbKeyChanged and wordsChanged fire.
    setServiceBaseUrl(QString());
    setTmdbKey(QString());
    setDeviceId(QString());
    setMacAddress(QString());
    setDeviceKey(QString());
    setSelectedLanguageCode(QString());
    setWords({});
}

OpenPlaylistValues &OpenPlaylistValues::instance()
{
    static OpenPlaylistValues *values = new OpenPlaylistValues; // lives for the whole run
    return *values;
}

void OpenPlaylistValues::setServerUrl(const QString &value)
{
    assign(this, m_serverUrl, value, &OpenPlaylistValues::serverUrlChanged);
}

void OpenPlaylistValues::setUsername(const QString &value)
{
    assign(this, m_username, value, &OpenPlaylistValues::usernameChanged);
}

void OpenPlaylistValues::setPassword(const QString &value)
{
    assign(this, m_password, value, &OpenPlaylistValues::passwordChanged);
}

void OpenPlaylistValues::setApiBaseUrl(const QString &value)
{
    assign(this, m_apiBaseUrl, value, &OpenPlaylistValues::apiBaseUrlChanged);
}

void OpenPlaylistValues::setIsM3uPlaylist(bool value)
{
    assign(this, m_isM3uPlaylist, value, &OpenPlaylistValues::isM3uPlaylistChanged);
}

void OpenPlaylistValues::setLiveStreamFormat(const QString &value)
{
    assign(this, m_liveStreamFormat, value, &OpenPlaylistValues::liveStreamFormatChanged);
}

void OpenPlaylistValues::clear()
{
    setServerUrl(QString());
    setUsername(QString());
    setPassword(QString());
    setApiBaseUrl(QString());
    // false is the field's initial value, so this matches a fresh holder.
    setIsM3uPlaylist(false);
    setLiveStreamFormat(QString());
    // Written directly because playlistUrl has no signal, so clearing it is silent.
    m_playlistUrl.clear();
}
