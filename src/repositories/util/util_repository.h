#pragma once

#include <QCoroTask>
#include <QString>

class StorageRepository;

// Shared helpers of many parts: words, device identity, time, subtitle style,
// parental control. Each area keeps its operations in its own section below
// (and its own .cpp file) so they can grow independently.
class UtilRepository {
public:
    explicit UtilRepository(StorageRepository &storage);

    StorageRepository &storage() const { return m_storage; }

    // --- request options -------------------------------------------------
    struct RequestOptions {
        int sendTimeoutMs = 5000;
        int receiveTimeoutMs = 5000;
    };
    RequestOptions setDioOption() const { return {}; }

    // --- words and device identity (util_repository.cpp) -------------------

    // --- content helpers (util_repository_content.cpp) ---------------------

    // --- player helpers (util_repository_player.cpp) -----------------------

    // --- parental control and dialogs (util_repository_ui.cpp) -------------

private:
    StorageRepository &m_storage;
};
