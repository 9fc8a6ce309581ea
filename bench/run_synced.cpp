// run_synced <file> <program> [args...]: runs the program, waits for it, then makes its output
// <file> last as q8k makes its own: fdatasync of the file, fsync of its folder. For comparing a
// program that does not sync what it writes with one that does.

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_synced <file> <program> [args...]\n");
        return 2;
    }
    pid_t child;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    const std::string path = argv[1];
    const size_t slash = path.rfind('/');
    const std::string folderName = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int folder = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0 || folder < 0 || ::fdatasync(file) != 0 || ::fsync(folder) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    ::close(file);
    ::close(folder);
    return 0;
}
