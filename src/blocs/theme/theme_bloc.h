#pragma once

#include <QObject>
#include <QString>

#include "blocs/bloc.h"
#include "blocs/theme/theme_state.h"

class StorageRepository;

// Names the background every screen is drawn on. Nothing changes it today;
// screens still redraw on stateChanged so a future theme switch needs no QML work.
class ThemeBloc : public Bloc<ThemeState> {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(QString backgroundImage READ backgroundImage NOTIFY stateChanged)
    // "qrc:/assets/images/" followed by the picture name, for an Image source.
    Q_PROPERTY(QString backgroundSource READ backgroundSource NOTIFY stateChanged)
public:
    // Takes StorageRepository from the service registry.
    explicit ThemeBloc(QObject *parent = nullptr);
    explicit ThemeBloc(StorageRepository &storage, QObject *parent = nullptr);

    QString statusName() const { return themeProcessStatusName(state().status); }
    QString backgroundImage() const { return state().backgroundImage; }
    QString backgroundSource() const
    {
        return QStringLiteral("qrc:/assets/images/") + state().backgroundImage;
    }

private:
    StorageRepository &m_storage;
};
