/*
 * Raises the calling thread to SDL's time-critical priority and returns the nice value it had
 * before, so that LowerThreadAfterSound can restore it.
 */
#include "platform/SoundOutput.h"

#include <SDL2/SDL.h>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

int RaiseThreadForSound()
{
    const pid_t thread = pid_t(syscall(SYS_gettid));
    // getpriority may rightly return -1, so only errno tells a failed read apart from a real
    // value.
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, id_t(thread));
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    return errno == 0 ? before : kNoPriority;
}

void LowerThreadAfterSound(int before)
{
    if (before != kNoPriority)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), before);
}
