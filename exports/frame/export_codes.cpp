#include "exports/frame/export_codes.h"

const char* export_code_message(int code) {
    if (code == export_code::file_error) {
        return "the input or the output cannot be opened or created, or would be written over another file";
    }
    if (code == export_code::sdmx_message_type) {
        return "SDMX: the message type (XMLtype) is not 0, the structure message";
    }
    if (const char* m = shared_code_message(code)) return m;
    if (const char* m = load_code_message(code)) return m;
    return reader_code_message(code);
}
