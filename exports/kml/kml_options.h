// The options of the map exports and the checks they make, which the part
// the three share (kml_shared.h) takes as well.
#pragma once

#include <string>

#include "exports/frame/export_options.h"

// The checks of the map exports, made before the output exists.
namespace map_code {
inline constexpr int no_variables = 602;      // kmlsave: the table has no variables
// The coordinates file (coordDir, MAP, ".txt") does not exist, MAP names
// no file of coordDir (empty, or holding "/", "\", ":" or ".."), a
// coordinate in it is not a finite number in its range, or (kmlsave3) the
// zoom is not a whole number or the map's width or height no length.
inline constexpr int no_coordinates = 700;
inline constexpr int no_map = 701;            // the first variable has no MAP
inline constexpr int two_multi_valued = 702;  // kmlsave: more than one further variable has several values
}  // namespace map_code

// Of the shared part: the table file, the document or page, and (kmlsave2,
// kmlsave3) the symbols.
struct kml_options : export_options {
    std::string coordinates;  // coordDir: the folder of the coordinates files
};
