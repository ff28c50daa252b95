// The data parts that the XML documents share: the cells as one CDATA
// section (the copy of the DATA block), the cells as one element each, and
// the pipe that writes a large part's text on a thread of its own while
// the next piece is made.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "exports/frame/frame.h"
#include "exports/xml/xml_writer.h"

// The cells of the run as one CDATA section: "<![CDATA[" (and a line end
// when line_after_start), the cells, "]]>". Streamed cells are copied token
// by token (a comma or semicolon after a token becomes a blank, a token in
// doubled quotes is written in single ones, a line end after ";", after a
// line of 32731 characters and after every row of heading cells); cells in
// memory (a keyed input) are written as a table file holds them, in the
// same lines. Returns 0, or short_input when the block ends before the
// table's last cell or a cell holds a NUL byte (the section is then left
// open: the export fails, with 180 for the NUL byte).
int dsave(export_run& run, xml_writer& w, bool line_after_start);

// How the element of a cell names it: head, then one piece per variable
// (the piece of the cell's value), then close, the value and "</cell>".
struct cell_element_form {
    std::string head;
    std::vector<std::vector<std::string>> pieces;  // per variable, per value; escaped
    std::string close;
    bool quoted_markers = true;  // a marker as "." in quotes; else bare
};

// One line `HEAD PIECES CLOSE value</cell>` per cell of the run that is
// not 0, in cell order, the cells taken a batch at a time (next_cells): a
// streamed block is never held whole. The value has the table's largest
// precision in decimals (rule.decimals), a marker its symbol, a cell above
// 0 and below 1e-24 "-".
void write_cell_elements(export_run& run, xml_writer& w, const cell_element_form& form);


// A part of this many cells or more is written with the help of threads.
inline constexpr std::int64_t threaded_cells = 1 << 18;

// Writes text through the writer on a thread of its own, so that a large
// part is written while its next piece is made: the caller fills parts(),
// send() hands them over (once the ones before are written) and gives
// empty parts back to fill. Unthreaded, send() writes at once: the parts
// of small tables, and so the tests' write faults, which count the bytes
// of the thread that writes. Nothing else may be written through the
// writer while the pipe holds text: finish() first.
class text_pipe {
public:
    text_pipe(xml_writer& w, std::size_t parts, bool threaded);
    ~text_pipe();
    text_pipe(const text_pipe&) = delete;
    text_pipe& operator=(const text_pipe&) = delete;

    std::vector<std::string>& parts() { return filling_; }
    // Writes the first count parts.
    void send(std::size_t count);
    // Waits until everything sent is written.
    void finish();

private:
    xml_writer& w_;
    bool threaded_;
    std::vector<std::string> filling_, writing_;
    std::thread writer_;
};
