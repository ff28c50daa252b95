/* zenconv's messages as a C host takes them: the error lines of the dBase
 * and worksheet libraries reach the handler with their text as they are
 * kept, and a NULL handler stops them. Compiled as C against zenconv.h and
 * linked with libzenconv.so; the host's writes fail because the file size
 * limit is 0 bytes.
 *
 *   message_handler TABLE FOLDER */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include "zenconv.h"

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

static struct taken t;

/* Each error line is "\n*** ... error N - TEXT\n": two line ends. */
static int count_lines(const char* text) {
    int n = 0;
    for (; *text != '\0'; ++text) n += *text == '\n';
    return n;
}

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "failed: %s (taken: \"%s\")\n", what, t.text);
        ++failures;
    }
}

int main(int argc, char** argv) {
    char dbf[4096], wks[4096];
    struct rlimit limit;
    if (argc != 3) {
        fprintf(stderr, "usage: message_handler TABLE FOLDER\n");
        return 2;
    }
    snprintf(dbf, sizeof dbf, "%s/handler.dbf", argv[2]);
    snprintf(wks, sizeof wks, "%s/handler.wks", argv[2]);
    signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;

    zen_set_message_handler(take, &t);
    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails on a full disk");
    /* Which write fails first depends on the library's buffers. */
    expect(strncmp(t.text, "\n*** DBF error ", 15) == 0 && strstr(t.text, ": write error\n") != NULL,
           "the dBase library's error lines reach the handler");
    expect(t.calls >= 1 && count_lines(t.text) == 2 * t.calls, "one call per error line");
    t.text[0] = '\0';
    t.calls = 0;
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails on a full disk");
    expect(strncmp(t.text, "\n*** WKS error ", 15) == 0 && strstr(t.text, ": Write Error\n") != NULL,
           "the worksheet library's error lines reach the handler");

    zen_set_message_handler(NULL, &t);
    t.calls = 0;
    expect(dbakonv2(argv[1], dbf, 0, NULL) == 400, "dbakonv2 fails again");
    expect(lotkonv(argv[1], wks, NULL, "") == 400, "lotkonv fails again");
    expect(t.calls == 0, "a NULL handler takes nothing");
    return failures == 0 ? 0 : 1;
}
