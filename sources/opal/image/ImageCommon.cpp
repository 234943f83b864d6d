/*
 * Works out cel sizes, cel rectangles and polygon hits from the description that State() supplies,
 * so that different kinds of image share the arithmetic.
 */
#include "sources/opal/image/ImageCommon.h"

namespace Opal {

namespace {
inline int AtLeastOne(int n)
{
    return n < 1 ? 1 : n;
}
// The remainder takes the sign of value in C++, so it is lifted into 0..count-1: Wrap(-1, 8) is 7.
inline int Wrap(int value, int count)
{
    const int r = value % count;
    return r < 0 ? r + count : r;
}
}  // namespace

int ImageCommon::GetCelWidth() const
{
    const int cols = State().cols;
    return cols < 1 ? GetWidth() : GetWidth() / cols;
}

int ImageCommon::GetCelHeight() const
{
    const int rows = State().rows;
    return rows < 1 ? GetHeight() : GetHeight() / rows;
}

// Cels run row by row: with 4 columns and 8 cels, index 9 wraps to 1, giving column 1, row 0.
RectD ImageCommon::GetCelRect(int index) const
{
    const int cols = AtLeastOne(State().cols);
    const int cel = Wrap(index, AtLeastOne(State().celCount));
    return GetCelRect(cel % cols, cel / cols);
}

RectD ImageCommon::GetCelRect(int column, int row) const
{
    const int cols = AtLeastOne(State().cols);
    const int rows = AtLeastOne(State().rows);
    if (column >= cols)
        column %= cols;
    if (row >= rows)
        row %= rows;
    const int w = GetCelWidth();
    const int h = GetCelHeight();
    return RectD(column * w, row * h, w, h);
}

int ImageCommon::OwnGeometryHitTest(float x, float y) const
{
    const ImageState& state = State();
    if (state.geometry.empty())
        return -1;
    const float r = state.SizeScale();
    const float px = x * r;
    const float py = y * r;
    for (std::size_t k = 0; k < state.geometry.size(); ++k) {
        const Polygon& polygon = state.geometry[k];
        const RectF& b = polygon.bounds;
        // The cheap bounds test spares most ContainsPoint calls; right and bottom edges lie
        // outside.
        if (px >= b.x && px < b.x + b.width && py >= b.y && py < b.y + b.height && polygon.ContainsPoint(px, py))
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace Opal
