// XML query files: several functions chained in one run.
#pragma once

#include <string>

// Runs the XML query file at path and returns the run's code.
int run_xml_query(const std::string& path);
