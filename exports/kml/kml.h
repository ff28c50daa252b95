// The map exports: a table's regions (the values of its first variable,
// which names its coordinates file by MAP) on a map.
//   kmlsave   a KML 2.1 document, one extruded rectangle a region whose
//             height grows with its value, and one more beside it for each
//             further value of the one multi-valued variable
//   kmlsave2  a KML 2.1 document, one point a region with all its values
//             as extended data and a balloon table
//   kmlsave3  an HTML page whose map script puts a marker on each region
//             that opens its table of values
// The coordinates file is the INI file coordDir/MAP.txt: a section per
// region code with its corners or point, and the styles, the view and the
// page parts. The two documents write its styles and view as UTF-8,
// escaped for markup, and a corner or point a region's section lacks as 0
// (a region without a section lies at 0,0); the page writes its parts, its
// centre and its marker image as they stand. Every text of the table and
// every data token is written as UTF-8, escaped for markup (and for the
// script strings of the page). The cells are streamed; the files are text
// files (every line end written as CR CR LF).
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"
#include "exports/kml/kml_options.h"

// Each returns 0; the reader's or loader's code; 400 (a file that cannot
// be opened or created, or an output over the input); 100 (a DATA block
// that ends before its last cell); the checks of map_code: kmlsave 602,
// 701, 702, 700, the others 701, 700 (also for a coordinate of the file
// that is no finite number in its range). Nothing is written but on 0.
int kml_document(const kml_options& o);  // kmlsave
int kml_points(const kml_options& o);    // kmlsave2
int kml_page(const kml_options& o);      // kmlsave3

// The sentence of a map export's code; null for none.
const char* kml_code_message(int code);
// The map exports' own codes with their sentences.
code_table kml_code_table();

// zenrun's rows: the functions "kml", "kml2" and "kml3" of INI queries.
extern const export_registration kml_registration;
extern const export_registration kml2_registration;
extern const export_registration kml3_registration;

extern "C" int kmlsave(const char* in, const char* out, const char* coordDir);
extern "C" int kmlsave2(const char* in, const char* out, const char* coordDir, const char* symbols);
extern "C" int kmlsave3(const char* in, const char* out, const char* coordDir, const char* symbols);
