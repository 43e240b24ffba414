#pragma once

#include <QString>
#include <Qt>
#include <QUrl>

// Values the item screens show or open, made from loose provider and
// movie-database texts.
namespace DetailValues {

// A rating out of 10 ("7.6", "", "N/A", "12") as stars out of 5: unreadable
// texts count as 0 and the result never leaves 0..5.
double starRating(const QString &ratingOutOf10);

// The date line of an item: seconds since 1970 as a local "dd/MM/yyyy";
// empty when the text is empty or not a whole number of seconds.
QString addedDate(const QString &secondsSinceEpoch);

// The video site's watch page for a trailer id. The id is provider data: it
// goes in as the value of "v" and nothing in it can change the address
// around it. Invalid (empty) for an empty id.
QUrl trailerUrl(const QString &videoId);

// The watch page without its query ($VANTIRO_TRAILER_PAGE when set).
QString trailerPage();

// The keys of an item screen: Escape goes `back` and Return or Enter goes on
// (`next`), each only while the screen is `ready`. All three are taken either
// way, so the screen below never sees them; any other key is not.
template <typename Back, typename Next>
bool backOrNextKey(int key, bool ready, Back back, Next next)
{
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (ready) {
        if (key == Qt::Key_Escape)
            back();
        else
            next();
    }
    return true;
}

// Sets `flag`; true when that changed it (the caller then notifies).
inline bool changeFlag(bool &flag, bool on)
{
    if (flag == on)
        return false;
    flag = on;
    return true;
}

} // namespace DetailValues
