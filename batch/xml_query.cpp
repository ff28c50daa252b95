#include "batch/xml_query.h"

#include "batch/codes.h"

int run_xml_query(const std::string& /*path*/) {
    // The XML runner is not part of this build: refuse the query without
    // touching any file, with a code that no other failure gives.
    return batch_code::xml_not_available;
}
