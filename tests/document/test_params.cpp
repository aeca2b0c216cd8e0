/*
 * Tests the parameter table that binds a settings struct's members to named, typed rows. Sample
 * derives from TSettings<Sample> and returns a static table in which each Param row points at one
 * member. The tests check four things: rows take their start values and ranges from the struct,
 * Set and Get go through the row to the member, SetParamText parses text according to the row's
 * kind or throws Error with one exact message, and the clamp and list helpers behave at their
 * edges.
 */
#include "core/error.h"
#include "document/params.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

enum class TShape { Round = 0, Square = 1, Star = 2 };

// The member initialisers are the defaults: the table's Start values and IsDefault both follow
// them, so changing an initialiser changes what the tests expect.
struct Sample : TSettings<Sample> {
    int Size = 7;
    bool On = true;
    TWinColor Tint = 0x123456;
    TShape Shape = TShape::Square;
    std::string File = "a.png";
    bool operator==(const Sample&) const = default;
    // The array is a function-local static, built once on first call, so every call returns a span
    // over the same rows. The tests index rows by position: 0 Size, 1 On, 2 Tint, 3 Shape, 4 File.
    static std::span<const TParam<Sample>> Params() {
        static const TParam<Sample> t[] = {
            Param<&Sample::Size>({"Size", "Размер", TParamKind::Integer, -5, 20}),
            Param<&Sample::On>({"On", "Вкл", TParamKind::Flag}),
            Param<&Sample::Tint>({"Tint", "Цвет", TParamKind::Colour}),
            Param<&Sample::Shape>(
                {"Shape", "Форма", TParamKind::Choice, 0, 2, "Round|Square|Star", "Круг|Квадрат|Звезда"}),
            Param<&Sample::File>({"File", "Файл", TParamKind::Text}),
        };
        return t;
    }
};

TEST(ParamTable, StartValuesComeFromTheStructAndRowsReachTheirMember) {
    const auto t = Sample::Params();
    EXPECT_EQ(t[0].Start, 7);
    // On defaults to true, so its Start is 1. A Flag row gets Max 1 without one being given.
    EXPECT_EQ(t[1].Start, 1);
    EXPECT_EQ(t[1].Max, 1);
    EXPECT_EQ(t[2].Start, 0x123456);
    // A Colour row gets Max 0xFFFFFF without one being given.
    EXPECT_EQ(t[2].Max, 0xFFFFFF);
    // Square is the enum's value 1, so a Choice row stores the enumerator's underlying number.
    EXPECT_EQ(t[3].Start, 1);
    EXPECT_EQ(t[4].Kind, TParamKind::Text);
    // A Text row holds a pointer to its string member rather than a numeric range.
    EXPECT_EQ(t[4].TextField, &Sample::File);

    Sample s;
    EXPECT_TRUE(s.IsDefault());
    // Index 2 of the Choice row is written back as the enumerator Star.
    t[3].Set(s, 2);
    EXPECT_EQ(s.Shape, TShape::Star);
    t[2].Set(s, 0x7F00FF00); // a colour keeps its low three bytes
    EXPECT_EQ(s.Tint, 0x00FF00u);
    EXPECT_FALSE(s.IsDefault());
    EXPECT_NE(s, Sample{});
}

TEST(ParamTable, TextsSetValuesOrAreRefusedWithTheOneText) {
    struct Case {
        const char* Name;
        const char* Text;
        long long Value;   // when accepted
        const char* Error; // else the whole message
    };
    // Leading "+" is accepted but "--3" is not. A 20-digit number is refused with the range
    // message rather than wrapping. Flags take words like "off" and "true". Colours take six hex
    // digits with or without "#", in either case. Choice names must match exactly, case included,
    // in either name list, or be the index as digits.
    const Case cases[] = {
        {"Size", "20", 20, nullptr},
        {"Size", "-5", -5, nullptr},
        {"Size", "+3", 3, nullptr},
        {"Size", "21", 0, "Size expects a whole number -5..20, got \"21\""},
        {"Size", "3x", 0, "Size expects a whole number -5..20, got \"3x\""},
        {"Size", "", 0, "Size expects a whole number -5..20, got \"\""},
        {"Size", "--3", 0, "Size expects a whole number -5..20, got \"--3\""},
        {"Size", "99999999999999999999", 0,
         "Size expects a whole number -5..20, got \"99999999999999999999\""},
        {"On", "off", 0, nullptr},
        {"On", "true", 1, nullptr},
        {"On", "2", 0, "On expects 0 or 1, got \"2\""},
        {"Tint", "#FF8000", 0x0080FF, nullptr}, // RRGGBB becomes 0x00BBGGRR
        {"Tint", "ff8000", 0x0080FF, nullptr},
        {"Tint", "12345", 0, "Tint expects a colour RRGGBB, got \"12345\""},
        {"Tint", "GG0000", 0, "Tint expects a colour RRGGBB, got \"GG0000\""},
        {"Shape", "Star", 2, nullptr},
        {"Shape", "Круг", 0, nullptr},
        {"Shape", "1", 1, nullptr},
        {"Shape", "3", 0, "Shape expects one of Round Square Star, got \"3\""},
        {"Shape", "round", 0, "Shape expects one of Round Square Star, got \"round\""},
        {"Colour", "1", 0, "unknown parameter \"Colour\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Text);
        Sample s;
        const Sample before = s;
        // On every refusal the struct must compare equal to its copy, so a failed parse may not
        // write a partial value.
        try {
            SetParamText(Sample::Params(), s, c.Name, c.Text);
            ASSERT_EQ(c.Error, nullptr) << "accepted";
            // FindParam returns a pointer to the row with that name, and Get reads the member back
            // as a number.
            EXPECT_EQ(FindParam(Sample::Params(), c.Name)->Get(s), c.Value);
        } catch (const Error& e) {
            ASSERT_NE(c.Error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.Error);
            EXPECT_EQ(s, before);
        }
    }
    Sample s;
    SetParamText(Sample::Params(), s, "File", "b c.jpg");
    EXPECT_EQ(s.File, "b c.jpg");
    // A prefix names the owner in the text.
    try {
        // The optional prefix is joined to the name only in the error text.
        SetParamText(Sample::Params(), s, "Size", "50", "TDialog.");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "TDialog.Size expects a whole number -5..20, got \"50\"");
    }
}

TEST(ParamTable, ClampAndListHelpers) {
    const auto t = Sample::Params();
    EXPECT_EQ(ClampToRange(t[0], 99), 20);
    EXPECT_EQ(ClampToRange(t[0], -99), -5);
    // Colours clamp to 0xFFFFFF, their implied Max.
    EXPECT_EQ(ClampToRange(t[2], 0x1FFFFFF), 0xFFFFFF);
    EXPECT_EQ(ListItem("a|bb|c", 1), "bb");
    // An index past the last item gives an empty string rather than throwing.
    EXPECT_EQ(ListItem("a|bb|c", 3), "");
    EXPECT_EQ(ListIndex("a|bb|c", "c"), 2);
    // Only whole items match, so "b" does not find "bb" and the result is -1.
    EXPECT_EQ(ListIndex("a|bb|c", "b"), -1);
}

} // namespace
