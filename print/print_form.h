#pragma once
// The print dialog "Print" as a model, and the "Печать" command that composes the picture and
// shows it. The dialog is made anew for every print: margins, position, size mode, gamma and a
// live preview of the page; OK prints one page on the platform's current print target.
#include "core/bitmap32.h"
#include "document/mainform.h"
#include "document/menu_bindings.h"
#include "document/platform.h"
#include "print/layout.h"

#include <functional>
#include <string>

namespace kv {

class TPrintForm : public TDialogModel {
  public:
    // picture: the composed picture (its alpha is not used).
    TPrintForm(TPlatform& platform, TBitmap32 picture);
    std::string DialogName() const override { return "TPrintForm"; }

    TPlatform& Platform;
    TBitmap32 Picture;

    // The edit boxes' texts: margins "Top", "Left", "Right", "Bottom" (cm), "Width", "Height" (cm),
    // gamma "Value".
    std::string Edit1 = "1", Edit2 = "1", Edit3 = "1", Edit4 = "1";
    std::string Edit5 = "6", Edit6 = "4";
    std::string Edit7 = "1";
    int Position = 5;  // the position button that is down, 1..9
    int ComboBox1 = 1; // size mode item: "Normal", "Fit to page", "Stretch to page", "Specified size"
    // "Width", "Height", their edits and unit labels.
    bool SizeEnabled() const { return ComboBox1 == int(TPrintSizeMode::Specified); }

    // The preview box's size in pixels (set by the window) and the page drawn for it: white, the
    // picture laid out as on paper, the margins dashed. Empty when there is no page to show.
    int PreviewWidth = 0, PreviewHeight = 0;
    TBitmap32 PreviewPage;
    std::function<void()> OnPreview; // the window shows PreviewPage again

    // Settings from the controls: texts read as numbers with their fallbacks, lengths kept in
    // 0..1000 cm (sizes from 0.01 cm) and turned into inches.
    TPrintSettings Settings() const;
    std::string& EditText(int edit); // 1..7

    void FormActivate();                                // size mode "Fit to page", preview
    void EditChange(int edit, const std::string& text); // a text typed into Edit1..Edit7
    void UpDownClick(int updown, bool up);              // the arrows of Edit1..Edit7
    void SpeedButtonClick(int button);                  // 1..9
    void ComboBox1Change(int index);
    void PreviewBoxResize(int width, int height);
    void Button4Click(); // "Printer Setup"
    // "OK": prints the page. False when nothing was printed (the margins leave no room) and the
    // dialog stays open; errors of the print job throw.
    bool Button1Click();
    void Preview();

    // The layout on the current print target.
    TPageLayout PageLayout() const;
};

class TPrintCommands {
  public:
    explicit TPrintCommands(TMainForm& form);
    ~TPrintCommands();
    TPrintCommands(const TPrintCommands&) = delete;
    TPrintCommands& operator=(const TPrintCommands&) = delete;

    TMainForm& Form;

    // "Печать": compose, offer a PDF file when no printer is installed, show the dialog.
    void PrintClick();
    // The composed picture as the dialog prints it: the composite with alpha ignored.
    TBitmap32 PrintPicture();
    // With no print target, asks whether to print to a PDF file and lets the user name it; false
    // when there is still nowhere to print.
    bool EnsurePrintTarget();

  private:
    int fViewSubscription = 0;
    TMenuBindings fBindings{Form};
};

} // namespace kv
