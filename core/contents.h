// Contents metadata: the per-contents records of a table and the
// operations that keep them in step with the contents variable.
#pragma once

#include "core/table.h"

// A new record with the defaults (no name, blank letters, -1 flags).
contents_info new_contents_info();
