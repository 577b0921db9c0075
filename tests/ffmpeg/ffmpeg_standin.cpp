// Scripted stand-ins for ffmpeg, for the outcomes the real program cannot show on demand. One
// source, built once per behaviour (FFMPEG_STANDIN names it, and the executable is called
// fake_<behaviour>_ffmpeg), plain C++ without Qt and linked statically on Windows, so a stand-in
// copied into a program root as "ffmpeg" runs there with an empty PATH on Linux and on Windows.
// Each one is driven by environment variables, as ffmpeg's caller would never set them:
//
// exit       an ffmpeg run that ends without a word: prints nothing and exits with
//            FAKE_EXIT_CODE (default 0); writes no output file, or with FAKE_EMPTY_OUTPUT=1 an
//            empty one (the last argument). The real ffmpeg always explains a failure and always
//            writes media on success.
// hanging    an ffmpeg that hangs in the middle of an encode (a dead network share, a driver that
//            stopped answering): prints its start and one progress report, then waits without
//            another word; with FAKE_SILENT=1 it hangs before printing anything. With
//            FAKE_HANG_LINE it prints that line as an error first: ffmpeg 5.1 with SVT-AV1 says
//            it cannot write the output's header and then hangs in the encoder's close.
// flooding   a program gone wrong: prints FAKE_LINES (default 20000) numbered lines, then
//            FAKE_LONG (default 1000000) bytes without a line end, and fails.
// slow       a slow but working encode: FAKE_STEPS (default 12) progress reports, FAKE_STEP
//            seconds apart (default 0.25). The frame count moves with every report, the output
//            time only with every third one (an encoder filling its lookahead writes nothing for
//            a while), and the output file (the last argument) is written at the end.
// hw         an ffmpeg build whose hardware encoders pass the three-frame encoder test but whose
//            hardware features fail in a real encode (a machine without a GPU cannot show the
//            fallback chain); every command without hardware options goes to the real program.
//              FAKE_HW_PASS         encoders that pass the encoder test, e.g. "h264_nvenc h264_qsv"
//              FAKE_HW_PROBE_SLEEP  seconds an encoder test takes (default 0)
//              FAKE_HW_LISTED       encoders its "-encoders" listing names besides libx264
//                                   (default: those of FAKE_HW_PASS); a build without hardware
//                                   AV1 encoders lists none of them
//              FAKE_HW_LOG          file that receives one line per call: the arguments joined
//              REAL_FFMPEG          the real program (default: ffmpeg on PATH)
// refusing   ffmpeg builds that refuse a subtitle stream of the source in the output container
//            (newer builds pick picture subtitles for MP4; the installed one leaves them out).
//            Every encode that keeps subtitles ("-sn" absent) fails the way ffmpeg does; the rest,
//            the hardware encoder tests included, goes on.
//              FAKE_REFUSAL         the refusal printed, in place of the picture-subtitle one
//              FAKE_REFUSE_AFTER    print a progress block with this output time (µs) first
//              FAKE_REFUSING_LOG    file that receives one line per call: the arguments joined
//              NEXT_FFMPEG          the program that runs every accepted command (default: ffmpeg)
// args       not ffmpeg at all: prints each argument it got followed by "|", for the tests of
//            how a child's arguments reach it (Windows has no printf program to ask).
// vmaf       an ffmpeg built with libvmaf (Debian's is not): its filter listing names libvmaf;
//            every other command goes to the real program unchanged.
//              FAKE_VMAF_LOG        file that receives one line per call: the arguments joined
//              REAL_FFMPEG          the real program (default: ffmpeg on PATH)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using Args = std::vector<std::string>;  // UTF-8

#ifdef _WIN32
std::string utf8(const std::wstring& w) {
    if (w.empty()) {
        return {};
    }
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring wide(const std::string& s) {
    if (s.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

Args arguments(int, char**) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    Args out;
    for (int i = 1; i < count; ++i) {
        out.push_back(utf8(argv[i]));
    }
    LocalFree(argv);
    return out;
}

std::string env(const char* name) {
    const wchar_t* v = _wgetenv(wide(name).c_str());
    return v ? utf8(v) : std::string();
}

FILE* open_file(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// One argument quoted the way CommandLineToArgvW and the C runtime split it again.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++slashes;
        }
        if (i == arg.size()) {
            out.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            out.append(slashes * 2 + 1, L'\\');
        } else {
            out.append(slashes, L'\\');
        }
        out.push_back(arg[i]);
    }
    out.push_back(L'"');
    return out;
}

