/* zenops's message handler as a C host sets it: declared in zenops_host.h
 * beside zenconv.h's (both headers in one C unit), exported by
 * libzenops.so, set and stopped around a calculation that sends nothing.
 *
 *   message_handler TABLE FOLDER */
#include <stdio.h>

#include "zenconv.h"
#include "zenops.h"
#include "zenops_host.h"

static int calls = 0;

static void take(void* context, const char* text) {
    (void)context;
    (void)text;
    ++calls;
}

int main(int argc, char** argv) {
    char out[4096];
    if (argc != 3) {
        fprintf(stderr, "usage: message_handler TABLE FOLDER\n");
        return 2;
    }
    snprintf(out, sizeof out, "%s/pivoted.zt", argv[2]);
    zenops_set_message_handler(take, NULL);
    if (pivot(argv[1], out, 1, "", "") != 0) {
        fprintf(stderr, "failed: pivot writes the table\n");
        return 1;
    }
    zenops_set_message_handler(NULL, NULL);
    if (calls != 0) {
        fprintf(stderr, "failed: a calculation that goes well sends no message\n");
        return 1;
    }
    return 0;
}
