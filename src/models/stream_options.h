#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// HTTP options a playlist asks for when one of its streams is fetched: some
// providers refuse requests without their user agent or referrer. Shared by
// every record that plays with the same options; null when there are none.
struct StreamOptions {
    QString userAgent;
    QString referrer;
    QStringList headers; // further request headers, each "Name: value"

    bool isEmpty() const { return userAgent.isEmpty() && referrer.isEmpty() && headers.isEmpty(); }
    friend bool operator==(const StreamOptions &, const StreamOptions &) = default;
};
using StreamOptionsPtr = std::shared_ptr<const StreamOptions>;
