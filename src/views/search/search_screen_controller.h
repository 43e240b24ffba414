#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "blocs/list_models/search_result_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"

class BlocContext;
class ContentBloc;

// The search screen's logic: the channels, movies and series whose titles
// contain the screen's text, the highlighted card, and what opening a card
// does (the PIN first for adult titles). SearchScreen.qml lays it out.
//
// Each search screen keeps the text it was last given; opened above another
// one (a cast member's movie found from a search), the lower screen sends its
// own text again when it is on top again. Only the top screen filters.
class SearchScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QObject *channels READ channelsObject CONSTANT)
    Q_PROPERTY(QObject *movies READ moviesObject CONSTANT)
    Q_PROPERTY(QObject *series READ seriesObject CONSTANT)
    // The highlighted card: its row ("channel", "movie", "series"; "" for
    // none) and position.
    Q_PROPERTY(QString highlightRow READ highlightRow NOTIFY highlightChanged)
    Q_PROPERTY(int highlightIndex READ highlightIndex NOTIFY highlightChanged)
public:
    explicit SearchScreenController(QObject *parent = nullptr);

    // The pointer is over the card at `index` of `row`.
    Q_INVOKABLE void highlight(const QString &row, int index);
    // A click on a card of `row` ("channel", "movie", "series"). Asks for the
    // PIN first (pinRequested) when the card or its category is adult;
    // `unlocked` is true when the PIN was just given.
    Q_INVOKABLE void open(const QString &row, int index, bool unlocked = false);
    // Escape or Back: the text goes and the screen closes.
    Q_INVOKABLE void goBack();
    // The arrows move the highlight over the cards (Down from the field
    // enters the first row with results, Up from it goes back to the field),
    // Enter opens the highlighted card as a click would. True when used.
    Q_INVOKABLE bool handleKey(int key);

    bool loading() const { return m_loading; }
    QString text() const { return m_text; }
    QObject *channelsObject() { return &m_channels; }
    QObject *moviesObject() { return &m_movies; }
    QObject *seriesObject() { return &m_series; }
    SearchResultModel<ChannelModel> &channels() { return m_channels; }
    SearchResultModel<ContentModel> &movies() { return m_movies; }
    SearchResultModel<ContentModel> &series() { return m_series; }
    QString highlightRow() const { return m_highlightRow; }
    int highlightIndex() const { return m_highlightIndex; }

    // The filter pass run on every published content state.
    void rebuild();

    // Tests hand in their own context and a shorter settling wait.
    void setBlocContext(BlocContext *context);
    void setSettleDelayMs(int ms) { m_liveDelay.setInterval(ms); }

signals:
    void loadingChanged();
    void textChanged();
    void highlightChanged();
    void pinRequested(const QString &row, int index);
    // Up from the first row of cards: the keys go back to the text field.
    void fieldRequested();

private:
    void connectBloc();
    bool onTop() const;
    void onStackChanged();
    void openChannel(int index, bool unlocked);
    void openContent(const QString &row, int index, bool unlocked);
    int rowCount(const QString &row) const;

    BlocContext *m_blocs = nullptr;
    QPointer<ContentBloc> m_bloc;
    int m_screenKey = 0;
    bool m_wasOnTop = true;
    bool m_loading = false;
    QString m_text;
    QString m_highlightRow;
    int m_highlightIndex = -1;
    // Detail screens opened from cards ("movie:12" -> navigator key): one per card.
    QHash<QString, int> m_openedDetails;
    // The live screen opens a moment after the selection was sent.
    QTimer m_liveDelay;
    SearchResultModel<ChannelModel> m_channels;
    SearchResultModel<ContentModel> m_movies;
    SearchResultModel<ContentModel> m_series;
};
