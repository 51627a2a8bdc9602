/*
 * Builds the common pieces of gnuplot scripts and runs a finished script by piping it into a
 * gnuplot process. A script opens with the text of gnuplotOutput, followed by data blocks that its
 * plot commands refer to by name. findGnuplot supplies the program path for runGnuplot, which
 * feeds the script in, waits for the process to end and then looks for the output file.
 */
#include "gnuplot.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = ';';
constexpr const char* kGnuplotName = "gnuplot.exe";
#else
constexpr char kPathSeparator = ':';
constexpr const char* kGnuplotName = "gnuplot";
#endif

}  // namespace

std::optional<PlotFormat> plotFormatOf(const std::string& outputPath) {
    std::string extension = std::filesystem::path(outputPath).extension().string();
    // The unsigned parameter matters: tolower is undefined for negative values, which bytes above
    // 0x7f would be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return PlotFormat::Png;
    }
    if (extension == ".svg") {
        return PlotFormat::Svg;
    }
    return std::nullopt;
}

// Bytes from 0x80 up count as ordinary, so UTF-8 names pass; taken as signed, they would compare
// as less than 0x20.
bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// O'Neil becomes 'O''Neil'. Control characters are copied as they are, so a caller has to rule out
// line breaks beforehand.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

std::string gnuplotOutput(const std::string& outputPath, PlotFormat format, int width, int height) {
    const std::string size = platform::formatC("size %d,%d", width, height);
    // noenhanced makes gnuplot print _ and ^ in titles as they stand, not as subscripts and
    // superscripts.
    return (format == PlotFormat::Png
                ? "set terminal pngcairo noenhanced " + size + " font ',10'\n"
                : "set terminal svg noenhanced " + size + " font 'sans,10'\n") +
           "set output " + quoted(outputPath) + "\n";
}

std::string dataBlock(const std::string& name,
                      const std::vector<std::pair<double, double>>& points) {
    std::string block = "$" + name + " << EOD\n";
    for (const auto& [t, value] : points) {
        block += platform::formatC("%.9g %.9g\n", t, value);
    }
    return block + "EOD\n";
}

std::optional<std::string> findGnuplot() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::string folders = path;
    // Empty entries are skipped. With ':' as separator, "/a::/b" gives /a from 0 to 2, nothing at
    // 3, /b from 4 to 6, and start = 7 ends the loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(kPathSeparator, start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        if (end > start) {
            std::error_code error;
            const auto candidate =
                std::filesystem::path(folders.substr(start, end - start)) / kGnuplotName;
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate.string();
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

int runGnuplot(const std::string& program, const std::string& script, const std::string& outputPath,
               std::ostream& errors) {
#ifdef _WIN32
    const std::string command = "\"" + program + "\"";
    FILE* pipe = _popen(command.c_str(), "w");
#else
    std::string command = "'";
    // The shell has no escape inside single quotes, so a quote in the path closes the string, adds
    // \' and opens it again: a'b becomes 'a'\''b'.
    for (char c : program) {
        command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    command += "'";
    // gnuplot may end before it has read everything; its status tells, not a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    FILE* pipe = popen(command.c_str(), "w");
#endif
    // Stays -1 when the pipe cannot be opened, which sends that case down the failure path below.
    int status = -1;
    if (pipe != nullptr) {
        std::fwrite(script.data(), 1, script.size(), pipe);
#ifdef _WIN32
        status = _pclose(pipe);
#else
        status = pclose(pipe);
#endif
    }
#ifndef _WIN32
    // Restored after pclose, not before, since pclose can still write buffered script text and
    // raise the signal.
    std::signal(SIGPIPE, previous);
#endif
    std::error_code error;
    if (status != 0 || !std::filesystem::is_regular_file(outputPath, error)) {
        errors << "vireo-cal: gnuplot could not draw " << outputPath << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vireo::tools
