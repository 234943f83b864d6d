#pragma once

// Lets an object that may outlive another know whether the other is still
// there: an effect that holds a board's bricks, a driver that borrows an
// effect layer, a bonus whose delayed action reaches back into the board.
// The owner keeps a LifeToken and ends it first thing when it begins to die
// (or to replace the parts the watchers borrow), before any of those parts
// go; a borrower keeps a LifeWatch and asks IsAlive before every touch.
//
// A watch made from nothing watches nothing and answers alive: objects made
// without an owner (a brick built alone in a test) are never cut off. Logic
// thread only; copying a watch never allocates.

#include <memory>
#include <utility>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

class LifeWatch {
public:
    LifeWatch() = default;
    bool IsAlive() const { return !m_bound || !m_token.expired(); }
    // Whether it watches an owner at all.
    bool IsBound() const { return m_bound; }

private:
    friend class LifeToken;
    explicit LifeWatch(std::weak_ptr<const char> token) : m_token(std::move(token)), m_bound(true) {}

    std::weak_ptr<const char> m_token;
    bool m_bound = false;
};

class LifeToken {
public:
    LifeToken() : m_token(std::make_shared<const char>(0)) {}
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    // A watch of the present life; one taken after End is dead from the
    // start.
    LifeWatch Watch() const { return LifeWatch(m_token); }
    // Every watch of the present life turns dead.
    void End()
    {
        VELTRA_ASSERT(Opal::MayTouchTrees(), "a life ends on the update thread only");
        m_token.reset();
    }
    // Ends the present life and begins a new one: watches taken before stay
    // dead.
    void Renew()
    {
        VELTRA_ASSERT(Opal::MayTouchTrees(), "a life is renewed on the update thread only");
        m_token = std::make_shared<const char>(0);
    }
    bool IsEnded() const { return m_token == nullptr; }

private:
    std::shared_ptr<const char> m_token;
};
