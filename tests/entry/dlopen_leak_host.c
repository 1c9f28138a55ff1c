/* A host built with AddressSanitizer, as audio services check themselves:
 * it loads the library with dlopen, switches measurement on, hands over a
 * few buffers on its main thread and exits, unloading the library first or
 * not. LeakSanitizer must then run to its end: no report, exit status 0.
 * With "leak" the host leaks a block of its own on purpose, which
 * LeakSanitizer must report, so that the check is seen to work.
 *
 * Usage: dlopen_leak_host LIBRARY keep|close [leak] */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vemoadm/vemo_adm.h"

typedef int (*PropertySet)(const char *key, const char *value);
typedef void (*Enable)(void);
typedef void (*Detect)(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg, const void *data,
                       uint64_t size);

/* Copies a function's address out of dlsym's object pointer, the way ISO C
 * allows. */
static void Symbol(void *library, const char *name, void *function, size_t size)
{
    void *symbol = dlsym(library, name);
    if (symbol == NULL || size != sizeof symbol) {
        fprintf(stderr, "dlopen_leak_host: no %s: %s\n", name, dlerror());
        exit(2);
    }
    memcpy(function, &symbol, size);
}

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[2], "keep") != 0 && strcmp(argv[2], "close") != 0) ||
        (argc > 3 && strcmp(argv[3], "leak") != 0)) {
        fprintf(stderr, "usage: %s LIBRARY keep|close [leak]\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen_leak_host: %s\n", dlerror());
        return 2;
    }
    /* The parameter stand-in comes with the library, as the platform's would. */
    PropertySet propertySet;
    Enable enable;
    Detect detect;
    Symbol(library, "property_set", &propertySet, sizeof propertySet);
    Symbol(library, "EnableADM", &enable, sizeof enable);
    Symbol(library, "ADMDetect", &detect, sizeof detect);

    propertySet("audio.latencymeas.debug", "1");
    enable();
    const ADMAudioConfig cfg = {2, 48000, ADM_FORMAT_S16};
    static int16_t frames[480 * 2];
    for (int i = 0; i < 3; ++i) { /* opens the pair, sets it up, analyses */
        detect(1, "render", &cfg, frames, sizeof frames);
    }
    if (argc > 3) {
        void *volatile lost = malloc(77);
        lost = NULL;
        (void)lost;
    }
    if (strcmp(argv[2], "close") == 0 && dlclose(library) != 0) {
        fprintf(stderr, "dlopen_leak_host: %s\n", dlerror());
        return 2;
    }
    return 0;
}
