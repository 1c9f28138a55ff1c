/*
 * VemoADM: audio delay measurement, the host's C interface.
 *
 * The host hands over the PCM buffers that pass named stages of its streams.
 * Per (io handle, stage) one detector finds each test burst's peak and, once
 * more than 100 ms of audio has followed it, logs the peak's time of day.
 * Nothing is returned to the host; the log lines are the result.
 */
#ifndef VEMO_ADM_H
#define VEMO_ADM_H

#include <stdint.h>

#include "vemoadm/vemo_adm_version.h"

#if defined(__GNUC__)
#define VEMO_ADM_EXPORT __attribute__((visibility("default")))
#define VEMO_ADM_HIDDEN __attribute__((visibility("hidden")))
#else
#define VEMO_ADM_EXPORT
#define VEMO_ADM_HIDDEN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The sample formats of ADMAudioConfig.format, one row each: the
 * enumerator, its code, a short name for people and the bytes one sample
 * takes in the host's buffer. Data are little-endian and interleaved; any
 * other code is refused with an error line. Expand it with a macro of your
 * own taking (id, code, name, bytes) to list, name or size the formats:
 *   #define CODE_OF(id, code, name, bytes) id,
 *   static const int32_t codes[] = { ADM_SAMPLE_FORMATS(CODE_OF) }; */
#define ADM_SAMPLE_FORMATS(X)                                                                                  \
    X(ADM_FORMAT_S16, 1, "s16", 2)                            /* signed 16-bit, the form the detector scans */ \
    X(ADM_FORMAT_U8, 2, "u8", 1)                              /* unsigned 8-bit, 128 is zero */                \
    X(ADM_FORMAT_S32, 3, "s32", 4)                            /* signed 32-bit */                              \
    X(ADM_FORMAT_Q8_24, 4, "q8.24", 4)                        /* signed 8.24 fixed point, 1.0 is 1 << 24 */    \
    X(ADM_FORMAT_F32, 5, "f32", 4)                            /* 32-bit float, full scale [-1, 1] */           \
    X(ADM_FORMAT_S24_PACKED, 6, "s24", 3)                     /* signed 24-bit in 3 bytes */                   \
    X(ADM_FORMAT_IEC61937, 0x0D000000, "iec61937", 2)         /* IEC 61937 16-bit words */                     \
    X(ADM_FORMAT_ALT_S16, 0x3D000001, "0x3D000001", 2)        /* as ADM_FORMAT_S16 */                          \
    X(ADM_FORMAT_ALT_S24_PACKED, 0x3D000002, "0x3D000002", 3) /* as ADM_FORMAT_S24_PACKED */                   \
    X(ADM_FORMAT_ALT_S32, 0x3D000003, "0x3D000003", 4)        /* as ADM_FORMAT_S32 */                          \
    X(ADM_FORMAT_ALT_F32, 0x3D000004, "0x3D000004", 4)        /* as ADM_FORMAT_F32 */

#define ADM_FORMAT_ENUMERATOR_(id, code, name, bytes) id = (code),
typedef enum ADMSampleFormat {
    ADM_SAMPLE_FORMATS(ADM_FORMAT_ENUMERATOR_)
    ADM_FORMAT_INVALID = -1 /* all bits set: the host's "no valid format" */
} ADMSampleFormat;
#undef ADM_FORMAT_ENUMERATOR_

/* Usable in C++ constant expressions too. */
#if defined(__cplusplus) && __cplusplus >= 201402L
#define ADM_INLINE static constexpr
#else
#define ADM_INLINE static inline
#endif

/* Bytes one sample of `format` takes in the host's buffer; 0 for a code
 * the library refuses. */
#define ADM_FORMAT_WIDTH_OR_(id, code, name, bytes) format == (id) ? bytes##u :
ADM_INLINE uint32_t ADMBytesPerSample(int32_t format)
{
    return ADM_SAMPLE_FORMATS(ADM_FORMAT_WIDTH_OR_) 0u;
}
#undef ADM_FORMAT_WIDTH_OR_

/* The largest buffer ADMDetect analyses, in bytes; a longer one is refused
 * with an error line. ADMDetectAnyLength takes buffers of any length. */
