#pragma once

#include "shared/utils/record_list_model.h"
#include "models/playlist_model.h"

// The device's playlists for the playlist screen; "connected" marks the open one.
class PlaylistListModel : public RecordListModel<PlayListModel> {
    Q_OBJECT
public:
    explicit PlaylistListModel(QObject *parent = nullptr);

    void setSelectedId(const QString &id);
    const QString &selectedId() const { return m_selectedId; }

private:
    QString m_selectedId;
};
