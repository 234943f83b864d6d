/*
 * Computes an ARGB image pixel by pixel and hands it to SDL as the window icon. Each pixel maps to
 * a grid cell and a position inside it; gaps and cut corners stay 0, fully transparent.
 */
#include "app/GameIcon.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>

#include "engine/window/KWindow.h"

namespace {

constexpr int kSize = 32;
constexpr int kBrick = 14;                                                             // side of one brick
constexpr int kMargin = 1;                                                             // around the 2 x 2 grid
constexpr int kRadius = 4;                                                             // corner rounding
constexpr uint32_t kColors[4] = {0xFFD8413Cu, 0xFF3DB554u, 0xFF3A7BD9u, 0xFFE8B62Cu};  // ARGB

// Clamps the point to the nearest corner centre (4 or 9 per axis) and compares squared distances:
// (0, 0) gives 32 > 16, outside; (1, 2) gives 13, inside.
bool insideRounded(int x, int y)
{
    const int cx = x < kRadius ? kRadius : (x >= kBrick - kRadius ? kBrick - kRadius - 1 : x);
    const int cy = y < kRadius ? kRadius : (y >= kBrick - kRadius ? kBrick - kRadius - 1 : y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

}  // namespace

void setGameIcon(KWindow* window)
{
    SDL_Window* handle = window ? static_cast<SDL_Window*>(window->getHwnd()) : nullptr;
    if (!handle)
        return;
    static uint32_t pixels[kSize * kSize];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int gx = x - kMargin, gy = y - kMargin;
            const int cell = kBrick + 2;
            uint32_t color = 0;
            if (gx >= 0 && gy >= 0 && gx < 2 * cell && gy < 2 * cell) {
                const int bx = gx % cell, by = gy % cell;
                if (bx < kBrick && by < kBrick && insideRounded(bx, by)) {
                    // Row times two plus column: gx 19, gy 3 is column 1, row 0, so the second
                    // colour.
                    color = kColors[(gy / cell) * 2 + gx / cell];
                    // A lighter top-left edge gives the brick some shine.
                    if (bx + by < 6)
                        color |= 0x00303030u;
                }
            }
            pixels[y * kSize + x] = color;
        }
    }
    // The surface borrows the array instead of copying it, so the pixels must outlive it; freeing
    // the surface leaves them alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(handle, surface);
    SDL_FreeSurface(surface);
}
