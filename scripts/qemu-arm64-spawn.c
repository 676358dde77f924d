// Preloaded by scripts/qemu-arm64 into what it runs: where the kernel has no binfmt_misc entry
// for qemu, an arm64 program cannot start another arm64 program (the renderer's batches start
// copies of it). A child that is an arm64 program starts through the emulator script instead.
// Never part of what ships.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

static char emulator[PATH_MAX];
// Looked up before any fork: a child of a threaded program must not take the loader's locks.
static int (*real_execve)(const char*, char* const[], char* const[]);
static int (*real_execvpe)(const char*, char* const[], char* const[]);
static int (*real_posix_spawn)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                               const posix_spawnattr_t*, char* const[], char* const[]);
static int (*real_posix_spawnp)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                                const posix_spawnattr_t*, char* const[], char* const[]);

// Out of the environment at once, so that this machine's programs, started from here in any
// way, never see an arm64 library to preload; the emulator script sets both again.
__attribute__((constructor)) static void set_up(void)
{
    real_execve = dlsym(RTLD_NEXT, "execve");
    real_execvpe = dlsym(RTLD_NEXT, "execvpe");
    real_posix_spawn = dlsym(RTLD_NEXT, "posix_spawn");
    real_posix_spawnp = dlsym(RTLD_NEXT, "posix_spawnp");
    const char* script = getenv("KORVANE_QEMU_ARM64");
    if (script != NULL && strlen(script) < sizeof emulator)
        strcpy(emulator, script);
    unsetenv("KORVANE_QEMU_ARM64");
    unsetenv("LD_PRELOAD");
}

static int is_arm64(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    Elf64_Ehdr header;
    const ssize_t got = read(fd, &header, sizeof header);
    close(fd);
    return got == (ssize_t)sizeof header && memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_machine == EM_AARCH64;
}

// `file` as execvp finds it: as it is when it names a path, else the first match on PATH.
static const char* on_path(const char* file, char* found)
{
    if (strchr(file, '/') != NULL)
        return file;
    const char* path = getenv("PATH");
    if (path == NULL)
        path = "/bin:/usr/bin";
    for (const char* dir = path;; ++dir)
    {
        const char* end = strchrnul(dir, ':');
        const size_t n = (size_t)(end - dir);
        if (n + 1 + strlen(file) < PATH_MAX)
        {
            memcpy(found, dir, n);
            found[n] = '/';
            strcpy(found + n + 1, file);
            if (access(found, X_OK) == 0)
                return found;
        }
        if (*end == '\0')
            return file;
        dir = end;
    }
}

// The emulator's command line for an arm64 `path`, in `storage`; NULL when `path` runs natively.
static char* const* through_emulator(const char* path, char* const argv[], const char** storage, size_t size)
{
    if (emulator[0] == '\0' || !is_arm64(path))
        return NULL;
    size_t n = 0;
    while (argv[n] != NULL)
        ++n;
    if (n + 2 >= size)
        return NULL;
    storage[0] = emulator;
    storage[1] = path;
    for (size_t i = 1; i <= n; ++i)
        storage[i + 1] = argv[i];
    return (char* const*)storage;
}

enum
{
    kMaxArgs = 4096
};

int execve(const char* path, char* const argv[], char* const envp[])
{
    const char* storage[kMaxArgs];
    char* const* emulated = through_emulator(path, argv, storage, kMaxArgs);
    return emulated != NULL ? real_execve(emulator, emulated, envp) : real_execve(path, argv, envp);
}

int execv(const char* path, char* const argv[])
{
    return execve(path, argv, environ);
}

int execvpe(const char* file, char* const argv[], char* const envp[])
{
    char found[PATH_MAX];
    const char* storage[kMaxArgs];
    char* const* emulated = through_emulator(on_path(file, found), argv, storage, kMaxArgs);
    return emulated != NULL ? real_execve(emulator, emulated, envp) : real_execvpe(file, argv, envp);
}

int execvp(const char* file, char* const argv[])
{
    return execvpe(file, argv, environ);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    const char* storage[kMaxArgs];
    char* const* emulated = through_emulator(path, argv, storage, kMaxArgs);
    return real_posix_spawn(pid, emulated != NULL ? emulator : path, actions, attributes,
                            emulated != NULL ? emulated : argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    char found[PATH_MAX];
    const char* storage[kMaxArgs];
    char* const* emulated = through_emulator(on_path(file, found), argv, storage, kMaxArgs);
    if (emulated != NULL)
        return real_posix_spawn(pid, emulator, actions, attributes, emulated, envp);
    return real_posix_spawnp(pid, file, actions, attributes, argv, envp);
}
