#pragma once

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "blocs/list_models/section_models.h"
#include "shared/utils/enums.h"

class BlocContext;
class ContentBloc;

// The logic of the movies and series browser: which categories and cards show,
// the marked category and card, the order, the keyboard table and the parental
// rule for opening. ContentScreen.qml lays it out and dispatches keys to it.
//
// Every change of the content state, of the hidden categories or of a local
// choice runs `rebuild`, which only touches the models when what they show
// changes; a changed mark updates the one card (and the virtual counts).
class ContentScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contentType READ contentType WRITE setContentType NOTIFY contentTypeChanged)
    Q_PROPERTY(bool gridLayout READ gridLayout WRITE setGridLayout NOTIFY gridLayoutChanged)
    Q_PROPERTY(bool categoryOpened READ categoryOpened WRITE setCategoryOpened NOTIFY categoryOpenedChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(SectionCategoryModel *categories READ categories CONSTANT)
    Q_PROPERTY(SectionContentModel *contents READ contents CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryIndexChanged)
    Q_PROPERTY(int contentIndex READ contentIndex NOTIFY contentIndexChanged)
    Q_PROPERTY(bool categoryFocused READ categoryFocused WRITE setCategoryFocused NOTIFY categoryFocusedChanged)
    Q_PROPERTY(int orderIndex READ orderIndex NOTIFY orderIndexChanged)
    Q_PROPERTY(QString orderLabel READ orderLabel NOTIFY orderIndexChanged)
    // "Action(25)": the shown category's catalogue title and its card count.
    Q_PROPERTY(QString headerText READ headerText NOTIFY headerTextChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridLayoutChanged)
public:
    enum class Status { Loading, NoContent, Ready };
    Q_ENUM(Status)

    explicit ContentScreenController(QObject *parent = nullptr);

    // The order labels, shown as they stand (not looked up).
    Q_INVOKABLE static QStringList orderLabels();
    // Parental word test on a title.
    Q_INVOKABLE static bool isAdultTitle(const QString &text);

    QString contentType() const { return contentsTypeName(m_type); }
    void setContentType(const QString &type);
    bool gridLayout() const { return m_grid; }
    void setGridLayout(bool on);
    bool categoryOpened() const { return m_opened; }
    void setCategoryOpened(bool on);
    Status status() const { return m_status; }
    SectionCategoryModel *categories() { return &m_categories; }
    SectionContentModel *contents() { return &m_contents; }
    int categoryIndex() const { return m_categoryIndex; }
    int contentIndex() const { return m_contentIndex; }
    bool categoryFocused() const { return m_categoryFocused; }
    void setCategoryFocused(bool on);
    int orderIndex() const { return m_orderIndex; }
    QString orderLabel() const { return orderLabels().value(m_orderIndex); }
    QString headerText() const { return m_headerText; }
    int columns() const { return m_grid ? 6 : 5; }

    // --- what the screen calls ----------------------------------------------
    // One key press (Qt key code); true when the browser handled it.
    Q_INVOKABLE bool handleKey(int key);
    // A click (or activation) on the category at `row`: asks for the PIN first
    // when its title is adult (`pinRequested`).
    Q_INVOKABLE void chooseCategory(int row);
    // The PIN for the category at `row` was right: go on with the move or the
    // choice that asked for it.
    Q_INVOKABLE void unlockCategory(int row, bool byKeyboard);
    // Marks the card at `row` (-1: only brings the selected category back
    // into view).
    Q_INVOKABLE void contentScrollMove(int row = -1);
    // Page Up (-1) or Page Down (+1): the mark moves by `rows` rows (a
    // screenful) in the focused column, stopping at either end.
    Q_INVOKABLE void pageMove(int direction, int rows);
    // Moves the category mark to `row` (a title typed on the keyboard); false
    // when the categories are not focused or there is no such row.
    Q_INVOKABLE bool jumpToCategory(int row);
    // The pointer is over the card at `row`.
    Q_INVOKABLE void hoverContent(int row);
    Q_INVOKABLE void setOrder(int index);
    // Whether opening the card at `row` must ask for the PIN first.
    Q_INVOKABLE bool itemNeedsPin(int row) const;
    // The shown categories' and cards' records as maps (for screens and tests).
    Q_INVOKABLE QVariantMap categoryAt(int row) const { return m_categories.get(row); }
    Q_INVOKABLE QVariantMap contentAt(int row) const { return m_contents.get(row); }
    // The hidden categories changed in the settings.
    Q_INVOKABLE void reloadHidden();

    // Tests may hand in their own state holder and a shorter settling wait.
    void setBloc(ContentBloc *bloc);
    void setSettleDelayMs(int ms) { m_settleMs = ms; }

signals:
    void contentTypeChanged();
    void gridLayoutChanged();
    void categoryOpenedChanged();
    void statusChanged();
    void categoryIndexChanged();
    void contentIndexChanged();
    void categoryFocusedChanged();
    void orderIndexChanged();
    void headerTextChanged();
    // Escape: the section shell closes.
    void goBackRequested();
    // Escape on a category's cards in the grid layout: back to the tiles.
    void closeCategoryRequested();
    // Enter on the marked card: open it as a click would.
    void openContentRequested(int row);
    // Scroll the category list so that `row` stands at the top.
    void categoryScrollRequested(int row, int durationMs);
    // Scroll the cards back to the top (300 ms).
    void contentsScrollToTopRequested();
    // Grid layout: a category was chosen, the shell shows its cards.
    void categoryOpenRequested();
    // The category at `row` is adult: ask for the PIN, then unlockCategory.
    void pinRequested(int row, bool byKeyboard);

private:
    void connectBloc(ContentBloc *bloc);
    void rebuild();
    void onMarked(ContentsType type, const QString &id);
    void categoryScrollMove(int row);
    void moveToCategory(int row);
    void selectCategory(int row);
    bool categoryNeedsPin(int row) const;
    void setCategoryIndex(int index);
    void setContentIndex(int index);
    void setStatus(Status status);

    ContentsType m_type = ContentsType::movie;
    bool m_grid = false;
    bool m_opened = false;
    Status m_status = Status::Loading;
    int m_categoryIndex = -1;
    int m_contentIndex = -1;
    bool m_categoryFocused = true;
    int m_orderIndex = 0;
    QString m_headerText;
    QStringList m_hidden;
    // The adult category whose PIN was given; its cards open without asking
    // again while it stays the selected one.
    QString m_unlockedCategoryId;
    // The category each section had when the user switched away from it.
    QHash<int, int> m_categoryOfSection;
    QString m_selectedCategoryId;
    int m_settleMs = 100;
    QTimer m_scrollDelay;
    int m_pendingScrollRow = -1;

    QPointer<ContentBloc> m_bloc;
    SectionCategoryModel m_categories;
    SectionContentModel m_contents;
};