#define ADM_MAX_BUFFER_BYTES 15360

/* A burst is reported once more than this much audio has followed its peak. */
#define ADM_REPORT_DELAY_MS 100

/* The detection line's Time= is the wall clock as a time of day at this
 * fixed offset from UTC, whatever the host's time zone. */
#define ADM_REPORT_UTC_OFFSET_HOURS 8

/* Stream configuration as the host describes it. A format of -1 (all bits
 * set, ADM_FORMAT_INVALID) marks an invalid format. */
typedef struct ADMAudioConfig {
    uint64_t channels;   /* samples per frame */
    uint64_t sampleRate; /* frames per second */
    int32_t format;      /* sample format code, ADMSampleFormat */
} ADMAudioConfig;

/* Switches measurement on when "audio.latencymeas.debug" is exactly "1",
 * and then logs "enable AudioDelayMeasurement", again at every such call.
 * Never switches it off. Takes locks on its way: the parameter store's, the
 * pool's writers' mutex (the switch is set under it; the first call makes
 * the pool, in static storage) and the logging service's: not meant for the
 * audio thread. */
VEMO_ADM_EXPORT void EnableADM(void);

/* Hands over one buffer of one stage of one stream.
 *
 * Real-time contract, for the audio thread:
 * - Measurement off: one atomic load and a return, after the pointer check
 *   below.
 * - Steady stream (same channels, rate, format and byte count as the pair's
 *   previous buffer): the call counts itself in and out on a counter of its
 *   thread's own (one atomic read-modify-write each way, on a cache line no
 *   other thread writes), looks the pair up by a tag built on the stack in
 *   an index that writers replace rather than change, converts the buffer
 *   into the detector's working buffer, reads CLOCK_REALTIME once (no system
 *   call where the C library reads it in user space, as on Linux) and makes
 *   one pass over the samples. No heap allocation, no I/O, no lock, and no
 *   wait for any other thread, whatever other threads add or remove.
 * - The first buffer of a new (ioHandle, stage) pair allocates its detector
 *   and a new index, and takes the pool's writers' mutex, which is
 *   priority-inheriting and held by other writers only for a few pointer
 *   moves; it waits for no call inside the pool. That buffer is not
 *   analysed. Once measurement has been switched off, the pair is not
 *   opened.
 * - A buffer whose peak is captured stores the peak's time text (at most 17
 *   characters, which may allocate). A burst that is over writes one log
 *   line through the logging service.
 * - A new byte count alone keeps the detection state; the working buffer is
 *   reallocated only for a buffer of more samples than any the pair had
 *   before.
 * - A change of channels, rate or format sets the detector up afresh: it
 *   reads the system parameter "audio.latencymeas.zerothreshold" on the
 *   calling thread (a lookup in the parameter store, which may lock and
 *   allocate), may reallocate the working buffer, and discards a peak that
 *   has not been reported yet.
 * - A rejected call logs an error on every call, and the host may rely on
 *   that message: a null stage, cfg or data logs even while measurement is
 *   off, and a buffer the detector refuses (more than ADM_MAX_BUFFER_BYTES
 *   bytes or none, zero channels or rate, format -1 or a code it does not
 *   know) logs each time it is handed over.
 * - A failure inside (a failed allocation) ends the call, and nothing is
 *   thrown to the host; a buffer the platform's conversion refuses is not
 *   analysed. Each is logged at its 1st, 2nd, 4th, 8th ... occurrence in the
 *   process, never at every call.
 *
 * The detection line's Time= is the wall clock (CLOCK_REALTIME) as a time of
 * day at a fixed UTC+8 (ADM_REPORT_UTC_OFFSET_HOURS), whatever the host's
 * time zone or daylight saving:
 * device logs are read that way, and lines of different stages are compared
 * with one another, not with local time.
 *
 * Calls for one pair must come from one thread at a time; different pairs
 * may be fed concurrently. C++ callers that take a std::shared_ptr from
 * GetADMPoolInstance() (adm_pool.h) must release it before the library is
 * unloaded: the pointer's control block lives in the library's code. */
VEMO_ADM_EXPORT void ADMDetect(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                               const void *data, uint64_t size);

