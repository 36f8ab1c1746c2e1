// A stand-in for the conversion tool that Linux and Windows can both start. It
// reads what to do from a side file beside itself: its own path with the
// extension ".standin" (ffmpeg -> ffmpeg.standin, ffmpeg.exe -> ffmpeg.standin).
//
// Called with "-script TEXT" first, it runs TEXT instead, and the arguments
// after those two are the ones it sees.
//
// One command a line; "#" starts a comment. Lines before the first "on" line
// always run; then only the first section whose "on" line matches:
//   on probe [PATTERN]    the arguments begin with -hide_banner
//   on convert [PATTERN]  any other call
//   on any [PATTERN]
// PATTERN is a wildcard (* and ?) over the file name of the -i argument.
//
//   stdout TEXT | stderr TEXT     write TEXT and a line break
//   exit CODE                     end at once with CODE (the end of the script exits 0)
//   sleep SECONDS                 fractions allowed
//   wait-for PATH                 until PATH exists
//   touch PATH
//   append-line TEXT >> PATH      TEXT and a line break at the end of PATH
//   append-pid PATH | append-args PATH   one line each
//   copy [BYTES | PERCENT%]       the -i file, or its first BYTES or PERCENT, to the last argument
//   copy-from PATH                PATH to the last argument
//   mp4-duration HH:MM:SS.FF|N/A  from then on, a copy into an MP4 ("-f mp4") wraps what it
//                                 copies into an MP4 whose index claims this playing time
//                                 and holds the bytes as one picture; N/A claims none
//   grow-input BYTES              append the input's first BYTES to itself
//   remove-input
//   move PATH >> NEWPATH          rename PATH (a folder too), as a user moving it does
//   read-line PATH                one line of standard input to PATH, or "none" at its end
//   append-every SECONDS BYTES PATH   hold PATH open for appending, say "holding" on
//                                 standard output, and add BYTES zero bytes after
//                                 every SECONDS, until the program is ended
//   hold PATH                     open PATH for reading as a player does, say "holding"
//                                 on standard output, and keep it open until the program
//                                 is ended
// Paths and texts are UTF-8.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

fs::path pathOf(const std::string &utf8)
{
    return fs::u8path(utf8);
}

fs::path ownPath()
{
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(size);
    return fs::path(buffer);
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

long ownPid()
{
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

bool wildcardMatch(const char *pattern, const char *text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return wildcardMatch(pattern + 1, text) || (*text && wildcardMatch(pattern, text + 1));
    return *text && (*pattern == '?' || *pattern == *text) && wildcardMatch(pattern + 1, text + 1);
}

std::string inputArgument(const Arguments &arguments)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-i")
            return arguments[i + 1];
    }
    return {};
}

