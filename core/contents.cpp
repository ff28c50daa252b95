#include "core/contents.h"

contents_info new_contents_info() { return contents_info{}; }