// Windows has no exec: the program runs as a child with this process's standard handles, in a
// job that ends it when this process is ended, so killing the stand-in leaves nothing behind.
[[noreturn]] void run_instead(const std::string& program, const Args& args) {
    std::wstring line = quoted(wide(program));
    for (const std::string& a : args) {
        line += L' ';
        line += quoted(wide(a));
    }
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) {
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::fflush(stdout);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi)) {
        std::fprintf(stderr, "ffmpeg stand-in: cannot start %s (error %lu)\n", program.c_str(),
                     GetLastError());
        std::exit(127);
    }
    if (job) {
        AssignProcessToJobObject(job, pi.hProcess);
    }
    ResumeThread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    std::exit(int(code));
}
#else
Args arguments(int argc, char** argv) {
    return Args(argv + 1, argv + argc);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

FILE* open_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

// The stand-in becomes the program, so killing it kills the program.
[[noreturn]] void run_instead(const std::string& program, const Args& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(stdout);
    execvp(program.c_str(), argv.data());
    std::fprintf(stderr, "ffmpeg stand-in: cannot start %s\n", program.c_str());
    std::exit(127);
}
#endif

std::string env_or(const char* name, const std::string& fallback) {
    const std::string v = env(name);
    return v.empty() ? fallback : v;
}

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void pause_for(double seconds) {
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Appends the call to the log named by the variable: the arguments joined by blanks.
void log_call(const char* variable, const Args& args) {
    const std::string path = env(variable);
    if (path.empty()) {
        return;
    }
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        line += (i ? " " : "") + args[i];
    }
    line += '\n';
    if (FILE* f = open_file(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

void write_file(const std::string& path, const std::string& bytes) {
    if (FILE* f = open_file(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

int fake_exit(const Args& args) {
    if (!env("FAKE_EMPTY_OUTPUT").empty() && !args.empty()) {
        write_file(args.back(), {});
    }
    return std::atoi(env_or("FAKE_EXIT_CODE", "0").c_str());
}

int fake_hanging(const Args&) {
    if (env("FAKE_SILENT").empty()) {
        say("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\n"
            "  Duration: 00:00:02.00, start: 0.000000, bitrate: 300 kb/s\n");
        const std::string line = env("FAKE_HANG_LINE");
        if (!line.empty()) {
            say(line + "\nSvt[error]: deinit called without sending EOS!\n");
        } else {
            say("frame=5\nout_time_us=200000\ntotal_size=4096\nspeed=1.0x\nprogress=continue\n");
        }
    }
    // Bounded like a forgotten child should be: an hour, far beyond any test.
    pause_for(3600);
    return 0;
}

int fake_flooding(const Args&) {
    const long lines = std::atol(env_or("FAKE_LINES", "20000").c_str());
    const long long_bytes = std::atol(env_or("FAKE_LONG", "1000000").c_str());
    std::string text;
    for (long i = 1; i <= lines; ++i) {
        text += "flood line " + std::to_string(i) + "\n";
    }
    text.append(size_t(long_bytes), 'x');
    say(text);
    return 1;
}

int fake_slow(const Args& args) {
    const int steps = std::atoi(env_or("FAKE_STEPS", "12").c_str());
    const double step = std::atof(env_or("FAKE_STEP", "0.25").c_str());
    for (int i = 1; i <= steps; ++i) {
        say("frame=" + std::to_string(i) + "\nout_time_us=" + std::to_string(i / 3 * 100000) +
            "\nspeed=0.01x\nprogress=continue\n");
        pause_for(step);
    }
    if (!args.empty()) {
        write_file(args.back(), "slow but complete");
    }
    say("progress=end\n");
    return 0;
}

int fake_hw(const Args& args) {
    log_call("FAKE_HW_LOG", args);
    for (const std::string& a : args) {
        if (a == "-encoders") {
            std::string listing =
                "Encoders:\n V..... = Video\n A..... = Audio\n ------\n"
                " V....D libx264              libx264 H.264 / AVC (codec h264)\n";
            const std::string listed =
                env("FAKE_HW_LISTED").empty() ? env("FAKE_HW_PASS") : env("FAKE_HW_LISTED");
            size_t at = 0;
            while (at < listed.size()) {
                const size_t end = std::min(listed.find(' ', at), listed.size());
                if (end > at) {
                    const std::string name = listed.substr(at, end - at);
                    listing += " V....D " + name + "            " + name + " (stand-in)\n";
                }
                at = end + 1;
            }
            say(listing);
            return 0;
        }
    }
    bool probe = false;
    std::string encoder;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "color=c=black:s=256x256:d=0.3") {
            probe = true;
        } else if (args[i] == "-c:v" && i + 1 < args.size()) {
            encoder = args[i + 1];
        }
    }
    if (probe) {
        pause_for(std::atof(env_or("FAKE_HW_PROBE_SLEEP", "0").c_str()));
        const std::string pass = " " + env("FAKE_HW_PASS") + " ";
        return !encoder.empty() && pass.find(" " + encoder + " ") != std::string::npos ? 0 : 1;
    }
    for (const std::string& a : args) {
        if (a == "-hwaccel" || a == "-hwaccel_output_format" || ends_with(a, "_nvenc") ||
            ends_with(a, "_qsv") || ends_with(a, "_amf") || ends_with(a, "_cuvid") ||
            a.find("scale_cuda") != std::string::npos) {
            say("fake_hw_ffmpeg: hardware feature refused: " + a + "\n");
            return 1;
        }
    }
    run_instead(env_or("REAL_FFMPEG", "ffmpeg"), args);
}

int fake_refusing(const Args& args) {
    log_call("FAKE_REFUSING_LOG", args);
    bool encode = false;
    for (const std::string& a : args) {
        if (a == "-sn") {
            run_instead(env_or("NEXT_FFMPEG", "ffmpeg"), args);
        }
        encode = encode || a == "-progress";
    }
    if (!encode) {
        run_instead(env_or("NEXT_FFMPEG", "ffmpeg"), args);
    }
    if (const std::string after = env("FAKE_REFUSE_AFTER"); !after.empty()) {
        say("out_time_us=" + after + "\nprogress=continue\n");
    }
    say(env_or("FAKE_REFUSAL",
               "[mp4 @ 0x5611] Could not find tag for codec hdmv_pgs_subtitle in "
               "stream #2, codec not currently supported in container") +
        "\nCould not write header for output file #0 (incorrect codec parameters ?): Invalid "
        "argument\n");
    return 1;
}

int fake_args(const Args& args) {
    std::string text;
    for (const std::string& a : args) {
        text += a + "|";
    }
    say(text);
    return 0;
}

int fake_vmaf(const Args& args) {
    log_call("FAKE_VMAF_LOG", args);
    if ((args.size() > 0 && args[0] == "-filters") || (args.size() > 1 && args[1] == "-filters")) {
        say("Filters:\n"
            "  T.. = Timeline support\n"
            "  .S. = Slice threading\n"
            "  ..C = Command support\n"
            "  A = Audio input/output\n"
            "  V = Video input/output\n"
            "  N = Dynamic number and/or type of input/output\n"
            "  | = Source or sink filter\n"
            " ... libvmaf           VV->V      Calculate the VMAF between two video streams.\n"
            " TS. ssim              VV->V      Calculate the SSIM between two video streams.\n"
            " ... vmafmotion        V->V       Calculate the VMAF Motion score.\n");
        return 0;
    }
    run_instead(env_or("REAL_FFMPEG", "ffmpeg"), args);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Byte for byte what the behaviour says, as ffmpeg's own progress lines are.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const Args args = arguments(argc, argv);
    const std::string kind = FFMPEG_STANDIN;
    if (kind == "exit") {
        return fake_exit(args);
    }
    if (kind == "hanging") {
        return fake_hanging(args);
    }
    if (kind == "flooding") {
        return fake_flooding(args);
    }
    if (kind == "slow") {
        return fake_slow(args);
    }
    if (kind == "hw") {
        return fake_hw(args);
    }
    if (kind == "refusing") {
        return fake_refusing(args);
    }
    if (kind == "args") {
        return fake_args(args);
    }
    if (kind == "vmaf") {
        return fake_vmaf(args);
    }
    std::fprintf(stderr, "ffmpeg stand-in: unknown behaviour %s\n", FFMPEG_STANDIN);
    return 2;
}
