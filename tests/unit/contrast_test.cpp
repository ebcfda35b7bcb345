// The contrast floors: text moved until it reads on its faces, highlights
// until they show on theirs and carry their text; colours that meet the
// floors untouched.
#include <gtest/gtest.h>

#include "toolkit/xf/design.h"

#include <algorithm>

namespace {

constexpr Srgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

TEST(ContrastTest, TextThatReadsIsKept) {
    const struct {
        Srgb text, face;
    } cases[] = {
        {{20, 20, 20}, {225, 225, 225}},
        {{0xe6, 0xed, 0xf3}, {0x0d, 0x11, 0x17}}, // github-dark's fg on its bg
        {kBlack, kWhite},
        {kWhite, {0x1f, 0x6f, 0xeb}}, // 4.6:1
    };
    for (const auto& c : cases) EXPECT_TRUE(xf::legible_on(c.text, {c.face}) == c.text);
    EXPECT_TRUE(xf::legible_on({1, 2, 3}, nullptr, 0) == Srgb({1, 2, 3})) << "no face";
}

// Too faint: mixed towards black on light faces, towards white on dark
// ones, by the fewest hundredths that reach 4.5:1 on every face.
TEST(ContrastTest, FaintTextMovesTheLeastThatReads) {
    const struct {
        const char* what;
        Srgb text;
        std::initializer_list<Srgb> faces;
        Srgb towards;
    } cases[] = {
        {"solarized-light's fg on its surface and bg",
         {0x58, 0x6e, 0x75},
         {{0xee, 0xe8, 0xd5}, {0xfd, 0xf6, 0xe3}},
         kBlack},
        {"solarized-dark's fg on its header band", {0x93, 0xa1, 0xa1}, {{20, 65, 75}}, kWhite},
        {"dracula's muted text on a tab", {0x62, 0x72, 0xa4}, {{0x56, 0x59, 0x68}}, kWhite},
        {"light text that leans dark on a light face", {200, 200, 200}, {kWhite}, kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Srgb got = xf::legible_on(c.text, c.faces);
        int k = 1;
        while (k <= 100 && !(xf::mix_rgb(c.text, c.towards, k / 100.0) == got)) ++k;
        ASSERT_LE(k, 100) << "a mix towards the expected end";
        for (Srgb face : c.faces) EXPECT_GE(xf::contrast_ratio(got, face), xf::kTextContrast);
        const Srgb before = xf::mix_rgb(c.text, c.towards, (k - 1) / 100.0);
        bool all = true;
        for (Srgb face : c.faces) all = all && xf::contrast_ratio(before, face) >= 4.5;
        EXPECT_FALSE(all) << "one hundredth less would do";
    }
}

// Faces too far apart (black and a light grey, 12.6:1 between them): no
// text reads on both, and it goes where it reads best on the worse of them,
// near the geometric middle (3.5:1 on each).
TEST(ContrastTest, FacesTooFarApart) {
    const Srgb grey{200, 200, 200};
    const Srgb got = xf::legible_on({20, 20, 20}, {kBlack, grey});
    const double worst = std::min(xf::contrast_ratio(got, kBlack), xf::contrast_ratio(got, grey));
    EXPECT_GT(worst, 3.3);
    EXPECT_LT(worst, xf::kTextContrast);
}

TEST(ContrastTest, Highlights) {
    const struct {
        const char* what;
        Srgb fill, face, text;
        bool kept;
    } cases[] = {
        {"a selection that shows and carries its text",
         {0x3e, 0x44, 0x51},
         {0x28, 0x2c, 0x34},
         {0xab, 0xb2, 0xbf},
         true},
        {"solarized-light: its selection is its surface",
         {0xee, 0xe8, 0xd5},
         {0xee, 0xe8, 0xd5},
         {0x58, 0x6e, 0x75},
         false},
        {"nord's menu hover, 1.17:1", {0x43, 0x4c, 0x5e}, {0x3b, 0x42, 0x52}, kWhite, false},
        {"github-dark: its blue too bright for its light text",
         {0x1f, 0x6f, 0xeb},
         {0x0d, 0x11, 0x17},
         {0xe6, 0xed, 0xf3},
         false},
        {"the fallback selection on white", {220, 235, 250}, kWhite, {20, 20, 20}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Srgb got = xf::visible_on(c.fill, c.face, c.text);
        EXPECT_EQ(got == c.fill, c.kept);
        EXPECT_GE(xf::contrast_ratio(got, c.face), xf::kFillContrast);
        if (xf::contrast_ratio(c.text, c.face) >= 6) { // room for both floors between them
            EXPECT_GE(xf::contrast_ratio(c.text, got), xf::kTextContrast);
        }
    }
    // The first step tried, where it is enough: 15 % towards the text.
    EXPECT_TRUE(xf::visible_on({220, 235, 250}, kWhite, {20, 20, 20}) ==
                xf::mix_rgb({220, 235, 250}, {20, 20, 20}, 0.15));
    // Where the text itself is too near the face for both, the fill still
    // shows; the caller then moves the text.
    const Srgb faint = xf::visible_on({0xee, 0xe8, 0xd5}, {0xfd, 0xf6, 0xe3}, {0x58, 0x6e, 0x75});
    EXPECT_GE(xf::contrast_ratio(faint, {0xfd, 0xf6, 0xe3}), xf::kFillContrast);
}

} // namespace
