/*
 * Turns parameter text into values checked against a TParamSpec row: decimal integers, flags,
 * RRGGBB colours and choices. Every refusal goes through ThrowBadValue, so all errors share one
 * format. ListItem and ListIndex walk '|'-separated lists, which Choice parsing uses to accept
 * names or item captions.
 */
#include "document/params.h"

#include "core/error.h"

#include <algorithm>
#include <charconv>

namespace kv {

namespace {

// Digits only after an optional sign (no blanks, no "0x"), within the range of long long.
bool ParseInteger(std::string_view v, long long& out, int base = 10) {
    bool negative = false;
    // A sign is stripped only in base 10. The second check refuses a doubled sign such as "--5",
    // because from_chars would otherwise accept the remaining '-'. The magnitude must fit in long
    // long, so the lowest long long value itself is refused.
    if (base == 10 && !v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() == '-' || v.front() == '+') return false;
    long long x = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), x, base);
    // The whole text must be consumed, so "12a" or "5 " fails.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
    out = negative ? -x : x;
    return true;
}

std::string Range(long long lo, long long hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

} // namespace

void ThrowBadValue(std::string_view name, std::string_view text, std::string_view what) {
    throw Error(std::string(name) + " expects " + std::string(what) + ", got \"" + std::string(text) + "\"");
}

void ThrowUnknownParam(std::string_view name) {
    throw Error("unknown parameter \"" + std::string(name) + "\"");
}

int ParseWhole(std::string_view name, std::string_view text, int lo, int hi) {
    long long v = 0;
    // For example, ParseWhole("Thicka", "40", 1, 35) throws `Thicka expects a whole number 1..35,
    // got "40"`.
    if (!ParseInteger(text, v) || v < lo || v > hi)
        ThrowBadValue(name, text, "a whole number " + Range(lo, hi));
    return int(v);
}

TWinColor ParseWinColour(std::string_view name, std::string_view text) {
    std::string_view hex = text;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    long long v = 0;
    if (hex.size() != 6 || hex.front() == '+' || !ParseInteger(hex, v, 16))
        ThrowBadValue(name, text, "a colour RRGGBB");
    // RRGGBB as written to a Windows value 0x00BBGGRR.
    return TWinColor((v >> 16) & 255) | TWinColor(v & 0xFF00) | (TWinColor(v & 255) << 16);
}

// For "a|b|c", index 1 gives "b" and index 3 gives "". A trailing bar adds no empty item, and a
// negative index gives "".
std::string_view ListItem(std::string_view list, int index) {
    for (int k = 0; !list.empty(); ++k) {
        const std::size_t bar = list.find('|');
        if (k == index) return list.substr(0, bar);
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
    }
    return {};
}

int ListIndex(std::string_view list, std::string_view item) {
    for (int k = 0; !list.empty(); ++k) {
        const std::size_t bar = list.find('|');
        // The first match wins, and an empty item matches an empty segment: "" in "a||b" gives 1.
        if (list.substr(0, bar) == item) return k;
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
    }
    return -1;
}

long long ParseParamValue(const TParamSpec& p, std::string_view text) {
    switch (p.Kind) {
    // Throws in every case, so this case never falls through into Flag.
    case TParamKind::Text:
        ThrowBadValue(p.Name, text, "a file name");
    case TParamKind::Flag:
        if (text == "1" || text == "true" || text == "on") return 1;
        if (text == "0" || text == "false" || text == "off") return 0;
        ThrowBadValue(p.Name, text, "0 or 1");
    case TParamKind::Colour:
        return ParseWinColour(p.Name, text);
    case TParamKind::Choice: {
        // The text is tried as a name, then as an item caption, then as a decimal index, and the
        // result must lie within Min..Max in every case. For example, with Names "off|low|high"
        // and a range of 0..2, "low" gives 1 and "2" gives 2, while "5" throws "one of off low
        // high".
        long long v = ListIndex(p.Names, text);
        if (v < 0) v = ListIndex(p.Items, text);
        if ((v >= 0 || ParseInteger(text, v)) && v >= p.Min && v <= p.Max) return v;
        std::string names(p.Names.empty() ? p.Items : p.Names);
        std::replace(names.begin(), names.end(), '|', ' ');
        ThrowBadValue(p.Name, text, "one of " + names);
    }
    case TParamKind::Integer:
        break;
    }
    return ParseWhole(p.Name, text, p.Min, p.Max);
}

long long ClampToRange(const TParamSpec& p, long long value) {
    switch (p.Kind) {
    case TParamKind::Colour:
        // A colour is masked, not clamped: -1 becomes 0xFFFFFF.
        return value & 0xFFFFFF;
    case TParamKind::Text:
        return value;
    default:
        // Covers Integer, Flag and Choice. For a row built by Param, Flag has Min and Max set to
        // 0..1.
        return std::clamp<long long>(value, p.Min, p.Max);
    }
}

} // namespace kv
