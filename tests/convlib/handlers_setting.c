/* Handlers of the two libraries that set each other's, as a C host that
 * links both (in the order FIRST names) may write them. zenconv's message
 * handler, called on one thread with a dBase error line, sets zenops's box
 * handler while zenops's box handler, called on another thread with the box
 * of a tabsel, sets zenconv's message handler: each set is made from inside
 * a handler of the other library, and both return. And a set made outside
 * every handler still waits for the call of the handler it replaced that is
 * itself waiting in a set: it returns once that call has returned, and the
 * old handler is called no more.
 *
 * The host's writes fail because the file size limit is 0 bytes (the dBase
 * library then sends its error lines). A set that never returns is
 * reported by an alarm and fails the program, which does not hang.
 *
 *   handlers_setting TABLE FOLDER FIRST     FIRST: zenconv or zenops */
#define _GNU_SOURCE
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "zenconv.h"
#include "zenops.h"
#include "zenops_host.h"

#include "both_libraries.h"

#ifndef ZEN_TIME_FACTOR
#define ZEN_TIME_FACTOR 1
#endif

static char table[4096], tables[4096], dbf[4096];
static int failures = 0;

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

/* What the alarm reports: the part of the run that did not end. */
static const char* volatile stage = "the start";

static void on_alarm(int signal_number) {
    static const char head[] = "failed: waited for ever in ";
    (void)signal_number;
    if (write(2, head, sizeof head - 1) < 0 || write(2, stage, strlen(stage)) < 0 || write(2, "\n", 1) < 0) _exit(1);
    _exit(1);
}

/* The flags the threads raise, under one lock. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;

static void raise_flag(int* flag) {
    pthread_mutex_lock(&lock);
    ++*flag;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

static void wait_for(const int* flag) {
    pthread_mutex_lock(&lock);
    while (*flag == 0) pthread_cond_wait(&changed, &lock);
    pthread_mutex_unlock(&lock);
}

/* 1 the first time it is called for the counter. */
static int first_call(int* calls) {
    int first;
    pthread_mutex_lock(&lock);
    first = (*calls)++ == 0;
    pthread_mutex_unlock(&lock);
    return first;
}

static void sleep_ms(long ms) {
    struct timespec pause;
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = ms % 1000 * 1000000L;
    nanosleep(&pause, NULL);
}

static void ignore_text(void* context, const char* text) {
    (void)context;
    (void)text;
}

static int answer_box(void* context, const char* text, const char* caption, unsigned int style) {
    (void)context;
    (void)text;
    (void)caption;
    (void)style;
    return IDOK;
}

/* The threads: zenconv's dBase export failing on the full disk (its error
 * lines reach zenconv's handler), and a tabsel whose inclusion argument is
 * neither m nor u (its box reaches zenops's box handler). */
static void* send_dbf_errors(void* unused) {
    (void)unused;
    expect(dbakonv2(table, dbf, 0, NULL) == 400, "dbakonv2 fails on a full disk");
    return NULL;
}

static void* show_box(void* unused) {
    char value1[260] = "", value2[260] = "", value3[260] = "";
    zenops_window list = zen_listbox_create();
    (void)unused;
    expect(tabsel(tables, table, "", 0, list, 41, "", "", value1, value2, value3, "", "m") == 0,
           "tabsel lists the folder's tables");
    expect(zen_send_message(list, LB_SETCURSEL, 0, 0) == 0, "the match table is the current item");
    expect(tabsel(tables, "", "", 2, list, 41, "", "", value1, value2, value3, "", "x") == 200,
           "tabsel answers 200 for a mode other than m and u");
    expect(tabsel("", "", "", 3, list, 41, "", "", value1, value2, value3, "", "m") == 0, "tabsel ends its dialogue");
    zen_listbox_destroy(list);
    return NULL;
}

/* Each handler sets the other library's once both run. */
static int conv_in, box_in, conv_set, box_set, conv_calls, box_calls;

static void conv_sets_box_handler(void* context, const char* text) {
    (void)context;
    (void)text;
    if (!first_call(&conv_calls)) return;
    raise_flag(&conv_in);
    wait_for(&box_in);
    zenops_set_message_box_handler(answer_box, NULL);
    raise_flag(&conv_set);
}

static int box_sets_conv_handler(void* context, const char* text, const char* caption, unsigned int style) {
    (void)context;
    (void)text;
    (void)caption;
    (void)style;
    if (!first_call(&box_calls)) return IDOK;
    raise_flag(&box_in);
    wait_for(&conv_in);
    zenconv_set_message_handler(ignore_text, NULL);
    raise_flag(&box_set);
    return IDOK;
}

