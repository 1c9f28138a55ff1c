/* Writes the fuzz targets' dictionary to the file named by its argument: every format code
 * as the targets read it (32-bit little-endian) with its neighbours, and the
 * sizes and texts at the library's limits, all from the public header so the
 * dictionary follows the interface it exercises. */
#include <stdint.h>
#include <stdio.h>

#include "vemoadm/vemo_adm.h"

static FILE *out;

static void entry(const char *name, uint64_t value, unsigned bytes)
{
    fprintf(out, "%s=\"", name);
    for (unsigned i = 0; i < bytes; ++i) {
        fprintf(out, "\\x%02x", (unsigned)(value >> (8 * i)) & 0xffu);
    }
    fprintf(out, "\"\n");
}

static void format(const char *name, int32_t code)
{
    char below[64];
    char above[64];
    snprintf(below, sizeof below, "%s_minus_1", name);
    snprintf(above, sizeof above, "%s_plus_1", name);
    entry(name, (uint32_t)code, 4);
    entry(below, (uint32_t)code - 1u, 4);
    entry(above, (uint32_t)code + 1u, 4);
}

int main(int argc, char **argv)
{
    if (argc != 2 || (out = fopen(argv[1], "w")) == NULL) {
        fprintf(stderr, "usage: format_dictionary OUTPUT\n");
        return 2;
    }
    fprintf(out, "# Generated from vemoadm/vemo_adm.h by format_dictionary.\n");
#define ADM_FORMAT_ENTRY_(id, code, name, bytes) format(#id, id);
    ADM_SAMPLE_FORMATS(ADM_FORMAT_ENTRY_)
#undef ADM_FORMAT_ENTRY_
    entry("fmt_invalid", (uint32_t)ADM_FORMAT_INVALID, 4);
    entry("int32_min", 0x80000000u, 4);
    entry("int32_max", 0x7fffffffu, 4);
    entry("size_limit", ADM_MAX_BUFFER_BYTES, 2);
    entry("size_limit_plus_1", ADM_MAX_BUFFER_BYTES + 1, 2);
    entry("u64_max", UINT64_MAX, 8);
    fprintf(out, "text_one=\"1\"\ntext_percent_n=\"%%n\"\ntext_percent_s=\"%%s\"\n");
    return fclose(out) == 0 ? 0 : 1;
}
