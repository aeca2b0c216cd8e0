#pragma once
// The frame styles' windows: the catalog TMasterFrame and one thin window per style dialog.
namespace kv::ui {

class QtPlatform;

void RegisterStyleDialogs(QtPlatform& platform);

} // namespace kv::ui
