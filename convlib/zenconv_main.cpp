// The zenconv shared library. It is linked from whole static libraries, so
// every unit of the core, the exports and the conversion library is in it;
// zenconv.map exports the C functions of zenconv.h from among them (the
// table memory and the re-save of the core, the exports' C forms, the
// conversion library's own) and hides every other name. The functions
// defined here are the setter of the library's message handler and the
// count of its handlers' calls that zenops's sets take.
#include "core/table.h"
// The public header beside every other declaration of the functions it
// exports, so that none can differ from it: the compiler refuses two
// declarations of one C function that do not agree.
#include "convlib/zenconv.h"
#include "convlib/nsdkonv.h"
#include "core/writer/data_writer.h"
#include "exports/dbase/dbase.h"
#include "exports/delimited/delimited.h"
#include "exports/excel/excel.h"
#include "exports/gesmes/gesmes.h"
#include "exports/graph/graph.h"
#include "exports/html/asp.h"
#include "exports/html/html_pages.h"
#include "exports/kml/kml.h"
#include "exports/lotus/lotus.h"
#include "exports/text/text.h"
#include "exports/tsd/tsd.h"
#include "exports/xml/cube.h"
#include "exports/xml/sdmx.h"
#include "exports/xml/xdf.h"
#include "platform/c_text.h"
#include "platform/host_handler.h"
#include "platform/messages.h"

extern "C" void zenconv_set_message_handler(zen_message_handler handler, void* context) {
    c_guarded([&] { platform::set_message_handler(handler, context); });
}

extern "C" int zenconv_calls_waiting_in_set(int waiting) {
    return c_guarded(0, 0, [&] { return static_cast<int>(platform::count_this_threads_calls_waiting(waiting != 0)); });
}
