// Setting and clearing environment variables from tests, on both platforms.
#pragma once

#include <cstdlib>

inline void test_setenv(const char* name, const char* value) {
#ifdef _WIN32
    // _putenv_s with an empty value removes the variable, so an empty value
    // cannot be set this way; SetEnvironmentVariable is not visible to getenv.
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void test_unsetenv(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}
