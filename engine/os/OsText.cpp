/*
 * Turns kernel release, os-release and locale texts into numbers and short strings without any
 * system call. Each parser cuts views out of its input and hands the pieces to small helpers for
 * digits, trimming, unquoting and code checks. No state is kept between calls, and a parser that
 * returns false leaves its outputs untouched.
 */
#include "engine/os/OsText.h"

#include <cctype>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads decimal digits at `pos`, advancing it; saturates instead of
// overflowing on absurdly long digit runs.
unsigned readNumber(std::string_view text, std::size_t* pos)
{
    unsigned value = 0;
    while (*pos < text.size() && isDigit(text[*pos])) {
        unsigned digit = static_cast<unsigned>(text[*pos] - '0');
        // The test runs before the multiplication, so nothing wraps: 429496729 followed by 5 gives
        // 4294967295 exactly, while a following 6 saturates. Further digits leave a saturated
        // value as it is.
        value = value > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : value * 10 + digit;
        ++*pos;
    }
    return value;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Single-quoted text is taken literally. In double-quoted or bare text a backslash is dropped and
// the character after it kept, so "a\"b" yields a"b; a lone backslash at the end stays.
KString unquote(std::string_view value)
{
    KString out;
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return KString(value.data() + 1, value.size() - 2);
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted)
        value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

// Lower-cased run of at most 8 letters (or, for a country, letters and digits).
bool takeCode(std::string_view part, bool allowDigits, KString* out)
{
    if (part.empty() || part.size() > 8)
        return false;
    KString code;
    for (char c : part) {
        bool ok = std::isalpha(static_cast<unsigned char>(c)) || (allowDigits && isDigit(c));
        if (!ok)
            return false;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    *out = code;
    return true;
}

}  // namespace

namespace KSystem {

bool parseKernelRelease(std::string_view release, unsigned* major, unsigned* minor, unsigned* build)
{
    unsigned numbers[3] = {0, 0, 0};
    std::size_t pos = 0;
    if (release.empty() || !isDigit(release[0]))
        return false;
    for (int i = 0; i < 3; ++i) {
        numbers[i] = readNumber(release, &pos);
        // Goes on only when a dot and a digit follow. "6.1.0-18" gives 6, 1, 0, and "6.1-rc2"
        // stops after 1, leaving the build at 0.
        if (pos + 1 >= release.size() || release[pos] != '.' || !isDigit(release[pos + 1]))
            break;
        ++pos;
    }
    if (major)
        *major = numbers[0];
    if (minor)
        *minor = numbers[1];
    if (build)
        *build = numbers[2];
    return true;
}

KString parseOsReleaseValue(std::string_view text, std::string_view key)
{
    KString found;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key)
            continue;
        found = unquote(trim(line.substr(eq + 1)));  // the last assignment wins
    }
    return found;
}

bool parseLocaleName(std::string_view name, KString* language, KString* country)
{
    // "de_AT.UTF-8@euro" is cut to "de_AT.UTF-8", then to "de_AT", and ends as "de" and "at". When
    // a separator is missing, find gives npos and substr keeps the whole text.
    name = name.substr(0, name.find('@'));
    std::string_view base = name.substr(0, name.find('.'));
    if (base == "C" || base == "POSIX") {
        *language = "en";
        *country = "us";
        return true;
    }
    std::size_t sep = base.find_first_of("_-");
    KString lang, ctry;
    if (!takeCode(base.substr(0, sep), false, &lang))
        return false;
    // An unreadable country becomes "" and does not fail the call. Digits are allowed here for
    // numeric regions, as in "es_419".
    if (sep != std::string_view::npos && !takeCode(base.substr(sep + 1), true, &ctry))
        ctry.clear();
    *language = lang;
    *country = ctry;
    return true;
}

}  // namespace KSystem
