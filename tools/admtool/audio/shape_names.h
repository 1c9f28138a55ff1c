// The names admtool gives the burst shapes: --shape takes them and the
// outputs print them.
#ifndef ADMTOOL_AUDIO_SHAPE_NAMES_H
#define ADMTOOL_AUDIO_SHAPE_NAMES_H

#include "burst_shape.h"
#include "name_table.h"

namespace admtool {

const NameTable<vemo_signal::Shape> &ShapeNames();

} // namespace admtool

#endif
