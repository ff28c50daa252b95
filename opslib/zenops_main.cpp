// The zenops shared library. It is linked from the whole static libraries
// of the interactive operations, the operations, the core and the
// platform; of the exports it takes what these call and utgraph, which it
// exports. zenops.map exports the C functions of zenops.h and
// zenops_host.h from among them and hides every other name.
#include "core/table.h"
// The public headers beside every other declaration of the functions they
// export, so that none can differ from them: the compiler refuses two
// declarations of one C function that do not agree.
#include "exports/graph/graph.h"
#include "operations/opexports.h"
#include "opslib/zenops.h"
#include "opslib/zenops_host.h"
