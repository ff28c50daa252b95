/*
 * Builds a fresh run state holding only the output's notes path.
 */
#include "exports/frame/export_state.h"

export_state export_state_for(std::string_view out_path) {
    export_state ex;
    ex.notes.datanote_notes_path = notes_path_for(out_path);
    return ex;
}
