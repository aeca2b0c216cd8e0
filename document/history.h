#pragma once
// The one-step edit history: recording calls used by the operations of the other subsystems, and
// "Отменить" / "Повторить". The state itself (THistoryState) lives in the document.
#include "core/bitmap32.h"
#include "core/geometry.h"

#include <string>

namespace kv {

class TDocument;

// Colour adjustments and effects: the selected layer's picture, or the base picture (777).
void RecordEffectStep(TDocument& doc);
// Image size: the base picture before the resize.
void RecordSizeStep(TDocument& doc);
// Canvas changes ("holst"): the base picture, or with bordPicture (the simple-border dialog's
// saved picture, the "BORD" variant) a copy of that picture.
void RecordCanvasStep(TDocument& doc, const TBitmap32* bordPicture = nullptr);
// Layer geometry: needs a selected bitmap layer (does nothing without one).
void RecordGeometryStep(TDocument& doc);
// Keeps a command's history all or nothing: the step a command records replaces the previous undo
// step for good only when the command ends without an exception; a command that fails after
// recording (out of memory, a refused size) leaves the history as it found it. Nested guards
// leave the decision to the outermost one. The replaced picture is moved aside, not copied.
class THistoryGuard {
  public:
    explicit THistoryGuard(TDocument& doc);
    ~THistoryGuard();
    THistoryGuard(const THistoryGuard&) = delete;
    THistoryGuard& operator=(const THistoryGuard&) = delete;
    void Commit() { fCommitted = true; }

  private:
    friend void SavePicturesForGuard(TDocument& doc, bool redoToo);
    TDocument& fDoc;
    THistoryGuard* fOuter = nullptr;
    bool fCommitted = false;
    // The steps' kinds, layers and locations as the command found them (cheap copies)...
    std::string fUndoKind, fRedoKind;
    int fUndoLayer = 0, fRedoLayer = 0;
    TFloatRect fUndoLocation{}, fRedoLocation{};
    // ...and the pictures a recording or clearing took away (moved, not copied).
    bool fUndoSaved = false, fRedoSaved = false;
    TBitmap32 fUndoPicture, fRedoPicture;
};

// Both sides become "none" (opening, paste as new, flatten).
void ClearHistory(TDocument& doc);

// "Отменить" and "Повторить". A step whose layer index no longer denotes a bitmap layer of the
// stack is dropped without touching anything.
void Undo(TDocument& doc);
void Redo(TDocument& doc);

// Enabling rules of "Отменить" and "Повторить" (menu opening and every view change).
bool UndoEnabled(const TDocument& doc);
bool RedoEnabled(const TDocument& doc);

} // namespace kv
