#pragma once
// Parameter tables: every settings struct (the frame panel's, each dialog's) declares each of its
// values once, with name, caption, kind, range and a member pointer; the start value is read from
// the struct's own initialiser. Entry checks, the command line and the panels read the table, so
// a range, a parser and an error text exist once.
#include "core/color32.h"

#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kv {

enum class TParamKind { Integer, Flag, Colour, Choice, Text };

// The part of a parameter that does not depend on its struct.
struct TParamSpec {
    std::string_view Name;
    std::string_view Caption;
    TParamKind Kind = TParamKind::Integer;
    int Min = 0, Max = 0;        // Integer and Choice; Flag 0..1; Colour 0..0xFFFFFF
    std::string_view Names = {}; // Choice: value names separated by '|'
    std::string_view Items = {}; // list/radio item captions separated by '|' (may be empty)
};

// The one text of a refused value: `NAME expects WHAT, got "TEXT"`.
[[noreturn]] void ThrowBadValue(std::string_view name, std::string_view text, std::string_view what);
// `unknown parameter "NAME"`.
[[noreturn]] void ThrowUnknownParam(std::string_view name);
// A whole number in decimal (optional sign) within lo..hi; anything else throws the one text.
int ParseWhole(std::string_view name, std::string_view text, int lo, int hi);
// A colour written RRGGBB (optionally after '#'), as a Windows value 0x00BBGGRR.
TWinColor ParseWinColour(std::string_view name, std::string_view text);

// The value of text for parameter p: integers in decimal within Min..Max, flags 0/1 (also
// "true"/"false", "on"/"off"), colours RRGGBB, choices by name (or index). Text parameters have no
// numeric value and are refused here. Throws kv::Error with the one text.
long long ParseParamValue(const TParamSpec& p, std::string_view text);
// The value limited to the parameter's range (Colour: the low three bytes; Text: as is).
long long ClampToRange(const TParamSpec& p, long long value);
// The item of a '|'-separated list at index, or "" beyond its end.
std::string_view ListItem(std::string_view list, int index);
// The index of item in a '|'-separated list, or -1.
int ListIndex(std::string_view list, std::string_view item);

template <class S> struct TParam : TParamSpec {
    long long Start = 0;                  // the struct's initial value
    long long (*Get)(const S&) = nullptr; // all kinds but Text
    void (*Set)(S&, long long) = nullptr; // all kinds but Text
    std::string S::*TextField = nullptr;  // Text only
};

namespace detail {
template <class T> struct MemberTraits;
template <class S, class M> struct MemberTraits<M S::*> {
    using Struct = S;
    using Type = M;
};
} // namespace detail

// One table row for the member Field: Param<&FrameSettings::Thicka>({"Thicka", "Толщина рамки",
// TParamKind::Integer, 1, 35}). Flags, enums, colours and integers get their reading and writing
// from the member's type; a std::string member is a Text parameter.
template <auto Field> TParam<typename detail::MemberTraits<decltype(Field)>::Struct> Param(TParamSpec row) {
    using S = typename detail::MemberTraits<decltype(Field)>::Struct;
    using M = typename detail::MemberTraits<decltype(Field)>::Type;
    TParam<S> p;
    static_cast<TParamSpec&>(p) = row;
    if constexpr (std::is_same_v<M, std::string>) {
        p.Kind = TParamKind::Text;
        p.TextField = Field;
    } else {
        p.Get = [](const S& s) -> long long {
            if constexpr (std::is_same_v<M, bool>)
                return s.*Field ? 1 : 0;
            else if constexpr (std::is_enum_v<M>)
                return static_cast<long long>(static_cast<std::underlying_type_t<M>>(s.*Field));
            else
                return static_cast<long long>(s.*Field);
        };
        p.Set = [](S& s, long long v) {
            if constexpr (std::is_same_v<M, bool>)
                s.*Field = v != 0;
            else if constexpr (std::is_same_v<M, TWinColor>)
                s.*Field = TWinColor(v) & 0xFFFFFFu;
            else
                s.*Field = static_cast<M>(v);
        };
        if (p.Kind == TParamKind::Flag) p.Min = 0, p.Max = 1;
        if (p.Kind == TParamKind::Colour) p.Min = 0, p.Max = 0xFFFFFF;
        p.Start = p.Get(S{});
    }
    return p;
}

// The base of a settings struct S: compares by value and knows whether it is at its initial
// values (S declares `bool operator==(const S&) const = default;` and `static Params()`).
template <class S> struct TSettings {
    bool operator==(const TSettings&) const = default;
    bool IsDefault() const { return static_cast<const S&>(*this) == S{}; }
};

template <class S> const TParam<S>* FindParam(std::span<const TParam<S>> table, std::string_view name) {
    for (const TParam<S>& p : table)
        if (p.Name == name) return &p;
    return nullptr;
}

// Sets one value of s from its text; an unknown name or a bad value throws kv::Error and leaves s
// as it was. prefix goes before the name in the texts ("TWaves." gives "TWaves.Value").
template <class S>
void SetParamText(std::span<const TParam<S>> table, S& s, std::string_view name, std::string_view text,
                  std::string_view prefix = {}) {
    const TParam<S>* p = FindParam(table, name);
    const std::string full = std::string(prefix) + std::string(name);
    if (!p) ThrowUnknownParam(full);
    if (p->Kind == TParamKind::Text) {
        s.*(p->TextField) = std::string(text);
        return;
    }
    TParamSpec named = *p;
    named.Name = full;
    p->Set(s, ParseParamValue(named, text));
}

} // namespace kv
