// The batch program's entry: runs one query file and returns its code.
#pragma once

int zenrun_main(int argc, char** argv);
