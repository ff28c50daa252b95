/* What the C hosts that link both libraries share: the check that the
 * loader searches them in the order they were linked, and a file copy
 * that builds a folder of tables. Included by one C unit each. */
#ifndef BOTH_LIBRARIES_H
#define BOTH_LIBRARIES_H

#include <link.h>
#include <stdio.h>
#include <string.h>

/* The place of each library in the order the loader searches them. */
struct load_order {
    int at, conv, ops;
};

static int note_library(struct dl_phdr_info* info, size_t size, void* data) {
    struct load_order* order = (struct load_order*)data;
    (void)size;
    if (strstr(info->dlpi_name, "/libzenconv.so") != NULL && order->conv < 0) order->conv = order->at;
    if (strstr(info->dlpi_name, "/libzenops.so") != NULL && order->ops < 0) order->ops = order->at;
    ++order->at;
    return 0;
}

/* 1 when both libraries are loaded and the one `first` names ("zenconv" or
 * "zenops") is searched first. */
static int linked_in_order(const char* first) {
    struct load_order order = {0, -1, -1};
    dl_iterate_phdr(note_library, &order);
    if (order.conv < 0 || order.ops < 0) return 0;
    return strcmp(first, "zenconv") == 0 ? order.conv < order.ops : order.ops < order.conv;
}

/* Copies the file from to to: 1 done. */
static int copy_file(const char* from, const char* to) {
    char buffer[4096];
    size_t n;
    int done;
    FILE* in = fopen(from, "rb");
    FILE* out = in == NULL ? NULL : fopen(to, "wb");
    if (out == NULL) {
        if (in != NULL) fclose(in);
        return 0;
    }
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (fwrite(buffer, 1, n, out) != n) break;
    }
    done = !ferror(in) && !ferror(out);
    fclose(in);
    return fclose(out) == 0 && done;
}

#endif