std::string fileNameOf(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sectionMatches(const std::string &condition, const Arguments &arguments)
{
    std::istringstream words(condition);
    std::string kind;
    std::string pattern;
    words >> kind;
    std::getline(words >> std::ws, pattern);
    const bool probe = !arguments.empty() && arguments.front() == "-hide_banner";
    if ((kind == "probe" && !probe) || (kind == "convert" && probe))
        return false;
    if (kind != "probe" && kind != "convert" && kind != "any")
        return false;
    return pattern.empty() || wildcardMatch(pattern.c_str(), fileNameOf(inputArgument(arguments)).c_str());
}

std::string readWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path &path, const std::string &content, std::ios::openmode mode)
{
    std::ofstream out(path, std::ios::binary | mode);
    out << content;
}

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string bigEndian(unsigned long long value, int bytes)
{
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

std::string box(const std::string &type, const std::string &body)
{
    return bigEndian(body.size() + 8, 4) + type + body;
}

std::string fullBox(const std::string &type, const std::string &body)
{
    return box(type, std::string(4, '\0') + body);
}

// An MP4 of one video track whose one sample is content, claiming durationMs.
std::string wrappedInMp4(const std::string &content, unsigned long long durationMs)
{
    const std::string ftyp = box("ftyp", std::string("isom") + bigEndian(512, 4) + "isomiso2mp41");
    const std::string mdatHeader = bigEndian(content.size() + 8, 4) + "mdat";
    const unsigned long long dataStart = ftyp.size() + mdatHeader.size();
    const bool any = !content.empty();
    const std::string times = bigEndian(0, 4) + bigEndian(0, 4) + bigEndian(1000, 4) + bigEndian(durationMs, 4);
    const std::string stbl = box(
        "stbl",
        fullBox("stsd", bigEndian(0, 4)) + fullBox("stts", bigEndian(0, 4))
            + fullBox("stsc", any ? bigEndian(1, 4) + bigEndian(1, 4) + bigEndian(1, 4) + bigEndian(1, 4)
                                  : bigEndian(0, 4))
            + fullBox("stsz", bigEndian(0, 4) + bigEndian(any ? 1 : 0, 4) + (any ? bigEndian(content.size(), 4) : ""))
            + fullBox("stco", any ? bigEndian(1, 4) + bigEndian(dataStart, 4) : bigEndian(0, 4)));
    const std::string mdia = box("mdia", fullBox("mdhd", times + bigEndian(0, 4))
                                             + fullBox("hdlr", bigEndian(0, 4) + "vide" + std::string(12, '\0') + '\0')
                                             + box("minf", stbl));
    const std::string moov = box("moov", fullBox("mvhd", times + std::string(80, '\0')) + box("trak", mdia));
    return ftyp + mdatHeader + content + moov;
}

// "HH:MM:SS.FF" in milliseconds; 0 for anything else, such as "N/A".
unsigned long long durationMs(const std::string &text)
{
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%lf", &hours, &minutes, &seconds) != 3)
        return 0;
    return (unsigned long long)((hours * 3600.0 + minutes * 60.0 + seconds) * 1000.0 + 0.5);
}

bool writesMp4(const Arguments &arguments)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-f" && arguments[i + 1] == "mp4")
            return true;
    }
    return false;
}

// Set by mp4-duration: what a copy into an MP4 claims, when it wraps at all.
bool wrapMp4 = false;
unsigned long long wrappedDurationMs = 0;

