// halvenport-demo-art OUT_DIR: writes the demo store's pictures (banners, thumbnails, screenshots,
// covers, heroes, logos, icons) as PNG, JPEG and WebP files, one colour per game, so the repository
// holds no binary art. The fake backend serves them under "/media/".
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

// `id` is the stem of the file names and `title` the UTF-8 text drawn on the pictures.
// `screenshots` sets how many are numbered from 1: a 4 gives "-shot1.jpg" to "-shot4.jpg".
struct DemoGame {
    const char* id;
    const char* title;
    QColor colour;
    int screenshots;
};

const DemoGame kGames[] = {
    {"emberfold", "Emberfold", QColor(0xd9, 0x6a, 0x2b), 4},
    {"starfall-tactics", "Starfall Tactics", QColor(0x4b, 0x5d, 0xd8), 4},
    {"the-gloam", "The Gloam", QColor(0x3c, 0x6e, 0x5a), 2},
    {"lanterns", "Lanterns", QColor(0xe0, 0xb4, 0x3a), 3},
    {"cinder-road", "Cinder Road", QColor(0xb8, 0x3a, 0x3a), 3},
    {"moss-and-stone", "Moss & Stone", QColor(0x5f, 0x9a, 0x3c), 2},
    {"pocket-orbit", "Pocket Orbit", QColor(0x8a, 0x4b, 0xd0), 2},
    {"deep-harbor", "Deep Harbor", QColor(0x1f, 0x8a, 0xa8), 3},
};

// A diagonal gradient from the game's colour to near black, with the title (and a caption) on it.
QImage art(const DemoGame& game, int width, int height, const QString& caption, bool transparent = false) {
    // The logo needs the alpha channel of ARGB32: its title stands on a see-through ground, as the
    // gradient and stripes are skipped. In the opaque case the gradient covers the whole picture.
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!transparent) {
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, game.colour);
        // darker(500) divides the colour's brightness by five.
        gradient.setColorAt(1, game.colour.darker(500));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QColor(255, 255, 255, 40));
        // Each line leans right by the full height as it rises, so the first starts at -height;
        // starting at 0 would leave the upper left corner bare. A 1280 wide picture has a line
        // every 80 pixels, and narrow ones keep at least 24 between lines.
        for (int x = -height; x < width; x += std::max(24, width / 16)) painter.drawLine(x, height, x + height, 0);
    }
    QFont font;
    font.setBold(true);
    // The tighter of a height and a width limit: 1280x720 gives min(144, 142) = 142, the 600x160
    // logo min(32, 66) = 32.
    font.setPixelSize(std::max(10, std::min(height / 5, width / 9)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(width / 20, 0, -width / 20, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(game.title));
    if (!caption.isEmpty()) {
        font.setBold(false);
        // Reads the title's size before replacing it, so the caption is a third of the title: 142
        // becomes 47.
        font.setPixelSize(std::max(9, font.pixelSize() / 3));
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 190));
        painter.drawText(image.rect().adjusted(width / 20, 0, -width / 20, -height / 14),
                         Qt::AlignLeft | Qt::AlignBottom, caption);
    }
    return image;
}

QImage icon(const DemoGame& game, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(game.colour);
    painter.setPen(Qt::NoPen);
    // The proportions follow `side`: at 128 the corner radius is 25 and the letter 64 pixels high.
    painter.drawRoundedRect(image.rect(), side / 5, side / 5);
    QFont font;
    font.setBold(true);
    font.setPixelSize(side / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(game.title).left(1));
    return image;
}

// The format comes from the caller and not from the name's ending, so the two must be kept in step
// at each call. A failure is printed with its path and returned, and the caller decides whether to
// go on.
bool save(const QImage& image, const QDir& dir, const QString& name, const char* format) {
    if (image.save(dir.filePath(name), format, 85)) return true;
    std::fprintf(stderr, "demo-art: could not write %s\n", qPrintable(dir.filePath(name)));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: halvenport-demo-art OUT_DIR\n");
        return 2;
    }
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed. With "offscreen" the program runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent directories too, and succeeds when the directory already exists.
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    bool ok = true;
    for (const DemoGame& game : kGames) {
        const QString id = QString::fromUtf8(game.id);
        // `&=` does not short-circuit, so the remaining pictures are still written after a
        // failure, and one run reports every file that could not be saved.
        ok &= save(art(game, 1280, 720, QStringLiteral("Destaque")), dir, id + "-banner.jpg", "jpeg");
        ok &= save(art(game, 640, 360, {}), dir, id + "-thumb.png", "png");
        ok &= save(art(game, 600, 900, QStringLiteral("Capa")), dir, id + "-cover.webp", "webp");
        ok &= save(art(game, 1920, 620, {}), dir, id + "-hero.jpg", "jpeg");
        ok &= save(art(game, 600, 160, {}, true), dir, id + "-logo.png", "png");
        ok &= save(icon(game, 128), dir, id + "-icon.png", "png");
        for (int i = 1; i <= game.screenshots; ++i)
            ok &= save(art(game, 1280, 720, QStringLiteral("Captura %1").arg(i)), dir,
                       id + QStringLiteral("-shot%1.jpg").arg(i), "jpeg");
    }
    return ok ? 0 : 1;
}
