// Cell notes: the CELLNOTE and CELLNOTEX statements of a table.
#pragma once

#include <string>

#include "core/table.h"
#include "platform/stream.h"

// Writes the CELLNOTEX notes as a readable listing; the nameless variable is
// labelled from the INI file's Global section.
void list_cellnotex(const zt_table& table, platform::stream& out, const std::string& ini_path);
