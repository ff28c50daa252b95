/* zenops: the host's side of the dialogue. The exports of zenops.h fill
 * and read the host's list boxes and show a few message boxes; a host
 * keeps its lists in the library with the calls below and answers the
 * boxes through a handler of its own.
 *
 * A list handle is valid on every thread until it is destroyed; the calls
 * of one dialogue (getvalue, srvalues, zoomvar) stay on one host thread.
 * Link with -lzenops (pkg-config --cflags --libs zenops). */
#ifndef ZENOPS_HOST_H
#define ZENOPS_HOST_H

#include <stdint.h>

#include "zenops.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The list-box messages, numbered as a window system's list boxes are. */
#define LB_ADDSTRING 0x0180    /* lparam: the item's text; result: its index */
#define LB_RESETCONTENT 0x0184 /* empties the list, the current item too; 0 */
#define LB_SETSEL 0x0185       /* wparam: 1 marks, 0 unmarks; lparam: the item, -1 every item; 0 */
#define LB_SETCURSEL 0x0186    /* wparam: the item made current; result: the item. -1 leaves no
                                * current item and answers LB_ERR */
#define LB_GETSEL 0x0187       /* wparam: the item; result: 1 marked, 0 not */
#define LB_GETCURSEL 0x0188    /* result: the current item */
#define LB_GETTEXT 0x0189      /* wparam: the item; lparam: a buffer of LB_GETTEXTLEN + 1 bytes;
                                * result: the text's length */
#define LB_GETTEXTLEN 0x018A   /* wparam: the item; result: the length of its text */
#define LB_GETCOUNT 0x018B     /* result: the number of items */

/* The answer to an item that is not in the list, a list without current
 * item, a null buffer or a handle that names no list box. */
#define LB_ERR (-1)

/* A new empty list box; NULL when memory runs out. */
zenops_window zen_listbox_create(void);

/* 0, the handle names no list afterwards; 98 it names no list box of the
 * library (nothing changes). */
int zen_listbox_destroy(zenops_window list);

/* Sends a list-box message and returns its answer; a message that a list
 * box does not know answers 0. */
intptr_t zen_send_message(zenops_window list, unsigned int message, uintptr_t wparam, intptr_t lparam);

/* The style and the answer of the library's message boxes: one OK
 * button. */
#define MB_OK 0x0000
#define IDOK 1

/* Called for each message box the library shows, with the context given
 * here, on the thread of the export that shows it; its result is the
 * box's answer. */
typedef int (*zen_message_box_handler)(void* context, const char* text, const char* caption,
                                       unsigned int style);

/* One handler of zenops's message boxes for the process, in place of the
 * one before. Without one (NULL) the library answers each box IDOK at
 * once and keeps it, as it keeps its messages, within a limit: the first
 * boxes up to 64 KiB (each counting its text, its caption and a record of
 * its own), and of later ones only their number, so that a host that
 * sets no box handler does not grow however many boxes its calls show.
 * The call returns once no call of the handler it replaced runs, as
 * zenops_set_message_handler's does, save a set made from inside a
 * handler (below). */
void zenops_set_message_box_handler(zen_message_box_handler handler, void* context);

/* The messages the library has for a person: the precision fault of a
 * calculation ("\n\n ERROR in system. Update of precision "). The
 * library prints none of them and waits for no key; without a handler it only keeps them
 * (up to 64 KiB a thread; later ones are counted, not kept).
 * A handler is called with each one as it is kept, with the context given
 * here, on the thread of the export that sends it. */
#ifndef ZEN_MESSAGE_HANDLER_DEFINED
#define ZEN_MESSAGE_HANDLER_DEFINED
typedef void (*zen_message_handler)(void* context, const char* text);
#endif

/* The handler of zenops's messages, one for the process, in place of the
 * one before; NULL stops it. It takes this library's messages only: zenconv
 * sends its own to the handler set with zenconv_set_message_handler
 * (zenconv.h).
 *
 * The call returns once no call of the handler it replaced runs, and none
 * begins after it: the old handler's context may be freed then. The one
 * exception is a set made from inside a handler, any handler of zenops
 * (its message handler or its box handler) or of zenconv (zenconv.h): that
 * set returns without waiting for the calls of the old handler that are
 * themselves waiting in a set, its own call among them, which run on with
 * the old context after it returns; it waits for every other call. So
 * handlers may set each other's on several threads at once (the box
 * handler setting the message handler while that one sets the box
 * handler, or zenconv's), and every set returns. A set made outside every
 * handler waits for all calls of the old handler. The same holds for
 * zenops_set_message_box_handler. */
void zenops_set_message_handler(zen_message_handler handler, void* context);

/* For zenconv, not for a host: counts the calls of zenops's handlers that
 * the calling thread runs as waiting in a set of zenconv's handler
 * (waiting 1), or no longer (waiting 0), and returns how many it runs.
 * zenconv's setter calls it, found in the loaded library, so that a set
 * made from inside a handler of either library returns. */
int zenops_calls_waiting_in_set(int waiting);

#ifdef __cplusplus
}
#endif

#endif
