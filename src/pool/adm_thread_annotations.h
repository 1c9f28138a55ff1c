// What a lock guards, in terms clang's -Wthread-safety checks: a member read
// or written without its lock, or a lock left held, fails the build. Other
// compilers see nothing.
#ifndef VEMO_ADM_THREAD_ANNOTATIONS_H
#define VEMO_ADM_THREAD_ANNOTATIONS_H

#if defined(__clang__)
// Clang reads these attributes at compile time and emits no code for them, so the annotated
// functions must still do the locking themselves.
#define VEMO_ADM_THREAD_ANNOTATION(x) __attribute__((x))
#else
// The argument is dropped too, so a misspelt lock name goes unnoticed here and fails in a clang
// build alone.
#define VEMO_ADM_THREAD_ANNOTATION(x)
#endif

#define VEMO_ADM_CAPABILITY(name) VEMO_ADM_THREAD_ANNOTATION(capability(name))
#define VEMO_ADM_SCOPED_CAPABILITY VEMO_ADM_THREAD_ANNOTATION(scoped_lockable)
#define VEMO_ADM_GUARDED_BY(x) VEMO_ADM_THREAD_ANNOTATION(guarded_by(x))
#define VEMO_ADM_REQUIRES(...) VEMO_ADM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VEMO_ADM_REQUIRES_SHARED(...) VEMO_ADM_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define VEMO_ADM_ACQUIRE(...) VEMO_ADM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VEMO_ADM_ACQUIRE_SHARED(...) VEMO_ADM_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define VEMO_ADM_RELEASE(...) VEMO_ADM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VEMO_ADM_RELEASE_SHARED(...) VEMO_ADM_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// The first argument is the return value that means success, the locks follow it: (true, mutex_)
// for a function returning bool.
#define VEMO_ADM_TRY_ACQUIRE(...) VEMO_ADM_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define VEMO_ADM_TRY_ACQUIRE_SHARED(...) VEMO_ADM_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
#define VEMO_ADM_EXCLUDES(...) VEMO_ADM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VEMO_ADM_RETURN_CAPABILITY(x) VEMO_ADM_THREAD_ANNOTATION(lock_returned(x))
// Switches off the check of the function's own body; callers are still held to its other
// annotations.
#define VEMO_ADM_NO_THREAD_SAFETY_ANALYSIS VEMO_ADM_THREAD_ANNOTATION(no_thread_safety_analysis)
// Takes no lock: it tells the analysis that x is held shared from the call on.
#define VEMO_ADM_ASSERT_SHARED_CAPABILITY(x) VEMO_ADM_THREAD_ANNOTATION(assert_shared_capability(x))

#endif // VEMO_ADM_THREAD_ANNOTATIONS_H