/* Hands over a buffer of any whole number of frames of one stage of one
 * stream: the arguments of ADMDetect, with no upper bound on `size`.
 *
 * The buffer is dated by one reading of CLOCK_REALTIME and analysed in
 * steps of at most ADM_MAX_BUFFER_BYTES (whole frames) through the pair's
 * detector, as ADMDetect would analyse those steps handed over one after
 * another at that instant; a peak's offset on the detection line counts
 * from the start of this buffer, so the line's time plus offset is right
 * wherever in the buffer the peak lies. For hosts whose periods or buffers
 * are longer than ADMDetect takes.
 *
 * Real-time contract: as ADMDetect's, at the same cost per byte; the
 * detector's working buffer stays at ADMDetect's bound whatever `size` is.
 * Refused with ADMDetect's error lines, on every call: a null stage, cfg or
 * data (logged also while measurement is off); what ADMDetect refuses
 * except the length; a size that is not a whole number of frames, or holds
 * no frame; a frame longer than ADM_MAX_BUFFER_BYTES; more than INT32_MAX
 * frames. A pair's first buffer opens its detector and is not analysed, as
 * with ADMDetect. */
VEMO_ADM_EXPORT void ADMDetectAnyLength(int32_t ioHandle, const char *stage, const ADMAudioConfig *cfg,
                                        const void *data, uint64_t size);

/* 1 while measurement is on, 0 while it is off. One atomic load: for any
 * thread, the audio thread included. */
VEMO_ADM_EXPORT int ADMIsEnabled(void);

/* Which io handles the running probes of this process feed, kept once per
 * process for every host plugin loaded in it (GStreamer, ALSA, LADSPA, LV2,
 * the PipeWire tap), so that probes of different kinds agree.
 *
 * A probe holds its io handle while it runs. ADMHoldHandle counts one hold
 * of `ioHandle` and then calls EnableADM; it returns 1 when measurement is
 * on after the call, 0 when it is off (a host should then say once that
 * measurement is off, naming the parameter "audio.latencymeas.debug"), and
 * -1 when the hold could not be counted (out of memory, or the library is
 * being unloaded). ADMReleaseHandle drops one hold; the last hold of a
 * handle removes its detectors as DisableADMByHandle does, with its log
 * lines. Releasing a handle that is not held does nothing.
 *
 * While any handle is held, a removal of detectors (by ADMReleaseHandle or
 * DisableADMByHandle) never switches measurement off: a probe that has
 * started but not fed yet keeps its measurement when another handle's last
 * detector goes. Without holds, DisableADMByHandle behaves as it always has.
 *
 * Not for the audio thread: both take a mutex and may allocate, and the
 * release waits (bounded) for the calls inside the pool. */
VEMO_ADM_EXPORT int ADMHoldHandle(int32_t ioHandle);
VEMO_ADM_EXPORT void ADMReleaseHandle(int32_t ioHandle);

/* Removes every detector of one io handle; switches measurement off when no
 * detector is left, in the same step under the pool's writers' mutex, so
 * that a pair another thread opens meanwhile either keeps measurement on or
 * is not opened. Waits for the calls that were inside the pool to leave
 * before it frees the removed detectors, and logs: not for the audio
 * thread. Does nothing while measurement is off.
 *
 * The wait lasts 2 seconds at most. A call still inside then (its thread
 * stopped, or deadlocked in a signal handler) keeps the removed detectors
 * allocated: a line "DisableADMByHandle: calls inside for more than 2000
 * ms; io_handle=H;count=N left unfreed" says so, later calls do not wait
 * for that call again while it stays, and once it has left a later call
 * frees them.
 *
 * A child process forked while other threads are inside any of these calls
 * can use the library. A thread cancelled (pthread_cancel) inside one of
 * them leaves it as if it had returned.
 *
 * None of these functions is async-signal-safe: a signal handler must not
 * call them. A detection line, an error line or a set-up takes the logging
 * service's or the parameter store's locks, which the interrupted thread
 * may hold. */
VEMO_ADM_EXPORT void DisableADMByHandle(int32_t ioHandle);

#ifdef __cplusplus
}
#endif

#endif /* VEMO_ADM_H */
