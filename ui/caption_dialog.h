#pragma once
// The caption dialog "Надпись" (TTexter): a rich-text editor with its font and colour controls,
// the position grid and "Просмотр", "OK", "Cancel".
namespace kv::ui {

class QtPlatform;

void RegisterCaptionDialog(QtPlatform& platform);

} // namespace kv::ui
