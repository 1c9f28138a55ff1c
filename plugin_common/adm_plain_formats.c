/*
 * Expands the header's format list into one constant table, order kept.
 */
#include "adm_plain_formats.h"

#define ADM_PLAIN_FORMAT_ROW_(code, kind) {(code), (kind)},
const AdmPlainFormat adm_plain_formats[ADM_PLAIN_FORMAT_COUNT] = {ADM_PLAIN_FORMATS(ADM_PLAIN_FORMAT_ROW_)};
#undef ADM_PLAIN_FORMAT_ROW_
