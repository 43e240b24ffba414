#pragma once

// What a user would see as broken on the screen shown, found by walking the
// real item tree of the window (so a new screen or dialog is checked without
// new code):
//   - a text cut: laid out wider than its item with no elision, or with
//     lines dropped (maximumLineCount) and no elision;
//   - a child outside its clipping parent: part of it never shows (unless the
//     clipping item says `partialReveal`, as a star filled to a half). In a list
//     or grid, an entry's parts must fit the view (an entry larger than the
//     view can never be seen whole) and, for an entry shown whole, lie
//     inside the view;
//   - the keyboard mark off screen: the focused item, and every item that
//     says it is `marked` or `highlighted`, lie whole inside the visible
//     area of every view around them;
//   - two interactive items overlapping: keyboard-focusable items, text
//     fields and items with a mouse area, overlapping in part (a control
//     wholly inside another clickable area, such as a bar over a preview,
//     is layered, not colliding). With a dialog open only the topmost
//     dialog is looked at.
// Each finding names the item by the object names on its path.

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>

namespace layoutcheck {

constexpr double kSlack = 1.0; // rounding of scaled and anchored sizes

inline bool isA(const QObject *o, const char *className) { return o && o->inherits(className); }

inline double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1.0;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

inline bool shown(const QQuickItem *item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0
           && effectiveOpacity(item) > 0.01;
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Readable place of an item: the object names on its path, then its own kind.
inline QString describe(const QQuickItem *item)
{
    QStringList names;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    QString what = QString::fromLatin1(item->metaObject()->className());
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        what += QStringLiteral(" \"%1\"").arg(text.left(40));
    const QRectF r = sceneRect(item);
    return QStringLiteral("%1 [%2] at %3,%4 %5x%6")
        .arg(names.join(QLatin1Char('/')), what)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

inline bool inside(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack
           && inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// The part of `item` that can show: cut by every clipping item above it and the window.
inline QRectF visibleRect(const QQuickItem *item)
{
    QRectF r = sceneRect(item);
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem())
        if (at->clip())
            r = r.intersected(sceneRect(at));
    if (const QQuickWindow *w = item->window())
        r = r.intersected(QRectF(QPointF(0, 0), w->size()));
    return r;
}

inline void walk(QQuickItem *item, const std::function<bool(QQuickItem *)> &visit)
{
    if (!item || !item->isVisible())
        return;
    if (!visit(item))
        return;
    for (QQuickItem *child : item->childItems())
        walk(child, visit);
}

inline void checkText(QQuickItem *item, QStringList &out)
{
    if (!isA(item, "QQuickText") || !shown(item) || item->property("text").toString().isEmpty())
        return;
    const bool elided = item->property("elide").toInt() != Qt::ElideNone;
    if (elided)
        return;
    const double laidOut = item->property("contentWidth").toDouble();
    if (laidOut > item->width() + kSlack)
        out << QStringLiteral("text cut (%1 wide in %2): %3")
                   .arg(laidOut)
                   .arg(item->width())
                   .arg(describe(item));
    else if (item->property("truncated").toBool())
        out << QStringLiteral("text lines dropped without elision: %1").arg(describe(item));
}

// Every shown item under `root`, not descending into the content of views
// (their entries move with scrolling and are checked by checkView).
inline void shownParts(QQuickItem *root, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (shown(child))
            out << child;
        if (!isA(child, "QQuickFlickable"))
            shownParts(child, out);
    }
}

inline void checkClip(QQuickItem *clipper, QStringList &out)
{
    // A clip that shows part of its content on purpose (a star filled to a
    // half) says so with `partialReveal`.
    if (!clipper->clip() || !shown(clipper) || clipper->property("partialReveal").toBool())
        return;
    const QRectF box = sceneRect(clipper);
    if (isA(clipper, "QQuickItemView")) {
        auto *content = clipper->property("contentItem").value<QQuickItem *>();
        if (!content)
            return;
        for (QQuickItem *entry : content->childItems()) {
            if (!shown(entry))
                continue;
            QList<QQuickItem *> parts{entry};
            shownParts(entry, parts);
            const bool whole = inside(sceneRect(entry), box);
            for (QQuickItem *part : parts) {
                const QRectF r = sceneRect(part);
                if (r.width() > box.width() + kSlack || r.height() > box.height() + kSlack)
                    out << QStringLiteral("larger than its view, never seen whole: %1 in %2")
                               .arg(describe(part), describe(clipper));
                else if (whole && !inside(r, box))
                    out << QStringLiteral("outside its view: %1 in %2").arg(describe(part), describe(clipper));
            }
        }
        return;
    }
    if (isA(clipper, "QQuickFlickable"))
        return; // free scrolling content: its own views are checked one by one
    QList<QQuickItem *> parts;
    shownParts(clipper, parts);
    for (QQuickItem *part : parts)
        if (!inside(sceneRect(part), box))
            out << QStringLiteral("outside its clipping parent: %1 in %2").arg(describe(part), describe(clipper));
}

inline void checkMarked(QQuickItem *item, QStringList &out, const QString &why)
{
    if (!shown(item))
        return;
    const QRectF whole = sceneRect(item);
    if (!inside(whole, visibleRect(item)) || visibleRect(item).isEmpty())
        out << QStringLiteral("%1 not whole on screen: %2").arg(why, describe(item));
}

inline bool isInteractive(QQuickItem *item)
{
    if (!shown(item) || !item->isEnabled())
        return false;
    if (item->activeFocusOnTab() || isA(item, "QQuickTextInput"))
        return true;
    const QSizeF window = item->window() ? QSizeF(item->window()->size()) : QSizeF();
    for (QQuickItem *child : item->childItems())
        if (isA(child, "QQuickMouseArea") && shown(child) && child->isEnabled()
            // A layer over the whole window (a dialog's dimmed backdrop) is no control.
            && !(child->width() >= window.width() && child->height() >= window.height()))
            return true;
    return false;
}

inline void checkOverlaps(QQuickItem *root, QStringList &out)
{
    QList<QQuickItem *> controls;
    walk(root, [&](QQuickItem *item) {
        if (isInteractive(item))
            controls << item;
        return true;
    });
    QList<QRectF> rects;
    for (QQuickItem *c : controls)
        rects << visibleRect(c);
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QQuickItem *a = controls.at(i);
            QQuickItem *b = controls.at(j);
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRectF common = rects.at(i).intersected(rects.at(j));
            if (common.width() <= 2 || common.height() <= 2)
                continue;
            // Layered (one wholly inside the other), not colliding.
            if (inside(rects.at(i), rects.at(j)) || inside(rects.at(j), rects.at(i)))
                continue;
            out << QStringLiteral("controls overlap: %1 and %2").arg(describe(a), describe(b));
        }
    }
}