// Runs one command; false when it ends the program (exitCode is set then).
bool run(const std::string &command, const std::string &operand, const Arguments &arguments, int &exitCode)
{
    const std::string input = inputArgument(arguments);
    const std::string output = arguments.empty() ? std::string() : arguments.back();
    if (command == "stdout" || command == "stderr") {
        FILE *const stream = command == "stdout" ? stdout : stderr;
        std::fputs((operand + '\n').c_str(), stream);
        std::fflush(stream);
    } else if (command == "exit") {
        exitCode = std::atoi(operand.c_str());
        return false;
    } else if (command == "sleep") {
        sleepSeconds(std::atof(operand.c_str()));
    } else if (command == "wait-for") {
        while (!fs::exists(pathOf(operand)))
            sleepSeconds(0.05);
    } else if (command == "touch") {
        writeWhole(pathOf(operand), std::string(), std::ios::app);
    } else if (command == "append-line") {
        const size_t arrow = operand.find(" >> ");
        if (arrow == std::string::npos) {
            std::fprintf(stderr, "stand-in: append-line without >>\n");
            exitCode = 125;
            return false;
        }
        writeWhole(pathOf(operand.substr(arrow + 4)), operand.substr(0, arrow) + '\n', std::ios::app);
    } else if (command == "append-pid") {
        writeWhole(pathOf(operand), std::to_string(ownPid()) + '\n', std::ios::app);
    } else if (command == "append-args") {
        std::string lines;
        for (const std::string &argument : arguments)
            lines += argument + '\n';
        writeWhole(pathOf(operand), lines, std::ios::app);
    } else if (command == "copy" || command == "copy-from") {
        const fs::path source = pathOf(command == "copy" ? input : operand);
        if (!fs::exists(source))
            return true;
        std::string content = readWhole(source);
        if (command == "copy" && !operand.empty()) {
            const size_t wanted = operand.back() == '%'
                ? size_t(double(content.size()) * std::atof(operand.c_str()) / 100.0)
                : size_t(std::atoll(operand.c_str()));
            content.resize(std::min(content.size(), wanted));
        }
        if (wrapMp4 && writesMp4(arguments))
            content = wrappedInMp4(content, wrappedDurationMs);
        writeWhole(pathOf(output), content, std::ios::trunc);
    } else if (command == "mp4-duration") {
        wrapMp4 = true;
        wrappedDurationMs = durationMs(operand);
    } else if (command == "grow-input") {
        const std::string content = readWhole(pathOf(input));
        writeWhole(pathOf(input), content.substr(0, size_t(std::atoll(operand.c_str()))), std::ios::app);
    } else if (command == "read-line") {
        std::string answer;
        const bool got = bool(std::getline(std::cin, answer));
        writeWhole(pathOf(operand), got ? answer + '\n' : std::string("none\n"), std::ios::trunc);
    } else if (command == "append-every") {
        std::istringstream words(operand);
        double seconds = 0;
        size_t bytes = 0;
        std::string path;
        words >> seconds >> bytes;
        std::getline(words >> std::ws, path);
        // One open handle throughout, as a copy or a recorder that is still writing holds it.
        std::ofstream out(pathOf(path), std::ios::binary | std::ios::app);
        if (out)
            std::cout << "holding" << std::endl;
        while (out) {
            sleepSeconds(seconds);
            out << std::string(bytes, '\0') << std::flush;
        }
        exitCode = 1;
        return false;
    } else if (command == "hold") {
        // The C library's default sharing, as most programs open a file: others
        // may read and write it, but not delete or rename it where the system says so.
        std::ifstream in(pathOf(operand), std::ios::binary);
        if (!in) {
            exitCode = 1;
            return false;
        }
        std::cout << "holding" << std::endl;
        for (;;)
            sleepSeconds(60);
    } else if (command == "remove-input") {
        std::error_code ignored;
        fs::remove(pathOf(input), ignored);
    } else if (command == "move") {
        const size_t arrow = operand.find(" >> ");
        std::error_code refused;
        if (arrow != std::string::npos)
            fs::rename(pathOf(operand.substr(0, arrow)), pathOf(operand.substr(arrow + 4)), refused);
        if (arrow == std::string::npos || refused) {
            std::fprintf(stderr, "stand-in: move failed: %s\n", refused.message().c_str());
            exitCode = 125;
            return false;
        }
    } else {
        std::fprintf(stderr, "stand-in: unknown command %s\n", command.c_str());
        exitCode = 125;
        return false;
    }
    return true;
}

int runScript(std::istream &script, const Arguments &arguments)
{
    // Before the first section every line runs; after it, only the chosen section's.
    enum class Section { Common, Chosen, Skipped, Done } section = Section::Common;
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        const size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string operand = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (command == "on") {
            if (section == Section::Chosen)
                section = Section::Done;
            else if (section != Section::Done)
                section = sectionMatches(operand, arguments) ? Section::Chosen : Section::Skipped;
            continue;
        }
        if (section == Section::Skipped || section == Section::Done)
            continue;
        int exitCode = 0;
        if (!run(command, operand, arguments, exitCode))
            return exitCode;
    }
    return 0;
}

int standIn(const Arguments &arguments)
{
    if (arguments.size() >= 2 && arguments.front() == "-script") {
        std::istringstream script(arguments[1]);
        return runScript(script, Arguments(arguments.begin() + 2, arguments.end()));
    }
    fs::path scriptPath = ownPath();
    scriptPath.replace_extension(".standin");
    std::ifstream script(scriptPath, std::ios::binary);
    if (!script) {
        std::fprintf(stderr, "stand-in: no script at %s\n", scriptPath.u8string().c_str());
        return 126;
    }
    return runScript(script, arguments);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t *argv[])
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(fs::path(argv[i]).u8string());
    return standIn(arguments);
}
#else
int main(int argc, char *argv[])
{
    return standIn(Arguments(argv + 1, argv + argc));
}
#endif
