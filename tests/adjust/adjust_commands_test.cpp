/*
 * Drives the image and effect menu commands through the fixture. Each test loads a picture and may
 * add or select a layer. Script<T> plays the user's moves in a modal dialog and returns OK or
 * Cancel. The test then runs the menu item and checks the base picture, the clean photo and the
 * undo history. Batch entry points such as RunSepia and RunColourBalance are called directly, to
 * cover layer targets and range checks. The platform double queues answers for colour and message
 * dialogs before a command runs, and records the texts those dialogs showed.
 */
#include "adjust/adjust_commands.h"

#include "document/history.h"
#include "tests/adjust/adjust_fixture.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using testing::AdjustFixture;
using testing::Filled;
using testing::Picture;
using testing::SamePixels;

// Every item the enable test checks, as menu and caption pairs; FindItem and ItemEnabled look
// items up by these two strings.
const std::pair<const char*, const char*> kItems[] = {
    {"Изображение", "Цветовой баланс"},      {"Изображение", "Яркость / контраст"},
    {"Изображение", "Обрезать изображение"}, {"Изображение", "Размер изображения"},
    {"Изображение", "Размер холста..."},     {"Изображение", "На 90° вправо"},
    {"Изображение", "На 90° влево"},         {"Изображение", "На 180°"},
    {"Изображение", "Повернуть на угол..."}, {"Изображение", "Зеркально"},
    {"Изображение", "Вертикально"},          {"Эффекты", "Эффект сепия"},
    {"Эффекты", "Сделать чёрно-белым"},      {"Эффекты", "Оттенки одного цвета"},
};

// Each check opens the menu first, then reads the item's state. With no picture every item must be
// disabled; after loading, every item must be enabled and have a handler bound.
TEST_F(AdjustFixture, EveryItemIsBoundAndEnabledExactlyWithAPicture) {
    for (auto [menu, caption] : kItems) {
        f->MenuOpened(menu);
        EXPECT_FALSE(f->ItemEnabled(menu, caption)) << caption;
    }
    Load(Picture(4, 3));
    for (auto [menu, caption] : kItems) {
        f->MenuOpened(menu);
        EXPECT_TRUE(f->ItemEnabled(menu, caption)) << caption;
        EXPECT_TRUE(bool(f->FindItem(menu, caption)->Handler)) << caption;
    }
}

// ---- Rotation and flips ------------------------------------------------------------------------

TEST_F(AdjustFixture, TurnsAndFlipsAreUndoableCanvasStepsOfTheBasePicture) {
    // A 5 x 3 picture, so a quarter turn swaps the sides into the 3 x 5 the asserts expect.
    const TBitmap32 start = Picture(5, 3);
    Load(start);
    TBitmapLayer& layer = AddLayer(Picture(2, 2), {1, 1, 3, 3});
    Run("Изображение", "На 90° вправо");
    ASSERT_EQ(f->Doc.Base().Width(), 3);
    ASSERT_EQ(f->Doc.Base().Height(), 5);
    const TBitmap32 turned = f->Doc.Base();
    // On an unframed base the clean photo follows the turned picture; the framed case below keeps
    // its own copy.
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, turned));
    Run("Изображение", "На 90° влево");
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
    // The turn is recorded as a canvas step of the base layer, not as an effect step.
    EXPECT_EQ(f->Doc.History.UndoKind, kHistHolst);
    EXPECT_EQ(f->Doc.History.UndoLayer, kBaseLayerIndex);
    // The layers stay where they were.
    EXPECT_EQ(layer.Location(), (TFloatRect{1, 1, 3, 3}));
    // One undo gives the picture before the second turn.
    f->UndoClick();
    EXPECT_TRUE(SamePixels(f->Doc.Base(), turned));

    // Reloading starts the flips from the unturned picture. Mirroring brings source column 4 to
    // column 0, and a second mirror cancels it.
    Load(start);
    Run("Изображение", "Зеркально");
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), start.Pixel(4, 0));
    Run("Изображение", "Зеркально");
    Run("Изображение", "Вертикально");
    // After the vertical flip, row 2 of the source is at the top.
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), start.Pixel(0, 2));
    // A half turn of the vertically flipped picture equals a plain mirror, so pixel (0, 0) is
    // source (4, 0). The undo after it returns only to the flipped state.
    Run("Изображение", "На 180°");
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), start.Pixel(4, 0));
    f->UndoClick();
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), start.Pixel(0, 2));
}

