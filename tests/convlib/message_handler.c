/* The messages of both libraries as a C host that links both takes them:
 * each library hands its own to the handler set with its own setter, in
 * either link order. zenconv's error lines of the dBase and worksheet
 * libraries reach zenconv's handler with their text as they are kept and
 * none of them zenops's; zenops's message box reaches zenops's box handler
 * and neither taker of text; a zenops call that goes well sends nothing; a
 * NULL handler stops them. Compiled as C against both public headers and
 * linked with libzenconv.so and libzenops.so in the order FIRST names; the
 * host's writes fail because the file size limit is 0 bytes. The counts
 * each handler took are printed.
 *
 *   message_handler TABLE FOLDER FIRST     FIRST: zenconv or zenops */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "zenconv.h"
#include "zenops.h"
#include "zenops_host.h"

#include "both_libraries.h"

struct taken {
    char text[1024];
    int calls;
};

static int failures = 0;

static void take(void* context, const char* text) {
    struct taken* into = (struct taken*)context;
    strncat(into->text, text, sizeof into->text - strlen(into->text) - 1);
    ++into->calls;
}

static struct taken conv, ops, boxes;

static int answer_box(void* context, const char* text, const char* caption, unsigned int style) {
    struct taken* into = (struct taken*)context;
    (void)style;
    strncat(into->text, text, sizeof into->text - strlen(into->text) - 1);
    strncat(into->text, "|", sizeof into->text - strlen(into->text) - 1);
    strncat(into->text, caption, sizeof into->text - strlen(into->text) - 1);
    ++into->calls;
    return IDOK;
}

/* Each error line is "\n*** ... error N - TEXT\n": two line ends. */
static int count_lines(const char* text) {
    int n = 0;
    for (; *text != '\0'; ++text) n += *text == '\n';
    return n;
}

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "failed: %s (zenconv's handler took \"%s\", zenops's \"%s\")\n", what, conv.text, ops.text);
        ++failures;
    }
}

int main(int argc, char** argv) {
    char dbf[4096], wks[4096], pivoted[4096], tables[4096], match[4096 + 16];
    char value1[260] = "", value2[260] = "", value3[260] = "";
    int dbf_calls, wks_calls;
    rlim_t file_size_limit;
    zenops_window list;
    struct rlimit limit;
    if (argc != 4 || (strcmp(argv[3], "zenconv") != 0 && strcmp(argv[3], "zenops") != 0)) {
        fprintf(stderr, "usage: message_handler TABLE FOLDER zenconv|zenops\n");
        return 2;
    }
    snprintf(dbf, sizeof dbf, "%s/handler_%s.dbf", argv[2], argv[3]);
    snprintf(wks, sizeof wks, "%s/handler_%s.wks", argv[2], argv[3]);
    snprintf(pivoted, sizeof pivoted, "%s/handler_%s.zt", argv[2], argv[3]);
    snprintf(tables, sizeof tables, "%s/handler_%s_tables", argv[2], argv[3]);
    snprintf(match, sizeof match, "%s/match.zt", tables);

    expect(linked_in_order(argv[3]), "both libraries are loaded and searched in the order linked");
    /* A name both exported would reach only the first library's store. */
    expect(dlsym(RTLD_DEFAULT, "zen_set_message_handler") == NULL, "no setter is shared by the two libraries");

    zenconv_set_message_handler(take, &conv);
    zenops_set_message_handler(take, &ops);
    expect(pivot(argv[1], pivoted, 1, "", "") == 0, "zenops's pivot writes the table");
    expect(conv.calls == 0 && ops.calls == 0, "a zenops call that goes well sends no message");

    /* zenops tells a person through its message boxes: a match table taken
     * in a mode other than m and u shows one. */
    mkdir(tables, 0755);
    expect(copy_file(argv[1], match), "the match table is copied into a folder of tables");
    zenops_set_message_box_handler(answer_box, &boxes);
    list = zen_listbox_create();
    expect(tabsel(tables, argv[1], "", 0, list, 41, "", "", value1, value2, value3, "", "m") == 0,
           "tabsel lists the folder's tables");
    expect(zen_send_message(list, LB_SETCURSEL, 0, 0) == 0, "the match table is the current item");
    expect(tabsel(tables, "", "", 2, list, 41, "", "", value1, value2, value3, "", "x") == 200,
           "tabsel answers 200 for a mode other than m and u");
    expect(strcmp(boxes.text, "Error muvde|atber") == 0 && boxes.calls == 1,
           "zenops's message box reaches zenops's box handler");
    expect(conv.calls == 0 && ops.calls == 0, "a message box is no text message");
    expect(tabsel("", "", "", 3, list, 41, "", "", value1, value2, value3, "", "m") == 0, "tabsel ends its dialogue");
    zen_listbox_destroy(list);
    zenops_set_message_box_handler(NULL, NULL);

    signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    file_size_limit = limit.rlim_cur;
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;

    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails on a full disk");
    /* Which write fails first depends on the library's buffers. */
    expect(strncmp(conv.text, "\n*** DBF error ", 15) == 0 && strstr(conv.text, ": write error\n") != NULL,
           "the dBase library's error lines reach zenconv's handler");
    expect(conv.calls >= 1 && count_lines(conv.text) == 2 * conv.calls, "one call per error line");
    dbf_calls = conv.calls;
    conv.text[0] = '\0';
    conv.calls = 0;
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails on a full disk");
    expect(strncmp(conv.text, "\n*** WKS error ", 15) == 0 && strstr(conv.text, ": Write Error\n") != NULL,
           "the worksheet library's error lines reach zenconv's handler");
    expect(ops.calls == 0, "zenops's handler takes none of zenconv's messages");
    wks_calls = conv.calls;

    zenconv_set_message_handler(NULL, &conv);
    conv.calls = 0;
    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails again");
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails again");
    expect(conv.calls == 0 && ops.calls == 0, "a NULL handler takes nothing");
    zenops_set_message_handler(NULL, NULL);
    /* The counts may go to a file. */
    limit.rlim_cur = file_size_limit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    printf("%s first: zenconv's handler took %d dBase and %d worksheet error lines, zenops's handler %d, "
           "zenops's box handler %d box\n",
           argv[3], dbf_calls, wks_calls, ops.calls, boxes.calls);
    return failures == 0 ? 0 : 1;
}
