/*
 * A theme state has one status and a background picture name that defaults to background.png.
 * copyWith changes only the status, so no code here ever replaces the picture. Equality compares
 * both fields.
 */
#pragma once

#include <QString>

enum class ThemeProcessStatus { INIT };

QString themeProcessStatusName(ThemeProcessStatus status);

// The shared background: a picture from assets/images/ under a dark gradient.
struct ThemeState {
    ThemeProcessStatus status = ThemeProcessStatus::INIT;
    QString backgroundImage = QStringLiteral("background.png");

    ThemeState copyWith(ThemeProcessStatus newStatus) const
    {
        ThemeState next = *this;
        next.status = newStatus;
        return next;
    }

    bool operator==(const ThemeState &other) const
    {
        return status == other.status && backgroundImage == other.backgroundImage;
    }

    QString toString() const;
};
