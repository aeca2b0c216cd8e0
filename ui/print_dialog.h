#pragma once
// The Qt window of the print dialog "Print" (TPrintForm), registered with the platform by its name.
#include "print/print_form.h"

namespace kv::ui {

class QtPlatform;

void RegisterPrintDialogs(QtPlatform& platform);

} // namespace kv::ui
