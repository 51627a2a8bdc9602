#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vireo::tools {

// Starts velmont-sim with `arguments` after its name and its standard input, output and
// error on the given descriptors (-1: /dev/null); the child's process id. The parent's
// ends of the pipes `closeInChild` names are closed in the child.
inline pid_t startSim(std::vector<std::string> arguments, int in, int out, int err,
                      std::vector<int> closeInChild) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    const int nothing = open("/dev/null", O_RDWR);
    dup2(in < 0 ? nothing : in, STDIN_FILENO);
    dup2(out < 0 ? nothing : out, STDOUT_FILENO);
    dup2(err < 0 ? nothing : err, STDERR_FILENO);
    for (int fd : closeInChild) {
        close(fd);
    }
    std::vector<char*> argv;
    arguments.insert(arguments.begin(), VELMONT_SIM_PATH);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The next line from the stream, without its end; empty at the end of the stream.
inline std::string readLine(FILE* from) {
    std::string line;
    for (int c; (c = fgetc(from)) != EOF && c != '\n';) {
        line += static_cast<char>(c);
    }
    return line;
}

}  // namespace vireo::tools
