// SPDX-License-Identifier: MIT
// The near-black and near-white screens' shared drawing: sixteen levels as
// large patches on a field.
#pragma once

#include "pattern_window.h"

namespace pattern {

// Fills the window with `field` and draws sixteen square-cornered patches in
// a 4 x 4 grid of equal cells, row by row, of the greys `first` to
// `first` + 15. Each patch leaves an eighth of its cell's shorter side free
// on every side.
void DrawLevelSteps(const PatternWindow& window, HDC dc, int32_t field, int32_t first);

}  // namespace pattern
