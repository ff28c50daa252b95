// The switches of one table-file write, passed to the header and data
// writers so that a write never depends on what an earlier one left in the
// process-wide state.
#pragma once

struct write_options {
    // The KEYS mode wanted for the table: 0 none, 1 VALUES, 2 CODES.
    int keys_option = 0;
    // 1 copies a keyed DATA section of the input unchanged when the output
    // is keyed and written in the input's code page.
    int copy_data_verbatim = 0;
    // 1 reads the keyed rows of such a copy first, as the loader would, and
    // refuses them as it would (a row that names no value): the copy must
    // read back. An input that cannot be read twice has its rows loaded and
    // written again instead.
    int check_copied_keys = 0;
    // 1 writes every text in the ANSI code page under CHARSET="ANSI"; 0
    // writes the whole file in the OEM code page, without a CHARSET
    // statement, which is how a table file without one is read.
    int no_oem_output = 1;
    // The code page of the input whose DATA section is copied: 1 ANSI, 0 OEM.
    int input_ansi = 1;
};

// The switches of a plain write of table: ANSI texts, no KEYS asked for,
// the input's code page that of the table as it was read.
struct zt_table;
write_options plain_write_options(const zt_table& table);

// True when the output's texts go in the OEM code page.
inline bool writes_oem(const write_options& o) { return o.no_oem_output == 0; }
