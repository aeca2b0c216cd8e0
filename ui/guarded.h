#pragma once
// Small helpers the dialog windows share.
#include "document/platform.h"

#include <QString>

#include <exception>

namespace kv::ui {

inline QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Runs a model handler; an error is shown like the event loop shows it and the window stays open.
template <class Fn> void Guarded(TPlatform& platform, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        platform.MessageBox(e.what(), TMsgButtons::Ok);
    }
}

} // namespace kv::ui
