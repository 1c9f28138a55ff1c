/*
 * Words the notice that measurement is off by whether ADM_PROPERTY_FILE names a file.
 */
#include "adm_measurement_off.h"

#include <stdio.h>
#include <stdlib.h>

const char *adm_measurement_off_text(char *text, size_t size)
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read when a probe starts, as the property store reads it
    const char *file = getenv("ADM_PROPERTY_FILE");
    // An empty value counts as unset, as in the property store, which then reads no file.
    if (file != NULL && file[0] != '\0') {
        // A long path can push the closing hint past `size`; the parameter's name precedes it.
        snprintf(text, size,
                 "measurement is off: the system parameter audio.latencymeas.debug is not 1 "
                 "(read from ADM_PROPERTY_FILE=%s, where the line audio.latencymeas.debug=1 switches it on)",
                 file);
    } else {
        snprintf(text, size,
                 "measurement is off: the system parameter audio.latencymeas.debug is not 1 "
                 "(on a development host, the line audio.latencymeas.debug=1 in the file named by "
                 "ADM_PROPERTY_FILE switches it on; ADM_PROPERTY_FILE is not set)");
    }
    return text;
}
