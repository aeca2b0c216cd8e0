#pragma once
// The vector-frame drawings of the "Vector" data folder: metafiles written with the metafile
// writer, at least six per category folder, WMF and EMF in turn.
#include "core/color32.h"

#include <string>
#include <vector>

namespace kv::artgen {

// Writes "Vector/<category>/*.emf|*.wmf" below outDir; returns the number of files.
int GenerateVectorFrames(const std::string& outDir);
// The category folders, in the dialog's order.
std::vector<std::string> VectorFolders();
// The flat colour of every drawing's window.
TColor32 VectorWindowColour();

} // namespace kv::artgen
