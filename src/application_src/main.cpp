#if defined(__linux__)
#include <malloc.h>
#endif

#include "application_src/host_main.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc gives threads that allocate at the same time arenas of their own, up to eight per core,
    // and keeps what is freed in an arena for later use there. Loading decodes textures, sounds and
    // models on many threads at once, which left some 90 MiB freed but resident in arenas nothing used
    // again (peak RSS 428 MiB on Firnhorn; 342 MiB with two arenas, 337 MiB with one). Two keep the
    // main thread and the worker from waiting on each other's allocations.
    mallopt(M_ARENA_MAX, 2);
#endif
    return app::host_main(argc, argv);
}
