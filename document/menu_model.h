#pragma once
// The main window's menus as data: each item has a typed id, a caption, a shortcut, an enabled
// rule and a handler; the Qt window builds its menu bar from this and the tests drive it. A
// subsystem binds its handlers through TMenuModel::Bind and keeps the returned TMenuBinding: the
// handler goes when the binding goes, so no handler outlives the object it points at. Binding an
// item the menu data lacks throws at once, which makes a mistyped caption a start-up error.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class TMainForm;

// Every item of the main menu, in menu order.
enum class TCommandId {
    None, // an item added without an id
    // "Файл"
    Open,
    Save,
    SaveAs,
    RecentFiles,
    ExportMenu,
    ExportBmp,
    ExportJpeg,
    ExportGif,
    ExportPng,
    ExportTiff,
    PrinterSetup,
    Print,
    Exit,
    // "Правка"
    Undo,
    Redo,
    Copy,
    CopyAll,
    PasteAsNew,
    // "Изображение"
    ColourBalance,
    BrightnessContrast,
    Crop,
    ImageSize,
    CanvasSize,
    RotateMenu,
    RotateRight,
    RotateLeft,
    Rotate180,
    RotateAngle,
    FlipMenu,
    Mirror,
    FlipVertical,
    // "Рамки": the eight preset frames in menu order, then the frame commands
    FramePreset1,
    FramePreset2,
    FramePreset3,
    FramePreset4,
    FramePreset5,
    FramePreset6,
    FramePreset7,
    FramePreset8,
    FrameCatalog,
    FrameStyles,
    FramePreview,
    RemoveFrame,
    // "Эффекты"
    SharpenMenu,
    QuickSharpen,
    SharpenSettings,
    BlurMenu,
    QuickBlur,
    BlurSettings,
    Spray,
    Mosaic,
    Wave,
    Sepia,
    Invert,
    BlackAndWhite,
    OneColour,
    EffectsCatalog,
    // "Вид"
    Scale100,
    FitToWindow,
    FullScreen,
    StepsPanel,
    SidePanel,
    PanelStyleMenu,
    ClassicStyle,
    ModernStyle,
    // "Справка"
    Help,
    Support,
    WebSite,
    About,
};

struct TMenuItem {
    TCommandId Id = TCommandId::None;
    std::string Caption;
    std::string Shortcut; // "Ctrl+O", "F10", "" for none
    bool Enabled = true;
    bool Checkable = false; // shows a check mark (Checked)
    bool Checked = false;
    // Applied when the item's menu opens; an item without a rule keeps its state.
    std::function<bool(const TMainForm&)> EnabledRule;
    std::function<void(TMainForm&)> Handler; // empty for a submenu
    std::vector<TMenuItem> Items;            // submenu items ("Экспорт изображения")
    std::uint64_t BoundBy = 0;               // the binding that set Handler; 0 for none
};

struct TMenu {
    std::string Caption;
    std::vector<TMenuItem> Items;
    std::function<void(TMainForm&)> OnOpen; // extra work when the menu opens
};

class TMenuModel;

// Owns one bound handler: destroying (or releasing) it empties the item's handler again.
class TMenuBinding {
  public:
    TMenuBinding() = default;
    TMenuBinding(TMenuBinding&& other) noexcept;
    TMenuBinding& operator=(TMenuBinding&& other) noexcept;
    TMenuBinding(const TMenuBinding&) = delete;
    TMenuBinding& operator=(const TMenuBinding&) = delete;
    ~TMenuBinding() { Release(); }

    void Release();
    bool Bound() const { return fSerial != 0 && !fModel.expired(); }

  private:
    friend class TMenuModel;
    // The model may go first (a test's form before its commands object): then there is nothing to
    // release.
    std::weak_ptr<TMenuModel*> fModel;
    std::string fMenu, fCaption; // found again on release: inserting items moves them
    std::uint64_t fSerial = 0;
};

class TMenuModel {
  public:
    TMenuModel(TMainForm& owner, std::vector<TMenu> menus);
    TMenuModel(const TMenuModel&) = delete;
    TMenuModel& operator=(const TMenuModel&) = delete;

    // The menus in menu-bar order.
    std::vector<TMenu>::iterator begin() { return fMenus.begin(); }
    std::vector<TMenu>::iterator end() { return fMenus.end(); }
    std::vector<TMenu>::const_iterator begin() const { return fMenus.begin(); }
    std::vector<TMenu>::const_iterator end() const { return fMenus.end(); }
    std::size_t size() const { return fMenus.size(); }
    const TMenu& operator[](std::size_t i) const { return fMenus[i]; }

    TMenu* FindMenu(const std::string& caption);
    // By caption anywhere in the menu, submenus included; null when absent.
    TMenuItem* Find(const std::string& menu, const std::string& caption);
    const TMenuItem* Find(const std::string& menu, const std::string& caption) const;
    TMenuItem* Find(TCommandId id);
    const TMenuItem* Find(TCommandId id) const;
    // The item of an id; throws kv::Error when the menu data has none.
    TMenuItem& Item(TCommandId id);
    // The top-level menu that holds an id's item ("" when none does).
    std::string MenuOf(TCommandId id) const;

    void SetEnabled(TCommandId id, bool enabled) { Item(id).Enabled = enabled; }
    void SetChecked(TCommandId id, bool checked) { Item(id).Checked = checked; }

    // Inserts an item into a menu (created when missing) before the item `before` ("" = at the end).
    TMenuItem& Add(const std::string& menu, TMenuItem item, const std::string& before = "");

    // Binds a handler to an item. Throws kv::Error when the menu data has no such item, or when
    // a live binding holds it already (two owners of one command are a fault of the code).
    [[nodiscard]] TMenuBinding Bind(TCommandId id, std::function<void()> handler);
    [[nodiscard]] TMenuBinding Bind(const std::string& menu, const std::string& caption,
                                    std::function<void()> handler);

    // Opening a menu: its OnOpen, then every rule of its items.
    void Opened(const std::string& menu);
    // Every rule of a menu's items (an unbound command is disabled whatever its rule says).
    void ApplyRules(TMenu& menu);
    // Runs the top-level item whose shortcut this is, if enabled; false when none took it.
    bool HandleShortcut(const std::string& shortcut);
    // Whether an item can run now: enabled, and bound to a handler (a submenu: has items).
    static bool Runnable(const TMenuItem& item);

  private:
    friend class TMenuBinding;
    TMenuBinding BindItem(TMenuItem& item, const std::string& menu, std::function<void()> handler);
    void Unbind(const TMenuBinding& binding);

    TMainForm& fOwner;
    std::vector<TMenu> fMenus;
    std::uint64_t fNextSerial = 1;
    std::shared_ptr<TMenuModel*> fSelf = std::make_shared<TMenuModel*>(this);
};

} // namespace kv
