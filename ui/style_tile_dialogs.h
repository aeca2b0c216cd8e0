#pragma once
// The windows of the artistic frames (TSuper with TShadow) and the oval frames (TOvalis).
namespace kv::ui {

class QtPlatform;

void RegisterTileStyleDialogs(QtPlatform& platform);

} // namespace kv::ui
