// Atoms, in a process of their own: numbering starts with the first name
// ever interned.
// GoogleTest first: it has names (None) that the Xlib header defines as macros.
#include <gtest/gtest.h>

#include "x11_win32.h"

#include <cstring>

namespace {

TEST(Atoms, NumberedFromOneHundredInOrderOfFirstUseAndNamedBack) {
    EXPECT_EQ(XInternAtom(nullptr, "X", True), None); // only if it exists: it does not
    EXPECT_EQ(XGetAtomName(nullptr, 100), nullptr);
    const Atom x = XInternAtom(nullptr, "X", False);
    EXPECT_EQ(x, 100u);
    EXPECT_EQ(XInternAtom(nullptr, "X", True), x);
    EXPECT_EQ(XInternAtom(nullptr, "X", False), x);

    // The display changes nothing: atoms outlive it.
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(XInternAtom(d, "WM_DELETE_WINDOW", False), 101u);
    XCloseDisplay(d);
    EXPECT_EQ(XInternAtom(nullptr, "WM_DELETE_WINDOW", True), 101u);
    EXPECT_EQ(XInternAtom(nullptr, "x", False), 102u);     // names are case-sensitive
    EXPECT_EQ(XInternAtom(nullptr, nullptr, False), 103u); // null is the empty name
    EXPECT_EQ(XInternAtom(nullptr, "", True), 103u);

    char* name = XGetAtomName(nullptr, 101);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "WM_DELETE_WINDOW");
    EXPECT_EQ(XFree(name), 1);
    name = XGetAtomName(nullptr, 103);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    XFree(name);
    for (Atom unassigned : {Atom{0}, Atom{1}, Atom{99}, Atom{104}})
        EXPECT_EQ(XGetAtomName(nullptr, unassigned), nullptr);
}

} // namespace
