// A program outside the project that uses the installed library.
#include <VerdlesPanel/VerdlesPanel.h>

#include <cstdio>

int main()
{
    if (!PelixUtils::SetLogger(nullptr, nullptr) || pelixUtilsLogMessageFnPtr != nullptr) {
        std::fprintf(stderr, "consumer: SetLogger failed\n");
        return 1;
    }
    std::printf("consumer: ok\n");
    return 0;
}
