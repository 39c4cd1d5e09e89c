// The program's own icons: built into the program, drawn from SVG at the
// scale asked for, and the ones its windows show whatever the icon theme.
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "icons/Icons.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "update/UCheckUpdate.h"

#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage drawn(const QIcon& icon, int size, qreal scale) { return icon.pixmap(QSize(size, size), scale).toImage(); }

int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// At 200 % an icon is drawn at twice the pixels, not an enlarged copy of
// the 100 % picture (which would be blurred).
TEST(OwnIconsTest, EveryIconIsBuiltInAndDrawnAtTheScaleAskedFor) {
    const struct {
        const char* name;
        QIcon icon;
    } icons[] = {
        {"program", Icons::program()}, {"speakers", Icons::speakers()}, {"microphone", Icons::microphone()},
        {"codec", Icons::codec()},     {"update", Icons::update()},
    };
    for (const auto& entry : icons) {
        ASSERT_FALSE(entry.icon.isNull()) << entry.name;
        const QPixmap doubled = entry.icon.pixmap(QSize(32, 32), 2.0);
        EXPECT_EQ(doubled.size(), QSize(64, 64)) << entry.name;
        EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0) << entry.name;
        const QImage sharp = doubled.toImage().convertToFormat(QImage::Format_ARGB32);
        // Drawn, and not filling its square: a picture, not a blank or a block.
        const int opaque = opaquePixels(sharp);
        EXPECT_GT(opaque, 64 * 64 / 10) << entry.name;
        EXPECT_LT(opaque, 64 * 64) << entry.name;
        const QImage enlarged = drawn(entry.icon, 32, 1.0)
                                    .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_NE(sharp, enlarged) << entry.name;
    }
}

// With no icon theme at all (no theme folders), the volume buttons and the
// title strips still show the program's own pictures.
TEST(OwnIconsTest, WindowsShowTheirOwnIconsWithoutAnIconTheme) {
    QTemporaryDir noThemes;
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({noThemes.path()});
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    ActiveLanguage.clear();
    LanguageTexts.reset();
    {
        TestFolder folder;
        ScriptedDialogs dialogs;
        TFMain window;
        TFSetCodec codec(&window, window.lbCodec);
        TFCheckUpdate update(&window);
        for (const qreal scale : {1.0, 2.0}) {
            EXPECT_EQ(drawn(window.xpbtWave->icon(), 24, scale), drawn(Icons::speakers(), 24, scale)) << scale;
            EXPECT_EQ(drawn(window.xpbtMic->icon(), 24, scale), drawn(Icons::microphone(), 24, scale)) << scale;
            const IconPicture* codecPicture = codec.findChild<IconPicture*>();
            ASSERT_NE(codecPicture, nullptr);
            EXPECT_EQ(drawn(codecPicture->icon(), 32, scale), drawn(Icons::codec(), 32, scale)) << scale;
            const IconPicture* updatePicture = update.findChild<IconPicture*>();
            ASSERT_NE(updatePicture, nullptr);
            EXPECT_EQ(drawn(updatePicture->icon(), 32, scale), drawn(Icons::update(), 32, scale)) << scale;
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
}

} // namespace