// The topmost open dialog, if any (dialogs are the dialog layer's shown children).
inline QQuickItem *topDialog(QQuickWindow *window)
{
    QQuickItem *top = nullptr;
    walk(window->contentItem(), [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("dialogLayer")) {
            for (QQuickItem *child : item->childItems())
                if (shown(child) && child->property("keyNavScope").toBool())
                    top = child;
            return false;
        }
        return true;
    });
    return top;
}

// Everything found on what the window shows now; empty when all is well.
inline QStringList findings(QQuickWindow *window)
{
    QStringList out;
    if (!window)
        return {QStringLiteral("no window")};
    walk(window->contentItem(), [&](QQuickItem *item) {
        checkText(item, out);
        checkClip(item, out);
        if (item->property("marked").toBool())
            checkMarked(item, out, QStringLiteral("marked item"));
        if (item->property("highlighted").toBool())
            checkMarked(item, out, QStringLiteral("highlighted item"));
        return true;
    });
    QQuickItem *focused = window->activeFocusItem();
    if (focused && focused != window->contentItem())
        checkMarked(focused, out, QStringLiteral("focused item"));
    QQuickItem *dialog = topDialog(window);
    checkOverlaps(dialog ? dialog : window->contentItem(), out);
    out.removeDuplicates();
    return out;
}

// Gives the window a size as a user could (the window opens at 1280 x 720
// and is not resizable; full screen on a 1920 x 1080 display is the other
// size the screens are drawn for) and waits until the screens follow it.
inline bool resize(QQuickWindow *window, const QSize &size)
{
    window->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1)); // no upper bound
    window->setMinimumSize(QSize(0, 0));
    window->resize(size);
    if (!QTest::qWaitFor([&] { return window->size() == size; }, 5000))
        return false;
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    frames.wait(2000);
    return true;
}

} // namespace layoutcheck

// Fails the running test with every finding on the window as it is now; `where`
// names the step.
#define VERIFY_LAYOUT(window, where)                                                                  \
    do {                                                                                              \
        const QStringList found_ = layoutcheck::findings(window);                                     \
        QVERIFY2(found_.isEmpty(),                                                                    \
                 qPrintable(QStringLiteral("%1 at %2x%3:\n  ")                                        \
                                .arg(where)                                                           \
                                .arg((window)->width())                                               \
                                .arg((window)->height())                                              \
                            + found_.join(QStringLiteral("\n  "))));                                  \
    } while (false)
