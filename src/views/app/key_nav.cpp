/*
 * Implements arrow-key focus movement over a Qt Quick item tree. scopeOf() climbs from the focused
 * item to the nearest ancestor marked keyNavScope, or to the root, and candidates() gathers the
 * focusable items under it. move() scores each candidate lying in the arrow's direction, using
 * scope coordinates, and focuses the lowest score. focusFirst() uses the same candidates and picks
 * the one first in reading order.
 */
#include "views/app/key_nav.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <limits>

namespace {

// The walk is depth-first in child order. A hidden or disabled item prunes its whole subtree,
// while a zero-sized item is skipped but its children are still searched.
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

} // namespace

// The climb starts from the parent, so an item is never its own scope. With no marked ancestor the
// topmost ancestor is returned, and a parentless item returns itself.
QQuickItem *KeyNav::scopeOf(QQuickItem *item)
{
    QQuickItem *top = item;
    for (QQuickItem *at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (at->property("keyNavScope").toBool())
            return at;
        top = at;
    }
    return top;
}

QList<QQuickItem *> KeyNav::candidates(QQuickItem *scope)
{
    QList<QQuickItem *> out;
    // Only descendants of the scope count, never the scope itself. A null scope gives an empty
    // list.
    if (scope)
        for (QQuickItem *child : scope->childItems())
            collect(child, out);
    return out;
}

bool KeyNav::move(QQuickItem *from, int key)
{
    if (!from)
        return false;
    QQuickItem *scope = scopeOf(from);
    if (!scope)
        return false;
    // Both rectangles are mapped into the scope, so items in different subtrees compare in one
    // coordinate space.
    const QRectF here = from->mapRectToItem(scope, from->boundingRect());
    QQuickItem *best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    for (QQuickItem *item : candidates(scope)) {
        // The item itself and items nested in or around it are skipped.
        if (item == from || from->isAncestorOf(item) || item->isAncestorOf(from))
            continue;
        const QRectF there = item->mapRectToItem(scope, item->boundingRect());
        double ahead = 0;  // distance along the direction, edge to edge
        double aside = 0;  // offset of the centres across the direction
        bool inBeam = false;
        switch (key) {
        case Qt::Key_Right:
            // A candidate counts as to the right only when its centre lies past the current right
            // edge. An overlapping one that passes this test gets ahead = 0.
            if (there.center().x() <= here.right())
                continue;
            ahead = std::max(0.0, there.left() - here.right());
            aside = std::abs(there.center().y() - here.center().y());
            inBeam = there.top() < here.bottom() && there.bottom() > here.top();
            break;
        case Qt::Key_Left:
            if (there.center().x() >= here.left())
                continue;
            ahead = std::max(0.0, here.left() - there.right());
            aside = std::abs(there.center().y() - here.center().y());
            inBeam = there.top() < here.bottom() && there.bottom() > here.top();
            break;
        case Qt::Key_Down:
            if (there.center().y() <= here.bottom())
                continue;
            ahead = std::max(0.0, there.top() - here.bottom());
            aside = std::abs(there.center().x() - here.center().x());
            inBeam = there.left() < here.right() && there.right() > here.left();
            break;
        case Qt::Key_Up:
            if (there.center().y() >= here.top())
                continue;
            ahead = std::max(0.0, here.top() - there.bottom());
            aside = std::abs(there.center().x() - here.center().x());
            inBeam = there.left() < here.right() && there.right() > here.left();
            break;
        // Any key other than the four arrows ends the search with no focus change.
        default:
            return false;
        }
        // Items lined up with the current one win over closer ones off to the side.
        const double score = (inBeam ? 0.0 : 1e6) + ahead + 2.0 * aside;
        // Equal candidates: the one first in reading order (upper, then left).
        const bool tie = best && std::abs(score - bestScore) < 4.0; // pixel rounding
        bool earlier = false;
        if (tie) {
            const QRectF other = best->mapRectToItem(scope, best->boundingRect());
            earlier = std::abs(there.top() - other.top()) > 0.5 ? there.top() < other.top()
                                                                 : there.left() < other.left();
        }
        if ((!tie && score < bestScore) || earlier) {
            // A tie winner keeps the lower of the two scores, so later candidates are measured
            // against the best seen.
            bestScore = std::min(score, bestScore);
            best = item;
        }
    }
    // When no candidate lies in that direction, focus stays where it is and false is returned.
    if (!best)
        return false;
    best->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool KeyNav::focusFirst(QQuickItem *scope)
{
    auto items = candidates(scope);
    if (items.isEmpty())
        return false;
    auto order = [scope](QQuickItem *a, QQuickItem *b) {
        const QRectF ra = a->mapRectToItem(scope, a->boundingRect());
        const QRectF rb = b->mapRectToItem(scope, b->boundingRect());
        // Tops within 1 px count as one row, and the left edge then decides.
        if (std::abs(ra.top() - rb.top()) > 1)
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    };
    QQuickItem *first = *std::min_element(items.begin(), items.end(), order);
    first->forceActiveFocus(Qt::TabFocusReason);
    return true;
}