static void sets_from_inside_each_other(void) {
    pthread_t sender, shower;
    stage = "sets made from inside each other's handlers";
    zenconv_set_message_handler(conv_sets_box_handler, NULL);
    zenops_set_message_box_handler(box_sets_conv_handler, NULL);
    pthread_create(&sender, NULL, send_dbf_errors, NULL);
    pthread_create(&shower, NULL, show_box, NULL);
    pthread_join(sender, NULL);
    pthread_join(shower, NULL);
    expect(conv_set == 1 && box_set == 1, "each handler's set returned");
    zenconv_set_message_handler(NULL, NULL);
    zenops_set_message_box_handler(NULL, NULL);
}

/* zenconv's handler sets zenops's box handler and waits there for a box
 * call that waits for a gate; the host, outside every handler, sets
 * zenconv's handler meanwhile: its set returns only after the waiting call
 * of zenconv's handler has returned. */
static int box_waiting, gate_open, conv_setting, conv_running, conv_replaced, late_calls, gate_calls, setter_calls;

static int box_waits_for_gate(void* context, const char* text, const char* caption, unsigned int style) {
    (void)context;
    (void)text;
    (void)caption;
    (void)style;
    if (!first_call(&gate_calls)) return IDOK;
    raise_flag(&box_waiting);
    wait_for(&gate_open);
    return IDOK;
}

static void conv_sets_and_waits(void* context, const char* text) {
    int first;
    (void)context;
    (void)text;
    pthread_mutex_lock(&lock);
    late_calls += conv_replaced;
    ++conv_running;
    pthread_mutex_unlock(&lock);
    first = first_call(&setter_calls);
    if (first) raise_flag(&conv_setting);
    if (first) zenops_set_message_box_handler(answer_box, NULL);
    /* The call reads on after its set, as a handler may: a replaced
     * handler's context must still be there. */
    sleep_ms(first ? 20 : 0);
    pthread_mutex_lock(&lock);
    --conv_running;
    pthread_mutex_unlock(&lock);
}

static void* open_gate_later(void* unused) {
    (void)unused;
    /* Time for the host's set to begin; a set that returned too early is
     * caught whenever it begins. */
    sleep_ms(100);
    raise_flag(&gate_open);
    return NULL;
}

static void an_outside_set_waits_for_a_call_in_a_set(void) {
    pthread_t sender, shower, opener;
    int running;
    stage = "a set made outside every handler";
    zenops_set_message_box_handler(box_waits_for_gate, NULL);
    pthread_create(&shower, NULL, show_box, NULL);
    wait_for(&box_waiting);
    zenconv_set_message_handler(conv_sets_and_waits, NULL);
    pthread_create(&sender, NULL, send_dbf_errors, NULL);
    wait_for(&conv_setting);
    /* zenconv's handler is in zenops's set now, or soon. */
    sleep_ms(50);
    pthread_create(&opener, NULL, open_gate_later, NULL);
    zenconv_set_message_handler(ignore_text, NULL);
    pthread_mutex_lock(&lock);
    running = conv_running;
    conv_replaced = 1;
    pthread_mutex_unlock(&lock);
    expect(running == 0, "a set made outside every handler returns only once no call of the old handler runs");
    pthread_join(opener, NULL);
    pthread_join(sender, NULL);
    pthread_join(shower, NULL);
    expect(late_calls == 0, "no call of the replaced handler begins after its set returned");
    zenconv_set_message_handler(NULL, NULL);
    zenops_set_message_box_handler(NULL, NULL);
}

int main(int argc, char** argv) {
    char match[4096 + 16];
    struct rlimit limit;
    if (argc != 4 || (strcmp(argv[3], "zenconv") != 0 && strcmp(argv[3], "zenops") != 0)) {
        fprintf(stderr, "usage: handlers_setting TABLE FOLDER zenconv|zenops\n");
        return 2;
    }
    snprintf(table, sizeof table, "%s", argv[1]);
    snprintf(dbf, sizeof dbf, "%s/setting_%s.dbf", argv[2], argv[3]);
    snprintf(tables, sizeof tables, "%s/setting_%s_tables", argv[2], argv[3]);
    snprintf(match, sizeof match, "%s/match.zt", tables);
    expect(linked_in_order(argv[3]), "both libraries are loaded and searched in the order linked");
    mkdir(tables, 0755);
    expect(copy_file(argv[1], match), "the match table is copied into a folder of tables");
    /* Each library builds its code-page tables at its first read, through
     * iconv, whose loading of its modules ThreadSanitizer cannot follow
     * when both libraries do so on two threads at once: both read a table
     * here first, on one thread. */
    expect(dbakonv2(table, dbf, 0, NULL) == 0, "dbakonv2 writes the table");
    show_box(NULL);

    signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    signal(SIGALRM, on_alarm);
    alarm(60 * ZEN_TIME_FACTOR);

    sets_from_inside_each_other();
    an_outside_set_waits_for_a_call_in_a_set();
    alarm(0);
    return failures == 0 ? 0 : 1;
}
