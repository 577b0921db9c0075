// A stand-in for NVIDIA's nvidia-smi on a machine without an NVIDIA card: plain C++ without Qt,
// linked statically on Windows, so a copy named nvidia-smi (nvidia-smi.exe) in a folder of its own
// runs there with that folder as the whole PATH, on Linux and under Wine alike.
// It answers the one query the resource sampler asks (the GPU load of each card, one line per card,
// numbers only) with two cards at 37 % and 5 %; any other command line fails the way the real tool
// fails on an unknown option, so a sampler that asks differently reads no GPU load.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--query-gpu=utilization.gpu") == 0 &&
        std::strcmp(argv[2], "--format=csv,noheader,nounits") == 0) {
        // Text mode: the real tool's lines end in CRLF on Windows.
        std::fputs("37\n5\n", stdout);
        return 0;
    }
    std::fputs("Invalid combination of input arguments. Please run 'nvidia-smi -h' for help.\n",
               stderr);
    return 2;
}
