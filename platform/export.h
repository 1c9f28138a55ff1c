/* The stand-ins build with hidden visibility; only the functions of the
 * public headers leave the shared object. */
#ifndef VEMO_PLATFORM_EXPORT_H
#define VEMO_PLATFORM_EXPORT_H

#define PLATFORM_EXPORT __attribute__((visibility("default")))

#endif