TEST_F(AdjustFixture, AFramedBaseKeepsItsCleanPhotoThroughATurn) {
    Load(Picture(4, 2));
    const TBitmap32 clean = f->Doc.CleanPhoto;
    // Once the base is marked framed, the turned base does not replace the clean photo, so it
    // stays equal to the copy taken at load.
    f->Doc.MarkBaseFramed();
    Run("Изображение", "На 90° вправо");
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, clean));
}

// ---- Colour balance and brightness / contrast ---------------------------------------------------

TEST_F(AdjustFixture, BalanceAppliesOnReleaseAndKeyMovesAndCancelRestoresExactly) {
    // A uniform fill gives every pixel the same expected colour, so checking pixel (0, 0) covers
    // the whole picture.
    const TBitmap32 start = Filled(3, 2, Color32(200, 100, 30, 255));
    Load(start);
    Script<TGamma>([&](TGamma& g) {
        g.GaugeChange(1, 30); // dragging only: nothing applied yet
        EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
        g.GaugeMouseUp();
        // Gauge 1 moved red by 30 on release: 200 + 30 = 230.
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(230, 100, 30));
        g.GaugeKeyChange(3, -50); // keyboard and wheel send no release
        // Gauge 3 moves blue: 30 - 50 is clamped to 0. Red keeps its 230, so all gauges apply
        // together to the starting picture.
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(230, 100, 0));
        g.QvalClick(); // quality: 200 + 12000 div 255 = 247; 30 - 3000 div 255 = 19
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(247, 100, 19));
        g.ResetClick();
        EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
        g.GaugeKeyChange(1, 50); // after a reset only red moves
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(255, 100, 30));
        return TModalResult::Cancel;
    });
    Run("Изображение", "Цветовой баланс");
    // Cancel puts back the starting picture and leaves the dialog's Kept copy empty.
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
    EXPECT_TRUE(commands->Gamma.Kept.Empty());
}

TEST_F(AdjustFixture, BalanceConfirmedIsOneUndoStepAndRefreshesTheCleanPhoto) {
    const TBitmap32 start = Filled(2, 2, Color32(200, 100, 30, 255));
    Load(start);
    AddLayer(Picture(2, 2), {0, 0, 2, 2});
    // A layer is selected first to show that the command clears the selection and works on the
    // base.
    f->Doc.Select(&f->Doc.Layers()[0]);
    Script<TGamma>([&](TGamma& g) {
        // Speed mode with gauge 2 moving green: 100 + 20 = 120, as checked below.
        g.SpeedClick();
        g.GaugeKeyChange(2, 20);
        return TModalResult::Ok;
    });
    Run("Изображение", "Цветовой баланс");
    // The command works on the base picture whatever was selected.
    EXPECT_EQ(f->Doc.Selection(), nullptr);
    EXPECT_EQ(f->Doc.Base().Pixel(1, 1), Color32(200, 120, 30));
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, f->Doc.Base()));
    f->UndoClick();
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
    // Undo restores the clean photo as well, so one step covers both bitmaps.
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, start));
}

