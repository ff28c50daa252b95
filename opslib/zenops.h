/* zenops: phased operations on Zt tables for a host program.
 * Link with -lzenops (pkg-config --cflags --libs zenops). */
#ifndef ZENOPS_H
#define ZENOPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Library set-up and release, kept for hosts that call them: both do
 * nothing and return 1. */
int ZenInit(void);
int ZenGFree(void);

#ifdef __cplusplus
}
#endif

#endif
