#pragma once
// The parameter dialogs of the effects as models: each dialog's controls are a settings struct
// with its parameter table (names like the controls, captions, ranges); the dialog keeps its
// values for the whole run. Every one of them previews on the document and restores on cancel
// through the two callbacks its owner (TEffectCommands) sets. The Qt window of every dialog is
// built from its table.
#include "document/params.h"
#include "document/platform.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kv {

// The buttons every effect dialog shares: "Просмотр", "OK", "Cancel" (also Esc).
class TEffectDialog : public TDialogModel {
  public:
    // "Просмотр": put the picture back as it was before the dialog, then apply the current settings.
    void PreviewClick();
    // "Cancel": put the picture back. The window then closes with Cancel.
    void CancelClick();
    // Called each time the dialog is shown, before its window appears.
    virtual void FormShow() {}

    // The window's caption and, when the controls sit in a group box, the group's title.
    virtual std::string_view Caption() const = 0;
    virtual std::string_view Group() const { return {}; }
    // The controls: a view of the settings' table bound to this dialog's values.
    virtual std::span<const TParamSpec* const> Controls() const = 0;
    virtual long long ControlValue(std::string_view name) const = 0;
    // Sets a control; the value is limited to its range.
    virtual void SetControlValue(std::string_view name, long long value) = 0;
    // Sets a control from text ("TWaves.Nu" also takes its item captions); an unknown name or a bad
    // value throws kv::Error with the one text and changes nothing.
    virtual void SetParam(std::string_view name, std::string_view text) = 0;
    // Every control at its initial value.
    virtual bool IsDefault() const = 0;

    std::function<void()> OnRestore; // restore of the effect snapshot
    std::function<void()> OnApply;   // applies the effect with the current settings
};

// A dialog over the settings struct S (S::Params() is its table).
template <class S> class TEffectDialogOf : public TEffectDialog, public S {
  public:
    std::span<const TParamSpec* const> Controls() const override {
        static const std::vector<const TParamSpec*> specs = [] {
            std::vector<const TParamSpec*> v;
            for (const TParam<S>& p : S::Params())
                v.push_back(&p);
            return v;
        }();
        return specs;
    }
    long long ControlValue(std::string_view name) const override { return Find(name).Get(*this); }
    void SetControlValue(std::string_view name, long long value) override {
        const TParam<S>& p = Find(name);
        p.Set(*this, ClampToRange(p, value));
    }
    void SetParam(std::string_view name, std::string_view text) override {
        SetParamText(S::Params(), static_cast<S&>(*this), name, text, DialogName() + ".");
    }
    bool IsDefault() const override { return S::IsDefault(); }
    const S& Settings() const { return *this; }

  private:
    const TParam<S>& Find(std::string_view name) const {
        const TParam<S>* p = FindParam(S::Params(), name);
        if (!p) ThrowUnknownParam(DialogName() + "." + std::string(name));
        return *p;
    }
};

struct TSpraySettings : TSettings<TSpraySettings> {
    int Value = 1;
    bool operator==(const TSpraySettings&) const = default;
    static std::span<const TParam<TSpraySettings>> Params();
};
class TSprayWin : public TEffectDialogOf<TSpraySettings> {
  public:
    std::string DialogName() const override { return "TSprayWin"; }
    std::string_view Caption() const override { return "Эффект разбрызгивания"; }
};

struct TPostaSettings : TSettings<TPostaSettings> {
    int Value = 1;
    bool operator==(const TPostaSettings&) const = default;
    static std::span<const TParam<TPostaSettings>> Params();
};
class TPosta : public TEffectDialogOf<TPostaSettings> {
  public:
    std::string DialogName() const override { return "TPosta"; }
    std::string_view Caption() const override { return "Постеризация"; }
};

struct TWavesSettings : TSettings<TWavesSettings> {
    int Value = 1;  // "Амплитуда"
    int Interf = 1; // "Интерференция"
    int Nu = 0;     // "Частота": item index of the list; the wave style
    bool operator==(const TWavesSettings&) const = default;
    static std::span<const TParam<TWavesSettings>> Params();
};
class TWaves : public TEffectDialogOf<TWavesSettings> {
  public:
    std::string DialogName() const override { return "TWaves"; }
    std::string_view Caption() const override { return "Эффект волны"; }
    std::string_view Group() const override { return "Настройки"; }
    // "Частота" goes back to "Низкая" each time the dialog is shown.
    void FormShow() override { Nu = 0; }
};

struct TMarbSettings : TSettings<TMarbSettings> {
    int Scal = 10;  // "Увеличение"
    int Freq = 210; // "Сила ветра"
    bool operator==(const TMarbSettings&) const = default;
    static std::span<const TParam<TMarbSettings>> Params();
};
class TMarb : public TEffectDialogOf<TMarbSettings> {
  public:
    std::string DialogName() const override { return "TMarb"; }
    std::string_view Caption() const override { return "Капли дождя"; }
    std::string_view Group() const override { return "Настройка эффекта"; }
};

// The threshold of the "fractal" key: the pixels whose iteration count stays at or below it turn
// black.
struct TFractalSettings : TSettings<TFractalSettings> {
    int Threshold = 10;
    bool operator==(const TFractalSettings&) const = default;
    static std::span<const TParam<TFractalSettings>> Params();
};
class TFractal : public TEffectDialogOf<TFractalSettings> {
  public:
    std::string DialogName() const override { return "TFractal"; }
    std::string_view Caption() const override { return "Фрактал"; }
    std::string_view Group() const override { return "Порог"; }
};

// Sharpen settings.
struct TSharpenSettings : TSettings<TSharpenSettings> {
    int Value = 2;
    bool operator==(const TSharpenSettings&) const = default;
    static std::span<const TParam<TSharpenSettings>> Params();
};
class TEffect : public TEffectDialogOf<TSharpenSettings> {
  public:
    std::string DialogName() const override { return "TEffect"; }
    std::string_view Caption() const override { return "Резкость"; }
};

// Blur settings.
struct TBlurSettings : TSettings<TBlurSettings> {
    int Value = 1;
    bool Ras = false; // "Расфокусировка"
    bool operator==(const TBlurSettings&) const = default;
    static std::span<const TParam<TBlurSettings>> Params();
};
class TDeFoc : public TEffectDialogOf<TBlurSettings> {
  public:
    std::string DialogName() const override { return "TDeFoc"; }
    std::string_view Caption() const override { return "Размытие"; }
};

} // namespace kv
