// The Qt room starts offscreen and draws Japanese text in IPAGothic: the build, the font and the
// test set-up stand before any window is drawn.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>

#include "framework/platform/qt/qt_app.h"

namespace {

class QtRoom : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        ASSERT_TRUE(rzp_qt_start(&argc, argv));
    }
    static void TearDownTestSuite() { rzp_qt_stop(); }
};

bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 96;
}

TEST_F(QtRoom, StartsOffscreenWithNumbersInTheCLocale) {
    EXPECT_STREQ(rzp_qt_platform_name(), "offscreen");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
    EXPECT_TRUE(rzp_qt_start(nullptr, nullptr)) << "a second start keeps the first application";
}

TEST_F(QtRoom, DrawsIpaGothicGlyphsAtTheirPlaces) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(32);
    font.setStyleStrategy(QFont::NoAntialias);
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("IPAGothic")) << "the font is installed";

    QImage image(96, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    // U+25A0 (a full black square) then U+3042: a square's middle is ink, its surroundings are not.
    p.drawText(QRect(0, 0, 96, 40), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf16(u"\u25A0\u3042"));
    p.end();

    EXPECT_TRUE(dark(image, 16, 18)) << "the square's middle";
    EXPECT_TRUE(dark(image, 8, 12));
    EXPECT_TRUE(dark(image, 24, 26));
    EXPECT_FALSE(dark(image, 16, 38)) << "below the square";
    EXPECT_FALSE(dark(image, 94, 2)) << "past the text";
    int ink = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 32; x < 64; x++)
            ink += dark(image, x, y) ? 1 : 0;
    EXPECT_GT(ink, 40) << "the kana left ink in its cell";
    EXPECT_LT(ink, 32 * 40 / 2) << "but is no block";
}

} // namespace
