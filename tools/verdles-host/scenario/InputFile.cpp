/*
 * Checks a path before it is used and returns the problem as a phrase, with an empty string
 * meaning none was found. InputFileProblem makes the general checks; OpenInputFile puts the path
 * before its phrase and then opens the stream, and PluginFileProblem goes on to compare the start
 * of the ELF header with the tool's own build.
 */
#include "InputFile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace VerdlesHost {

namespace {

/* The ELF machine and class of the tool itself, which is what a plug-in
   must be built for to load into it. */
#if defined(__x86_64__)
const int kMachine = EM_X86_64;
#elif defined(__aarch64__)
const int kMachine = EM_AARCH64;
#elif defined(__i386__)
const int kMachine = EM_386;
#elif defined(__arm__)
const int kMachine = EM_ARM;
#else
// Negative, so PluginFileProblem skips the machine comparison.
const int kMachine = -1;  // not checked
#endif
const unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

std::string machineName(int machine)
{
    switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_AARCH64: return "AArch64 (arm64)";
    case EM_386: return "x86 (i386)";
    case EM_ARM: return "ARM (32-bit)";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "PowerPC 64";
    case EM_S390: return "S/390";
    default: return "machine number " + std::to_string(machine);
    }
}

/* The header of a 64-bit or a 32-bit ELF file alike: its fields up to
   e_machine sit at the same offsets in both. */
struct ElfStart {
    unsigned char ident[EI_NIDENT];
    Elf64_Half type;
    Elf64_Half machine;
};

}  // namespace

std::string InputFileProblem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a part of the path before the last is not a folder, so the file
        // cannot exist either.
        return errno == ENOENT || errno == ENOTDIR ? "no such file"
                                                   : std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a folder, not a file";
    }
    // A pipe or a device is read as it comes (--scenario <(...)).
    if (access(path.c_str(), R_OK) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    return std::string();
}

bool OpenInputFile(const std::string& path, std::ifstream& file, std::string& error)
{
    const std::string problem = InputFileProblem(path);
    if (!problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
    // Needs a stream that is not open yet: open on one already open fails and is reported as
    // unreadable.
    file.open(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

std::string PluginFileProblem(const std::string& path)
{
    std::string problem = InputFileProblem(path);
    if (!problem.empty()) {
        return problem;
    }
    struct stat info {};
    // InputFileProblem lets pipes and devices through. They are turned away before the open below,
    // which on a pipe would wait for a writer.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    ElfStart start{};
    const ssize_t got = read(fd, &start, sizeof start);
    close(fd);
    // The size is cast to signed so that a failed read, -1, counts as too short instead of turning
    // into a huge unsigned number.
    if (got < static_cast<ssize_t>(sizeof start) || std::memcmp(start.ident, ELFMAG, SELFMAG) != 0) {
        return "is not an ELF shared library";
    }
    // Comes before the machine check, so an i386 library on x86-64 is described by its 32 bits and
    // not by its machine.
    if (start.ident[EI_CLASS] != kClass) {
        return std::string("is a ") + (start.ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") +
               "-bit ELF file; this machine loads " + (kClass == ELFCLASS64 ? "64" : "32") + "-bit ones";
    }
    // The header's numbers are in the file's byte order.
    const bool hostOrder =
        (start.ident[EI_DATA] == ELFDATA2LSB) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    // Swaps the two bytes if the file's order differs from the host's. A big-endian S/390 file
    // stores 22 as 00 16 in hex; a little-endian host reads 0x1600, and the swap gives 0x0016
    // again, so the message can name the machine.
    const int machine = hostOrder ? start.machine : ((start.machine & 0xFF) << 8) | (start.machine >> 8);
    if (kMachine >= 0 && machine != kMachine) {
        return "is built for " + machineName(machine) + ", not for this machine (" + machineName(kMachine) +
               ")";
    }
    const int type = hostOrder ? start.type : ((start.type & 0xFF) << 8) | (start.type >> 8);
    if (type != ET_DYN) {
        return type == ET_EXEC ? "is an executable, not a shared library" : "is not an ELF shared library";
    }
    return std::string();
}

}  // namespace VerdlesHost
