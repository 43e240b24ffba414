#pragma once

#include <QString>

#include <optional>

enum class LocalizationProcessStatus { INIT, SELECT, SELECTED };

QString localizationProcessStatusName(LocalizationProcessStatus status);

// Changes only when the user switches the language while the program runs;
// the language chosen at start is in appValues().selectedLanguageCode.
struct LocalizationState {
    LocalizationProcessStatus status = LocalizationProcessStatus::INIT;
    QString selectedCode;

    LocalizationState copyWith(LocalizationProcessStatus newStatus,
                               std::optional<QString> newSelectedCode = std::nullopt) const
    {
        LocalizationState next = *this;
        next.status = newStatus;
        if (newSelectedCode)
            next.selectedCode = std::move(*newSelectedCode);
        return next;
    }

    bool operator==(const LocalizationState &other) const
    {
        return status == other.status && selectedCode == other.selectedCode;
    }

    QString toString() const;
};

// Request: switch the interface to the language with this code.
struct SelectLanguage {
    QString code;
};
