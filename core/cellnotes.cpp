#include "core/cellnotes.h"

void list_cellnotex(const zt_table&, platform::stream&, const std::string&) {}
