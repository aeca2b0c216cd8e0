#pragma once
// Placeholder until the shared whole-document snapshot lands: base picture and layer pictures.
#include "document/document.h"

#include <memory>
#include <vector>

namespace kv {

class TStyleSnapshot {
  public:
    void Take(const TDocument& doc);
    void Restore(TDocument& doc) const;
    void Clear();
    bool Taken() const { return fTaken; }

  private:
    bool fTaken = false;
    TBitmap32 fBase;
};

} // namespace kv
