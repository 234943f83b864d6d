/*
 * Translates between engine key codes and virtual keys with two tables: a forward one computed at
 * compile time, and a reverse one derived from it at run time. A key-state query goes through the
 * forward table and then asks the platform.
 */
#include "engine/window/KKeyCodes.h"

#include "platform/window/KPlatformVideo.h"

#include <array>
#include <mutex>

namespace {

// Virtual key of each code 0-100.
constexpr std::array<int16_t, 101> kVirtualKeys = [] {
    // The runs below must cover 0-100 without a gap: letters take 25-50, digits 51-60, the next
    // ten 61-70 and the tail 71-100, whose last entry, -1, marks the code without a key.
    std::array<int16_t, 101> t{};
    const int16_t head[] = {37, 38, 40, 39, 32, 16, 16, 13, 17, 17};
    for (int i = 0; i < 10; ++i)
        t[i] = head[i];
    for (int i = 0; i < 12; ++i)
        t[10 + i] = static_cast<int16_t>(112 + i);  // F1-F12
    t[22] = 8;
    t[23] = 9;
    t[24] = 27;
    for (int i = 0; i < 26; ++i)
        t[25 + i] = static_cast<int16_t>('A' + i);
    for (int i = 0; i < 10; ++i)
        t[51 + i] = static_cast<int16_t>('0' + i);
    for (int i = 0; i < 10; ++i)
        t[61 + i] = static_cast<int16_t>(96 + i);
    const int16_t tail[] = {106, 107, 109, 110, 111, 12,  18,  91, 92, 144, 145, 186, 187, 188, 189,
                            190, 191, 192, 219, 220, 221, 222, 35, 36, 46,  45,  44,  33,  34,  -1};
    for (int i = 0; i < 30; ++i)
        t[71 + i] = tail[i];
    return t;
}();

std::array<KKeyCode, 256> g_keyMap;
std::once_flag g_keyMapOnce;

void fillKeyMap()
{
    g_keyMap.fill(K_VK_NONE);
    for (int code = 0; code <= K_VK_NONE; ++code) {
        // Skipping -1 matters because it would index far outside the 256 entries.
        if (kVirtualKeys[code] != -1)
            g_keyMap[kVirtualKeys[code]] = code;
    }
}

}  // namespace

namespace KSystem {

int32_t keyCodeToVirtualKey(KKeyCode code)
{
    if (code < 0 || code > K_VK_NONE)
        return -1;
    return kVirtualKeys[code];
}

void buildKeyMap()
{
    // Marks the map as built, so that a later first lookup does not fill it again.
    std::call_once(g_keyMapOnce, fillKeyMap);
    fillKeyMap();
}

KKeyCode virtualKeyToKeyCode(uint32_t virtualKey)
{
    std::call_once(g_keyMapOnce, fillKeyMap);
    if (virtualKey > 255)
        return K_VK_NONE;
    return g_keyMap[virtualKey];
}

bool isKeyDown(KKeyCode code)
{
    int32_t vk = keyCodeToVirtualKey(code);
    // Tested while still signed: -1 cast to unsigned would become a huge key number.
    if (vk < 0)
        return false;
    return KPlatform::isVirtualKeyDown(static_cast<uint32_t>(vk));
}

}  // namespace KSystem
