#pragma once

// Gathers placed quads of prepared images and draws them with one
// Graphics::DrawPreparedImages call. A queued quad takes the drawing state
// of the moment it is flushed, so whoever queues flushes before drawing
// anything else or changing the state: the quads then keep their order and
// their state. Holds no heap memory; a full queue flushes itself.

#include <array>

#include "sources/opal/graphics/Graphics.h"

namespace Opal {

class PreparedQueue {
public:
    // As DrawPreparedImage(image, x, y).
    void Add(Graphics& g, const PreparedImage& image, float x, float y) { Place(g, image, nullptr, x, y); }
    // As DrawImageTransformed(image's image, t, x, y, image's centre): a quad
    // that would not stay upright is drawn at once, after the queue.
    void Add(Graphics& g, const PreparedImage& image, const Transform& t, float x, float y)
    {
        Place(g, image, &t, x, y);
    }
    void Flush(Graphics& g)
    {
        if (m_count > 0)
            g.DrawPreparedImages(m_placings.data(), m_count);
        m_count = 0;
    }
    int GetCount() const { return m_count; }

private:
    void Place(Graphics& g, const PreparedImage& image, const Transform* t, float x, float y)
    {
        if (m_count == kCapacity)
            Flush(g);
        if (t == nullptr && !image.turned) {
            m_placings[static_cast<std::size_t>(m_count++)] = Graphics::PlaceUpright(image, x, y);
            return;
        }
        if (Graphics::PlacePreparedImage(image, t, x, y, m_placings[static_cast<std::size_t>(m_count)])) {
            ++m_count;
            return;
        }
        Flush(g);
        if (t != nullptr)
            g.DrawImageTransformed(image.image, *t, x, y, image.centre);
        else
            g.DrawPreparedImage(image, x, y);
    }

    static constexpr int kCapacity = 64;
    std::array<PreparedPlacing, kCapacity> m_placings;
    int m_count = 0;
};

}  // namespace Opal
