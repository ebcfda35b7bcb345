// A child for the registry's tests: "child_exit N" exits with code N at once,
// "child_exit wait" waits until it is killed (at most a minute).
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) {
        Sleep(60000);
        return 0;
    }
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