TEST_F(AdjustFixture, BrightnessContrastRunsContrastFirstAndCancelRestores) {
    const TBitmap32 start = Filled(2, 1, Color32(200, 127, 100, 255));
    Load(start);
    Script<TBrid>([&](TBrid& b) {
        b.GaugeChange(2, 90);
        b.GaugeChange(1, 10);
        b.GaugeMouseUp();
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(233, 131, 94));
        b.GaugeKeyChange(1, -130); // 225 - 114 = 111; 127 - 64 = 63; 91 - 46 = 45
        EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(111, 63, 45));
        return TModalResult::Cancel;
    });
    Run("Изображение", "Яркость / контраст");
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));

    Script<TBrid>([&](TBrid& b) {
        EXPECT_EQ(b.GaugeBar1, 0); // every showing starts from zero
        b.GaugeKeyChange(2, 90);
        b.GaugeKeyChange(1, 10);
        return TModalResult::Ok;
    });
    Run("Изображение", "Яркость / контраст");
    EXPECT_EQ(f->Doc.Base().Pixel(1, 0), Color32(233, 131, 94));
    // The batch step gives the dialog's result.
    Load(start);
    // The batch arguments 10 and 90 are the values gauges 1 and 2 held above, and give the same
    // pixel.
    RunBrightnessContrast(*f, 10, 90);
    EXPECT_EQ(f->Doc.Base().Pixel(1, 0), Color32(233, 131, 94));
    EXPECT_EQ(f->Doc.History.UndoKind, kHistEffect);
}

// ---- Sepia, black-and-white, tints of one colour ------------------------------------------------

TEST_F(AdjustFixture, SepiaAndBlackAndWhiteOnTheBaseAndOnALayerKeepingItsAlpha) {
    Load(Filled(2, 2, Color32(255, 255, 255, 255)));
    // A leftover effect snapshot is set so the test can check that the command empties it.
    f->EffectSnapshot.Assign(Picture(1, 1));
    Run("Эффекты", "Эффект сепия");
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), Color32(255, 255, 189));
    EXPECT_TRUE(f->EffectSnapshot.Empty());
    EXPECT_TRUE(SamePixels(f->Doc.CleanPhoto, f->Doc.Base()));
    EXPECT_EQ(f->Doc.History.UndoLayer, kBaseLayerIndex);

    // A layer target (the batch and other callers may run with a layer selected).
    TBitmap32 soft(2, 1);
    soft.SetPixel(0, 0, Color32(255, 255, 255, 40));
    soft.SetPixel(1, 0, Color32(10, 200, 30, 0));
    TBitmapLayer& layer = AddLayer(soft, {0, 0, 2, 1});
    const TBitmap32 base = f->Doc.Base();
    f->Doc.Select(&layer);
    // The batch step on a selected layer changes only that layer's colours. Pixel (0, 0) keeps
    // alpha 40, the clear pixel keeps alpha 0, and the base stays as it was.
    RunSepia(*f);
    EXPECT_EQ(layer.Bitmap.Pixel(0, 0), Color32(255, 255, 189, 40));
    EXPECT_EQ(AlphaComponent(layer.Bitmap.Pixel(1, 0)), 0);
    // The layer's alpha is kept in AlphaStore as a grey level, 40 for the first pixel.
    EXPECT_EQ(f->AlphaStore.Pixel(0, 0), Gray32(40));
    EXPECT_TRUE(SamePixels(f->Doc.Base(), base));
    f->Doc.Select(&layer);
    RunBlackAndWhite(*f);
    // A grey level in all three channels, the alpha of the transparent pixel kept.
    const TColor32 g = layer.Bitmap.Pixel(1, 0);
    EXPECT_EQ(AlphaComponent(g), 0);
    EXPECT_EQ(RedComponent(g), GreenComponent(g));
    EXPECT_EQ(GreenComponent(g), BlueComponent(g));
    // One undo goes back only to the sepia result, not to the soft original.
    f->UndoClick();
    EXPECT_EQ(layer.Bitmap.Pixel(0, 0), Color32(255, 255, 189, 40));
}

