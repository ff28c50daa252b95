/* The messages of both libraries as a C host that links both takes them:
 * each library hands its own to the handler set with its own setter, in
 * either link order. zenconv's error lines of the dBase and worksheet
 * libraries reach zenconv's handler with their text as they are kept and
 * none of them zenops's; a zenops call that goes well sends nothing; a
 * NULL handler stops them. Compiled as C against both public headers and
 * linked with libzenconv.so and libzenops.so in the order FIRST names; the
 * host's writes fail because the file size limit is 0 bytes.
 *
 *   message_handler TABLE FOLDER FIRST     FIRST: zenconv or zenops */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include "zenconv.h"
#include "zenops.h"
#include "zenops_host.h"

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

static struct taken conv, ops;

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

int main(int argc, char** argv) {
    char dbf[4096], wks[4096], pivoted[4096];
    struct rlimit limit;
    struct load_order order = {0, -1, -1};
    if (argc != 4 || (strcmp(argv[3], "zenconv") != 0 && strcmp(argv[3], "zenops") != 0)) {
        fprintf(stderr, "usage: message_handler TABLE FOLDER zenconv|zenops\n");
        return 2;
    }
    snprintf(dbf, sizeof dbf, "%s/handler_%s.dbf", argv[2], argv[3]);
    snprintf(wks, sizeof wks, "%s/handler_%s.wks", argv[2], argv[3]);
    snprintf(pivoted, sizeof pivoted, "%s/handler_%s.zt", argv[2], argv[3]);

    dl_iterate_phdr(note_library, &order);
    expect(order.conv >= 0 && order.ops >= 0, "both libraries are loaded");
    expect(strcmp(argv[3], "zenconv") == 0 ? order.conv < order.ops : order.ops < order.conv,
           "the libraries are searched in the order linked");
    /* A name both exported would reach only the first library's store. */
    expect(dlsym(RTLD_DEFAULT, "zen_set_message_handler") == NULL, "no setter is shared by the two libraries");

    zenconv_set_message_handler(take, &conv);
    zenops_set_message_handler(take, &ops);
    expect(pivot(argv[1], pivoted, 1, "", "") == 0, "zenops's pivot writes the table");
    expect(conv.calls == 0 && ops.calls == 0, "a zenops call that goes well sends no message");

    signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;

    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails on a full disk");
    /* Which write fails first depends on the library's buffers. */
    expect(strncmp(conv.text, "\n*** DBF error ", 15) == 0 && strstr(conv.text, ": write error\n") != NULL,
           "the dBase library's error lines reach zenconv's handler");
    expect(conv.calls >= 1 && count_lines(conv.text) == 2 * conv.calls, "one call per error line");
    conv.text[0] = '\0';
    conv.calls = 0;
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails on a full disk");
    expect(strncmp(conv.text, "\n*** WKS error ", 15) == 0 && strstr(conv.text, ": Write Error\n") != NULL,
           "the worksheet library's error lines reach zenconv's handler");
    expect(ops.calls == 0, "zenops's handler takes none of zenconv's messages");

    zenconv_set_message_handler(NULL, &conv);
    conv.calls = 0;
    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails again");
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails again");
    expect(conv.calls == 0 && ops.calls == 0, "a NULL handler takes nothing");
    zenops_set_message_handler(NULL, NULL);
    return failures == 0 ? 0 : 1;
}
