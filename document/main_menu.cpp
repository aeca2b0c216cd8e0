/*
 * Builds the main menu's data: each menu is a table of rows (command, caption, shortcut, enabling
 * rule, flags), and MakeMenu turns each table into a TMenu. A row flagged kSub becomes a child of
 * the last plain row before it. Rules are plain functions of the form that read the document, the
 * history, the clipboard or the configured addresses, and the menu model runs them to set the
 * enabled states. The "Файл" and "Рамки" tables are built at call time because part of their rows
 * comes from the save-format and preset-frame tables. MainMenuLayout fixes the order of the seven
 * menus and gives only "Эффекты" an action on opening.
 */
#include "document/main_menu.h"

#include "document/history.h"
#include "document/mainform.h"
#include "document/menu_frames.h"
#include "document/saving.h"

namespace kv {

namespace {

using Id = TCommandId;
using TRule = bool (*)(const TMainForm&);

// The flags combine by bitwise or, as the two panel-style rows do with kSub | kCheck.
enum TRowFlag : unsigned {
    kSub = 1,           // an item of the submenu opened by the last row without kSub
    kCheck = 2,         // shows a check mark
    kStartsDisabled = 4 // disabled until its rule first runs
};

// A row that gives only a command and a caption gets an empty shortcut, no rule and no flags, so
// it starts enabled and no rule ever recomputes its state.
struct TMenuRow {
    Id Command;
    const char* Caption;
    const char* Shortcut = "";
    TRule Rule = nullptr;
    unsigned Flags = 0;
};

bool NotEmpty(const TMainForm& f) {
    return !f.Doc.Empty();
}
bool CanUndo(const TMainForm& f) {
    return UndoEnabled(f.Doc);
}
bool CanRedo(const TMainForm& f) {
    return RedoEnabled(f.Doc);
}
bool HasCleanPhoto(const TMainForm& f) {
    return !f.Doc.CleanPhoto.Empty();
}
bool ClipboardHasPicture(const TMainForm& f) {
    return f.Platform.ClipboardHasBitmap();
}
bool HasSupportAddress(const TMainForm& f) {
    return !f.SupportAddress.empty();
}
bool HasWebAddress(const TMainForm& f) {
    return !f.WebAddress.empty();
}

std::vector<TMenuRow> FileRows() {
    std::vector<TMenuRow> rows = {
        {Id::Open, "Открыть", "Ctrl+O"},
        {Id::Save, "Сохранить...", "Ctrl+S", NotEmpty, kStartsDisabled},
        {Id::SaveAs, "Сохранить как...", "", NotEmpty, kStartsDisabled},
        {Id::RecentFiles, kRecentSubmenu.c_str()}, // its items are the recent file names
        {Id::ExportMenu, "Экспорт изображения"},
    };
    // Only formats with an export command get a row. Each one is flagged kSub, so it becomes an
    // item of "Экспорт изображения", the last plain row pushed before this loop.
    for (const TFormatRow& f : SaveFormats())
        if (f.ExportCommand != Id::None)
            rows.push_back({f.ExportCommand, f.ExportCaption.data(), "", nullptr, kSub});
    // These rows carry no kSub, so they go back to the top level of "Файл" after the export items.
    rows.insert(rows.end(), {{Id::PrinterSetup, "Настройка печати"},
                             {Id::Print, "Печать", "Ctrl+P"},
                             {Id::Exit, "Выход", "F10"}});
    return rows;
}

// In "Изображение", "Рамки" and "Эффекты" every item is enabled exactly when the base picture is
// not empty.
const TMenuRow kImageRows[] = {
    {Id::ColourBalance, "Цветовой баланс", "", NotEmpty},
    {Id::BrightnessContrast, "Яркость / контраст", "", NotEmpty},
    {Id::Crop, "Обрезать изображение", "", NotEmpty},
    {Id::ImageSize, "Размер изображения", "", NotEmpty},
    {Id::CanvasSize, "Размер холста...", "", NotEmpty},
    {Id::RotateMenu, "Повернуть", "", NotEmpty},
    {Id::RotateRight, "На 90° вправо", "", NotEmpty, kSub},
    {Id::RotateLeft, "На 90° влево", "", NotEmpty, kSub},
    {Id::Rotate180, "На 180°", "", NotEmpty, kSub},
    {Id::RotateAngle, "Повернуть на угол...", "", NotEmpty, kSub},
    {Id::FlipMenu, "Отразить", "", NotEmpty},
    {Id::Mirror, "Зеркально", "", NotEmpty, kSub},
    {Id::FlipVertical, "Вертикально", "", NotEmpty, kSub},
};

// The preset frames come from their table, in its order.
std::vector<TMenuRow> FrameRows() {
    // The preset commands must be consecutive ids, one per entry of kMenuFrames, because the loop
    // derives each id by adding the entry's index to FramePreset1. With eight entries, index 7
    // gives FramePreset8.
    static_assert(int(Id::FramePreset8) - int(Id::FramePreset1) + 1 == std::size(kMenuFrames));
    std::vector<TMenuRow> rows;
    // The counter i starts at 0 and is incremented after each use, so the frames keep their table
    // order.
    for (int i = 0; const TMenuFrame& f : kMenuFrames)
        rows.push_back({Id(int(Id::FramePreset1) + i++), f.Caption.data(), "", NotEmpty});
    rows.insert(rows.end(), {{Id::FrameCatalog, "Каталог рамок", "Ctrl+K", NotEmpty},
                             {Id::FrameStyles, "Стили рамок...", "Ctrl+Shift+K", NotEmpty},
                             {Id::FramePreview, "Просмотр", "Space", NotEmpty},
                             {Id::RemoveFrame, "Снять рамку", "Delete", NotEmpty}});
    return rows;
}

const TMenuRow kEffectRows[] = {
    {Id::SharpenMenu, "Резкость", "", NotEmpty},
    {Id::QuickSharpen, "Быстрая резкость", "", NotEmpty, kSub},
    {Id::SharpenSettings, "Настройка резкости", "", NotEmpty, kSub},
    {Id::BlurMenu, "Размытие", "", NotEmpty},
    {Id::QuickBlur, "Быстрое размытие", "", NotEmpty, kSub},
    {Id::BlurSettings, "Настройка размытия", "", NotEmpty, kSub},
    {Id::Spray, "Разбрызгивание", "", NotEmpty},
    {Id::Mosaic, "Мозаика", "", NotEmpty},
    {Id::Wave, "Волна", "", NotEmpty},
    {Id::Sepia, "Эффект сепия", "", NotEmpty},
    {Id::Invert, "Обратить цвета", "", NotEmpty},
    {Id::BlackAndWhite, "Сделать чёрно-белым", "", NotEmpty},
    {Id::OneColour, "Оттенки одного цвета", "", NotEmpty},
    {Id::EffectsCatalog, "Каталог эффектов", "", NotEmpty},
};

const TMenuRow kEditRows[] = {
    {Id::Undo, "Отменить", "Ctrl+Z", CanUndo, kStartsDisabled},
    {Id::Redo, "Повторить", "Ctrl+Y", CanRedo, kStartsDisabled},
    {Id::Copy, "Копировать", "Ctrl+C", HasCleanPhoto, kStartsDisabled},
    {Id::CopyAll, "Копировать всё", "", NotEmpty, kStartsDisabled},
    {Id::PasteAsNew, "Вставить как новое", "", ClipboardHasPicture},
};

const TMenuRow kViewRows[] = {
    {Id::Scale100, "Масштаб 100%", "Ctrl+A"},
    {Id::FitToWindow, "Уместить в окне", "Ctrl+F"},
    {Id::FullScreen, "Полноэкранный просмотр", "", NotEmpty},
    {Id::StepsPanel, "Панель этапов работы", "", nullptr, kCheck},
    {Id::SidePanel, "Панель настройки", "", nullptr, kCheck},
    {Id::PanelStyleMenu, "Стиль панелей"},
    {Id::ClassicStyle, "Классический", "", nullptr, kSub | kCheck},
    {Id::ModernStyle, "Современный", "", nullptr, kSub | kCheck},
};

const TMenuRow kHelpRows[] = {
    {Id::Help, "Справка", "F1"},
    {Id::Support, "Техническая поддержка", "", HasSupportAddress, kStartsDisabled},
    {Id::WebSite, "Сайт Korvalis", "", HasWebAddress, kStartsDisabled},
    {Id::About, "О программе"},
};

// A kSub row is appended to menu.Items.back(), so the first row of any table must be a plain row.
// A parent's children run up to the next plain row.
TMenu MakeMenu(const char* caption, std::span<const TMenuRow> rows) {
    TMenu menu;
    menu.Caption = caption;
    for (const TMenuRow& r : rows) {
        TMenuItem it;
        it.Id = r.Command;
        it.Caption = r.Caption;
        it.Shortcut = r.Shortcut;
        // Without a rule the item keeps whatever EnabledRule the default TMenuItem has.
        if (r.Rule) it.EnabledRule = r.Rule;
        it.Checkable = (r.Flags & kCheck) != 0;
        // Rows with a rule but without kStartsDisabled still start enabled. For example, every
        // "Изображение" item is enabled until NotEmpty first runs.
        it.Enabled = (r.Flags & kStartsDisabled) == 0;
        if (r.Flags & kSub)
            menu.Items.back().Items.push_back(std::move(it));
        else
            menu.Items.push_back(std::move(it));
    }
    return menu;
}

} // namespace

std::vector<TMenu> MainMenuLayout() {
    std::vector<TMenu> menus;
    menus.push_back(MakeMenu("Файл", FileRows()));
    menus.push_back(MakeMenu("Правка", kEditRows));
    menus.push_back(MakeMenu("Изображение", kImageRows));
    menus.push_back(MakeMenu("Рамки", FrameRows()));
    TMenu effects = MakeMenu("Эффекты", kEffectRows);
    // The selection is cleared each time "Эффекты" opens. A view change reruns this menu's rules
    // but does not call OnOpen, so it leaves the selection alone.
    effects.OnOpen = [](TMainForm& f) { f.Doc.Select(nullptr); };
    menus.push_back(std::move(effects));
    menus.push_back(MakeMenu("Вид", kViewRows));
    menus.push_back(MakeMenu("Справка", kHelpRows));
    return menus;
}

} // namespace kv
