#pragma once
// A main window on the scripted platform with the frame and style commands, and a photo loaded as
// "Открыть" leaves it (base picture and clean photo).
#include "document/history.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "styles/style_commands.h"
#include "styles/style_dialog.h"
#include "tests/document/form_fixture.h"

#include <functional>
#include <memory>

namespace kv::testing {

struct StyleFixture : FormFixture {
    std::unique_ptr<TFrameCommands> frames;
    std::unique_ptr<TStyleCommands> styles;

    ~StyleFixture() override {
        styles.reset();
        frames.reset();
    }
    // Starts the window (after the test has put files into the program folder) with a photo.
    void StartWith(const TBitmap32& photo) {
        Start();
        frames = std::make_unique<TFrameCommands>(*form);
        styles = std::make_unique<TStyleCommands>(*form, *frames);
        if (!photo.Empty()) LoadPhoto(photo);
    }
    void LoadPhoto(const TBitmap32& photo) {
        TDocument& doc = form->Doc;
        doc.StartNewContent();
        doc.SetBasePixels(photo);
        doc.CleanPhoto.Assign(doc.Base());
        ClearHistory(doc);
    }
    // The next modal dialog runs fn on its model (cast to T) and closes with result.
    template <class T> void Script(std::function<void(T&)> fn, TModalResult result) {
        platform.ModalScripts.push_back([fn, result](TDialogModel& d) {
            auto* t = dynamic_cast<T*>(&d);
            EXPECT_NE(t, nullptr) << "unexpected dialog " << d.DialogName();
            if (t && fn) fn(*t);
            return result;
        });
    }
    void MakePattern(int n, const TBitmap32& tile) {
        std::filesystem::create_directories(dir / "prog" / "Patterns");
        codecs::SaveBMP24(tile, Prog("Patterns/pat" + std::to_string(n) + ".bmp"));
    }
};

} // namespace kv::testing
