// The user's decimal separator as the system gives it. The native build
// reads the LC_NUMERIC that the environment names, without setting the
// process's locale; the German one must have been generated (scripts/setup
// does it).
#include <gtest/gtest.h>

#include "toolkit/xsystem.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>

namespace {

// Sets the environment's locale variables for the scope.
class LocaleEnvironment {
  public:
    LocaleEnvironment(const char* numeric) {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
            unsetenv(name);
        }
        if (numeric) setenv("LC_NUMERIC", numeric, 1);
    }
    ~LocaleEnvironment() {
        for (const auto& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

  private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

bool german_exists() {
    locale_t l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
    if (l) freelocale(l);
    return l != locale_t(0);
}

TEST(UserDecimalSeparator, IsTheEnvironmentsLcNumericAndLeavesTheProcessInC) {
    {
        LocaleEnvironment none(nullptr);
        EXPECT_EQ(pv_user_decimal_separator(), ".");
    }
    {
        LocaleEnvironment c("C");
        EXPECT_EQ(pv_user_decimal_separator(), ".");
    }
    {
        LocaleEnvironment missing("xx_YY.UTF-8");
        EXPECT_EQ(pv_user_decimal_separator(), "") << "a locale that does not exist";
    }
    if (!german_exists())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine (scripts/setup makes it)";
    LocaleEnvironment german("de_DE.UTF-8");
    EXPECT_EQ(pv_user_decimal_separator(), ",");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5) << "the C library still reads the full stop";
}

} // namespace

#else

TEST(UserDecimalSeparator, IsWhatWindowsSays) {
    const std::string s = pv_user_decimal_separator();
    EXPECT_FALSE(s.empty());
    EXPECT_LE(s.size(), 7u);
}

#endif
