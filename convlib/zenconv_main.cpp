// The zenconv shared library. It is linked from whole static libraries, so
// every unit of the core, the exports and the conversion library is in it;
// zenconv.map exports the C functions of zenconv.h from among them (the
// table memory and the re-save of the core, the exports' C forms, the
// conversion library's own) and hides every other name. The functions
// defined here are the setter of the library's message handler and the
// count of its handlers' calls that zenops's sets take.
//
// The public header stands beside the core's declarations of the exports
// that have no row, so that none can differ from it: the compiler refuses
// two declarations of one C function that do not agree. The declarations
// of the rows' exports are held to it through the C function each row
// calls (tests/convlib/exported_names_test.cpp).
#include "core/table.h"
#include "convlib/zenconv.h"
#include "core/writer/data_writer.h"
#include "platform/c_text.h"
#include "platform/host_handler.h"
#include "platform/messages.h"

extern "C" void zenconv_set_message_handler(zen_message_handler handler, void* context) {
    c_guarded([&] { platform::set_message_handler(handler, context); });
}

extern "C" int zenconv_calls_waiting_in_set(int waiting) {
    return c_guarded(0, 0, [&] { return static_cast<int>(platform::count_this_threads_calls_waiting(waiting != 0)); });
}
