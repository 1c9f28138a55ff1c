/*
 * Copies mono or stereo blocks from input to output buffers that may share memory, and interleaves
 * stereo. The stereo copy first checks which output lies on the other channel's input, then picks
 * an order that reads each sample before overwriting it.
 */
#include "probe_audio.h"

#include <stdbool.h>
#include <stdint.h>
#include <string.h>

/* A crossed pair swaps through this many frames on the stack at a time. */
#define SWAP_CHUNK_FRAMES 256

/* Compares addresses as integers, since C leaves ordering pointers into unrelated arrays
   undefined. With 256 frames (1024 bytes), blocks starting 1024 bytes apart only touch and do not
   count as overlapping. */
static bool overlap(const float *a, const float *b, size_t frames)
{
    const uintptr_t pa = (uintptr_t)a;
    const uintptr_t pb = (uintptr_t)b;
    const uintptr_t bytes = frames * sizeof(float);
    return pa < pb + bytes && pb < pa + bytes;
}

void probe_pass_mono(const float *in, float *out, size_t frames)
{
    if (in != out) {
        memmove(out, in, frames * sizeof(float));
    }
}

void probe_pass_stereo(const float *in_l, const float *in_r, float *out_l, float *out_r, size_t frames)
{
    const size_t bytes = frames * sizeof(float);
    const bool l_over_r = overlap(out_l, in_r, frames);
    const bool r_over_l = overlap(out_r, in_l, frames);
    if (!l_over_r) {
        memmove(out_l, in_l, bytes);
        memmove(out_r, in_r, bytes);
    } else if (!r_over_l) {
        /* Writing Out L first would destroy In R, so the right channel is copied out before it. */
        memmove(out_r, in_r, bytes);
        memmove(out_l, in_l, bytes);
    } else {
        float l[SWAP_CHUNK_FRAMES];
        float r[SWAP_CHUNK_FRAMES];
        /* Neither order works for a crossed pair, so both inputs are saved before either output is
           written. */
        for (size_t done = 0; done < frames;) {
            const size_t n = frames - done < SWAP_CHUNK_FRAMES ? frames - done : SWAP_CHUNK_FRAMES;
            memcpy(l, in_l + done, n * sizeof(float));
            memcpy(r, in_r + done, n * sizeof(float));
            memcpy(out_l + done, l, n * sizeof(float));
            memcpy(out_r + done, r, n * sizeof(float));
            done += n;
        }
    }
}

void probe_interleave_stereo(const float *in_l, const float *in_r, float *frames_out, size_t frames)
{
    for (size_t i = 0; i < frames; ++i) {
        frames_out[2 * i] = in_l[i];
        frames_out[2 * i + 1] = in_r[i];
    }
}
