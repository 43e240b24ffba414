#pragma once

#include <QHash>
#include <QtGlobal>

#include <optional>

// Decides which of the engine's answers about a property are current, for the
// properties the program also changes itself (pause, volume, tracks, position).
//
// The program shows its own change at once and must never fall back to an
// older value afterwards: a track dialog opened right after a choice has to
// preselect that choice. libmpv's observed values cannot promise that: a value
// fetched just before a change can be delivered after the change's reply. So
// these properties are observed as bare change notices and their values read
// with asynchronous reads. libmpv runs requests in the order they were made,
// so a read asked right after a change answers with that change or a later
// state, while an answer to a read asked before it may be older and is
// dropped.
//
// Plain bookkeeping, no engine: the interface thread calls everything.
class PropertyReads {
public:
    // Tokens start at `tokenBase`; they must not collide with the caller's
    // other request tokens.
    explicit PropertyReads(quint64 tokenBase) : m_base(tokenBase) {}

    // A new read of `property` (a small number, below 256). Returns the token
    // to give the engine with the read.
    quint64 ask(int property);

    // The program has just asked the engine to change `property`: from now on
    // only answers to reads asked after this call count. Returns the token of
    // the read that confirms the change, to be asked right away.
    quint64 askAfterChange(int property);

    // The engine applies some changes later than it acknowledges them (a seek
    // runs on its next cycle): until askAfterChange() is called again, every
    // answer about `property` is dropped and the program's own value stands.
    void hold(int property);
    bool isHeld(int property) const;

    // For a read answer: the property it is about, when the token is one of
    // ours and the answer is current; nothing otherwise.
    std::optional<int> accept(quint64 token) const;
    // Whether `token` is one of ours at all (current or not).
    bool owns(quint64 token) const { return token >= m_base; }

private:
    quint64 m_base;
    quint64 m_next = 0;
    // Per property: the first read number whose answer counts.
    QHash<int, quint64> m_floor;
};
