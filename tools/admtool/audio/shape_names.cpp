/*
 * Pairs text names with burst shapes in one static table, shared by reference.
 */
#include "audio/shape_names.h"

namespace admtool {

const NameTable<vemo_signal::Shape> &ShapeNames()
{
    using vemo_signal::Shape;
    static const NameTable<Shape> kNames = {{"click", Shape::kClick}, {"tone", Shape::kTone}, {"chirp", Shape::kChirp}};
    return kNames;
}

} // namespace admtool