TEST_F(AdjustFixture, OneColourTintStartsFromTheSharedColourAndACancelLeavesThePicture) {
    const TBitmap32 start = Filled(2, 2, Color32(255, 255, 255, 255));
    Load(start);
    // A fresh window starts the dialog at the shared colour, red 200, green 191, blue 119.
    platform.ColorAnswers.push_back(std::nullopt);
    Run("Эффекты", "Оттенки одного цвета");
    EXPECT_EQ(platform.TextsOf("ColorDialog").back(), "77BFC8"); // 7847880
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
    EXPECT_EQ(f->Doc.History.UndoKind, kHistEffect); // the recorded step stands

    // Black stays black whatever the colour; white takes it, then Brighten 70.
    TBitmap32 two(2, 1);
    two.SetPixel(0, 0, clBlack32);
    two.SetPixel(1, 0, clWhite32);
    Load(two);
    platform.ColorAnswers.push_back(TWinColor(0x00204080)); // red 0x80, green 0x40, blue 0x20
    Run("Эффекты", "Оттенки одного цвета");
    EXPECT_EQ(f->Doc.Base().Pixel(0, 0), clBlack32);
    // 128 + 8960 div 255 = 163; 64 + 17 = 81; 32 + 8 = 40.
    EXPECT_EQ(f->Doc.Base().Pixel(1, 0), Color32(163, 81, 40));
    f->UndoClick();
    EXPECT_TRUE(SamePixels(f->Doc.Base(), two));

    // The confirmed colour is shared: the next dialog starts there, until sepia sets its own colour.
    EXPECT_EQ(f->AllColor, TWinColor(0x00204080));
    platform.ColorAnswers.push_back(std::nullopt);
    Run("Эффекты", "Оттенки одного цвета");
    // Sepia overwrites AllColor with its own colour, so the fourth dialog starts there again. The
    // recorded texts are, in order: the first start, the second start, the answered colour, and
    // sepia's colour.
    Run("Эффекты", "Эффект сепия");
    EXPECT_EQ(f->AllColor, TWinColor(7847880));
    platform.ColorAnswers.push_back(std::nullopt);
    Run("Эффекты", "Оттенки одного цвета");
    EXPECT_EQ(platform.TextsOf("ColorDialog"),
              (std::vector<std::string>{"77BFC8", "77BFC8", "204080", "77BFC8"}));
}

// ---- Batch steps: ranges ------------------------------------------------------------------------

TEST_F(AdjustFixture, BatchStepsRefuseValuesOutsideTheDialogsRanges) {
    Load(Picture(3, 3));
    const TBitmap32 start = f->Doc.Base();
    using test::ErrorOf;
    // Each out-of-range call must throw before touching the picture. The balance message is
    // checked word for word; the others only for being non-empty.
    EXPECT_EQ(ErrorOf([&] { RunColourBalance(*f, 51, 0, 0, TBalanceMode::Speed); }),
              "Значения баланса могут лежать в диапазоне от -50 до 50.");
    EXPECT_NE(ErrorOf([&] { RunBrightnessContrast(*f, 0, -201); }), "");
    EXPECT_NE(ErrorOf([&] { RunRotate(*f, 45); }), "");
    EXPECT_NE(ErrorOf([&] { RunImageSize(*f, 0, 10, 0); }), "");
    EXPECT_NE(ErrorOf([&] { RunImageSize(*f, 10, 10, 3); }), "");
    // None of the refused calls changed a pixel or recorded an undo step.
    EXPECT_TRUE(SamePixels(f->Doc.Base(), start));
    EXPECT_EQ(f->Doc.History.UndoKind, kHistNone);
    // The range's end value is accepted: -50 on blue in quality mode is applied.
    RunColourBalance(*f, 0, 0, -50, TBalanceMode::Quality);
    EXPECT_EQ(BlueComponent(f->Doc.Base().Pixel(0, 0)), 7 - 7 * 100 / 255);
}

} // namespace
} // namespace kv
