/* Calls the zenconv library from C: re-saves a table file, then writes the
 * copy as text pages of 80 characters and 60 lines with all its notes.
 *
 *   resave-and-text TABLE COPY PAGES
 *
 * Build it against an installed zentab with pkg-config:
 *   cc resave-and-text.c $(pkg-config --cflags --libs zenconv) -o resave-and-text
 * or with CMake through find_package(zentab) (CMakeLists.txt here). */
#include <stdio.h>

#include <zenconv.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: resave-and-text TABLE COPY PAGES\n");
        return 2;
    }
    /* 1: write the cell-note texts as they are read. */
    int saved = ZtReSave(argv[1], argv[2], 1);
    printf("ZtReSave %s -> %s: %d\n", argv[1], argv[2], saved);
    if (saved != 0) return 1;

    int paged = TextConv(argv[2], argv[3], 80, 60, 2, 0, ".", ".;..;...;....;.....;......;.......;-", 0, 3, "",
                         0, 0, 1);
    printf("TextConv %s -> %s: %d\n", argv[2], argv[3], paged);
    return paged == 0 ? 0 : 1;
}
