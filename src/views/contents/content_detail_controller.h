#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "blocs/list_models/content_list_models.h"
#include "models/content_model.h"
#include "shared/utils/enums.h"

class BlocContext;

// The detail screen of one movie or series: what it shows (catalogue values,
// then the provider's details and the movie's cast), and where it goes (the
// player, the seasons, a cast member's movies). ContentDetailScreen.qml shows it.
//
// Answers that arrive after the user left (goBack) or after the screen went
// away change nothing: no field, no episodes load for a series already cleared.
class ContentDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool found READ found NOTIFY itemChanged)
    Q_PROPERTY(bool isMovie READ isMovie NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY itemChanged)
    Q_PROPERTY(double starRating READ starRating NOTIFY itemChanged)
    // "" when the item has no date.
    Q_PROPERTY(QString addedDate READ addedDate NOTIFY itemChanged)
    Q_PROPERTY(bool detailsLoading READ detailsLoading NOTIFY detailsChanged)
    Q_PROPERTY(QString trailerId READ trailerId NOTIFY detailsChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY detailsChanged)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY detailsChanged)
    Q_PROPERTY(QString description READ description NOTIFY detailsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool liked READ liked NOTIFY likedChanged)
    Q_PROPERTY(CastListModel *casts READ casts CONSTANT)
public:
    explicit ContentDetailController(QObject *parent = nullptr);

    // Opens on the movie or series (kind "movie" or "series") of that id in
    // the content state. An id the state does not hold shows nothing and
    // loads nothing.
    Q_INVOKABLE void open(const QString &kind, const QString &itemId);
    void open(ContentsType type, ContentPtr item);

    // Escape leaves, Enter plays or opens the seasons; only while ready.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void goToNext();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void onLike();
    Q_INVOKABLE void openYoutubeTrailer();
    // A cast member was clicked: their movies open above.
    Q_INVOKABLE void goToMovies(const QString &castId);

    bool found() const { return m_item != nullptr; }
    bool isMovie() const { return m_type == ContentsType::movie; }
    QString title() const { return m_item ? m_item->title : QString(); }
    QString posterUrl() const { return m_item ? m_item->icon.toString() : QString(); }
    double starRating() const { return m_stars; }
    QString addedDate() const { return m_added; }
    bool detailsLoading() const { return m_detailsLoading; }
    QString trailerId() const { return m_trailerId; }
    QString coverUrl() const { return m_coverUrl; }
    QString releaseDate() const { return m_releaseDate; }
    QString description() const { return m_description; }
    bool ready() const { return m_ready; }
    bool liked() const { return m_liked; }
    CastListModel *casts() { return &m_casts; }

    // The provider's details into the shown fields; throws ModelError on a
    // value of an unexpected kind. Without an "info" object nothing changes.
    void applyDetails(const QVariantMap &details);

    // Where the state holders are; the application root's by default.
    void setBlocContext(BlocContext *context) { m_blocs = context; }

signals:
    void itemChanged();
    void detailsChanged();
    void readyChanged();
    void likedChanged();
    // Every load started on opening has ended, its answer shown or dropped.
    void loadsFinished();

private:
    BlocContext *blocs() const;
    QCoro::Task<> loadDetails();
    QCoro::Task<> loadCasts();
    void openAbove(const QString &screen, const QVariantMap &args);
    void setReady(bool on);
    void setDetailsLoading(bool on);
    void loadEnded();

    BlocContext *m_blocs = nullptr;
    int m_screenKey = 0;
    int m_aboveKey = 0;
    // Set by goBack: whatever arrives later is dropped.
    bool m_left = false;
    int m_loadsRunning = 0;
    ContentsType m_type = ContentsType::movie;
    ContentPtr m_item;
    double m_stars = 0;
    QString m_added;
    bool m_detailsLoading = false;
    QString m_trailerId;
    QString m_coverUrl;
    QString m_releaseDate;
    QString m_description;
    bool m_ready = true;
    bool m_liked = false;
    CastListModel m_casts;
};
