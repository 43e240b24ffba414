#pragma once

#include <QObject>
#include <QString>

#include "blocs/bloc.h"
#include "blocs/localization/localization_state.h"

class StorageRepository;

// Switches the interface language while the program runs, and gives QML its
// texts. In a QML binding pass `wordsRevision` along so the text is looked up
// again whenever the word table changes (a language switch, or the device
// service's first answer):
//     text: loc.text("live", "Live", loc.wordsRevision)
class LocalizationBloc : public Bloc<LocalizationState> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(QString selectedCode READ selectedCode NOTIFY stateChanged)
    // The code of the language in use (also the one chosen at start).
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY wordsChanged)
    Q_PROPERTY(int wordsRevision READ wordsRevision NOTIFY wordsChanged)
public:
    // Takes StorageRepository from the service registry.
    explicit LocalizationBloc(QObject *parent = nullptr);
    explicit LocalizationBloc(StorageRepository &storage, QObject *parent = nullptr);

    QString statusName() const { return localizationProcessStatusName(state().status); }
    QString selectedCode() const { return state().selectedCode; }
    QString languageCode() const;
    int wordsRevision() const;

    // Queues SelectLanguage with the code.
    Q_INVOKABLE void selectLanguage(const QString &code);

    // The word table's text for the key, else the default text. `revision`
    // is not used: it only makes a QML binding depend on wordsRevision.
    Q_INVOKABLE QString text(const QString &key, const QString &defaultText,
                             int revision = 0) const;

signals:
    void wordsChanged();

private:
    QCoro::Task<> _onSelectLanguage(SelectLanguage event);

    StorageRepository &m_storage;
};
