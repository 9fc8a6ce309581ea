// write_floor <folder> <files...>: the serial write floor of a batch export. Reads the given
// files, then writes each of them into <folder> under its own name as a careful program must
// write one file so that it is whole and lasts: a new temporary file beside it, write, fdatasync,
// rename over the name, fsync of the folder; one file after the other. Prints the time of the
// writes alone in milliseconds.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool readFile(const char *path, std::string *data)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data->append(buffer, size_t(n));
    ::close(fd);
    return n == 0;
}

bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_floor <folder> <files...>\n");
        return 2;
    }
    std::vector<std::string> names;
    std::vector<std::string> contents;
    for (int i = 2; i < argc; ++i) {
        std::string data;
        if (!readFile(argv[i], &data)) {
            std::perror(argv[i]);
            return 1;
        }
        const std::string path = argv[i];
        names.push_back(path.substr(path.rfind('/') + 1));
        contents.push_back(std::move(data));
    }
    const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string temporary = "." + names[i] + ".~floor";
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !writeAll(fd, contents[i]) || ::fdatasync(fd) != 0 || ::close(fd) != 0
            || ::renameat(folder, temporary.c_str(), folder, names[i].c_str()) != 0
            || ::fsync(folder) != 0) {
            std::perror(names[i].c_str());
            return 1;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
