/* A host of the zenops selection dialogue in C: loads a table into sixteen
 * list boxes, marks half of each variable's values (every other one) as a
 * user would, applies the selection and prints the first line of the
 * table written.
 *
 *   host-selection TABLE OUT
 *
 * Build it against an installed zentab with pkg-config:
 *   cc host-selection.c $(pkg-config --cflags --libs zenops) -o host-selection
 * or with CMake through find_package(zentab) (CMakeLists.txt here). */
#include <stdio.h>

#include <zenops.h>
#include <zenops_host.h>

#define LIST_COUNT 16

/* The library's message boxes, shown on standard error and answered OK. */
static int show_box(void* context, const char* text, const char* caption, unsigned int style) {
    (void)context;
    (void)style;
    fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

static void first_line(const char* path) {
    char line[256];
    FILE* f = fopen(path, "r");
    if (f == NULL) return;
    if (fgets(line, sizeof line, f) != NULL) fputs(line, stdout);
    fclose(f);
}

int main(int argc, char** argv) {
    static char elimout[ZENOPS_ELIMOUT_SIZE];
    zenops_window h[LIST_COUNT];
    int i, loaded, applied = -1;

    if (argc != 3) {
        fprintf(stderr, "usage: host-selection TABLE OUT\n");
        return 2;
    }
    for (i = 0; i < LIST_COUNT; ++i) {
        h[i] = zen_listbox_create();
        if (h[i] == NULL) return 1;
    }
    zenops_set_message_box_handler(show_box, NULL);

    /* The load fills list k with the values of the k-th variable. Without
     * a value-set folder no value set fits a variable: 1000. */
    loaded = getvalue(argv[1], "", "", "", 0, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10],
                      h[11], h[12], h[13], h[14], h[15], elimout, 0, "");
    printf("getvalue load %s: %d\n", argv[1], loaded);
    if (loaded == 0 || loaded == 1000) {
        for (i = 0; i < LIST_COUNT; ++i) {
            intptr_t n = zen_send_message(h[i], LB_GETCOUNT, 0, 0);
            intptr_t item;
            for (item = 0; item < n; item += 2) zen_send_message(h[i], LB_SETSEL, 1, item);
        }
        /* The apply reads the marks, writes the selection and ends the
         * dialogue. */
        applied = getvalue("", argv[2], "", "", 1, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10],
                           h[11], h[12], h[13], h[14], h[15], elimout, 0, "");
        printf("getvalue apply -> %s: %d\n", argv[2], applied);
        if (applied == 0) first_line(argv[2]);
    }
    for (i = 0; i < LIST_COUNT; ++i) zen_listbox_destroy(h[i]);
    return applied == 0 ? 0 : 1;
}
