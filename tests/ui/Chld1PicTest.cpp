/*
 * Exercises the picture helpers on their own: choosing a picture type and extension from a typed
 * path and a dialog filter, reducing an image to sixteen palette colours, and writing and reading
 * bitmap, GIF and JPEG files. A six-block test picture is quantised, saved with SavePicture and
 * read back through Qt's QImageReader, so each writer is judged by a decoder other than its own,
 * with a per-channel tolerance for JPEG. Damaged, absent and unwritable files must fail with a
 * message and leave the caller's image and the disk unchanged.
 */
#include "ui/Chld1Pic.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Creates the output folder named by the build macro if it is missing and returns it with a
// trailing slash, so callers append a bare file name.
std::string PictureDir() {
    QDir().mkpath(SELVIK_PICTURE_DIR);
    return std::string(SELVIK_PICTURE_DIR) + "/";
}

// Six blocks of palette colours (red, lime, blue, yellow, white, black) of
// 40 x 30 pixels each, in a 120 x 60 picture.
QImage Blocks() {
    QImage img(120, 60, QImage::Format_RGB32);
    const QRgb colours[6] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),     qRgb(0, 0, 255),
                             qRgb(255, 255, 0), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    QPainter p(&img);
    for (int i = 0; i < 6; ++i)
        p.fillRect((i % 3) * 40, (i / 3) * 30, 40, 30, QColor(colours[i]));
    return img;
}

// The format is taken from the file's bytes, not its extension, so a mislabelled file is caught by
// its signature. Converting to RGB32 lets indexed GIF and bitmap results compare pixel for pixel
// with an RGB32 expectation.
QImage ReadWithQt(const std::string& path, QByteArray& format) {
    QImageReader r(QString::fromStdString(path));
    r.setDecideFormatFromContent(true);
    format = r.format();
    return r.read().convertToFormat(QImage::Format_RGB32);
}

QByteArray FileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Largest absolute difference over red, green and blue, with alpha ignored: qRgb(255,0,0) against
// qRgb(250,5,3) gives 5.
int MaxChannelDiff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// An extension counts only when it matches exactly in lower case, so '.JPG' and '.Bmp' fall back
// to the filter's type and are replaced. In '/tmp/a.b/c' the dot in the folder name is no
// extension, so '.jpg' is appended, and the unknown '.png' gives way to the filter's '.gif'.
TEST(PictureType, ChosenByExactExtensionElseByFilter) {
    struct Case {
        std::string typed;
        int filterType;
        int type;
        std::string path;
    } cases[] = {
        {"/tmp/a.JPG", PicBmp, PicBmp, "/tmp/a.bmp"},
        {"/tmp/a", PicGif, PicGif, "/tmp/a.gif"},
        {"/tmp/a.jpg", PicBmp, PicJpg, "/tmp/a.jpg"},
        {"/tmp/a.gif", PicJpg, PicGif, "/tmp/a.gif"},
        {"/tmp/a.Bmp", PicJpg, PicJpg, "/tmp/a.jpg"},
        {"/tmp/a.b/c", PicJpg, PicJpg, "/tmp/a.b/c.jpg"},
        {"/tmp/a.png", PicGif, PicGif, "/tmp/a.gif"},
    };
    for (Case c : cases) {
        std::string path = c.typed;
        // DecidePictureType rewrites the path in place, so each case starts from a fresh copy of
        // the typed text.
        EXPECT_EQ(DecidePictureType(path, c.filterType), c.type) << c.typed;
        EXPECT_EQ(path, c.path) << c.typed;
    }
    // Dialog filters run bitmap, GIF, JPEG.
    EXPECT_EQ(FilterIndexOfType(PicBmp), 1);
    EXPECT_EQ(FilterIndexOfType(PicGif), 2);
    EXPECT_EQ(FilterIndexOfType(PicJpg), 3);
    for (int t : {PicBmp, PicGif, PicJpg})
        EXPECT_EQ(TypeOfFilterIndex(FilterIndexOfType(t)), t);
}

// Each pixel must land on the nearest palette entry: (120,130,125) goes to grey 128 rather than
// silver 192, and (0,0,100) to navy (0,0,128) rather than black.
TEST(PictureColours, NearestOfTheSixteen) {
    QImage img(4, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(250, 5, 5));     // red
    img.setPixel(1, 0, qRgb(200, 200, 200)); // silver
    img.setPixel(2, 0, qRgb(120, 130, 125)); // grey
    img.setPixel(3, 0, qRgb(0, 0, 100));     // navy
    const QImage out = To16Colours(img);
    // The result has to be an 8-bit indexed image with exactly sixteen palette entries; the pixel
    // checks below read through that palette.
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_EQ(out.colorCount(), 16);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(192, 192, 192));
    EXPECT_EQ(out.pixel(2, 0), qRgb(128, 128, 128));
    EXPECT_EQ(out.pixel(3, 0), qRgb(0, 0, 128));
}

// Each saved picture is read back by Qt's own readers, which share no code
// with the giflib and libjpeg writers: its signature, size and pixels.
TEST(PictureFiles, SavedPicturesOpenInAnIndependentDecoder) {
    // The source is quantised first so that lossless formats can reproduce it exactly; want is its
    // RGB32 form, used for pixel comparison.
    const QImage src = To16Colours(Blocks());
    const QImage want = src.convertToFormat(QImage::Format_RGB32);
    struct Case {
        int type;
        const char* name;
        // 'GIF8' covers both GIF87a and GIF89a headers.
        QByteArray magic;
        QByteArray qtFormat;
        // Largest allowed per-channel difference at the block centres: 12 for JPEG, 0 for the
        // lossless formats.
        int tolerance;
    } cases[] = {
        {PicBmp, "blocks.bmp", "BM", "bmp", 0},
        {PicGif, "blocks.gif", "GIF8", "gif", 0},
        {PicJpg, "blocks.jpg", QByteArray("\xFF\xD8\xFF", 3), "jpeg", 12},
    };
    for (const Case& c : cases) {
        const std::string path = PictureDir() + c.name;
        // Removing any earlier file keeps a stale one from passing the checks when saving writes
        // nothing.
        QFile::remove(QString::fromStdString(path));
        std::string err;
        ASSERT_TRUE(SavePicture(path, c.type, src, err)) << err;
        EXPECT_TRUE(FileBytes(path).startsWith(c.magic)) << c.name;
        QByteArray format;
        const QImage got = ReadWithQt(path, format);
        EXPECT_EQ(format, c.qtFormat) << c.name;
        ASSERT_EQ(got.size(), src.size()) << c.name;
        // Block centres (JPEG smears only the block edges).
        for (int i = 0; i < 6; ++i) {
            // Block i sits in column i % 3 and row i / 3; block 4, for instance, is centred at
            // (60, 45).
            const int x = (i % 3) * 40 + 20, y = (i / 3) * 30 + 15;
            EXPECT_LE(MaxChannelDiff(got.pixel(x, y), want.pixel(x, y)), c.tolerance)
                << c.name << " block " << i;
        }
        // Whole-picture equality is required only of the lossless formats.
        if (c.tolerance == 0) {
            EXPECT_EQ(got, want) << c.name;
        }
    }
}

// Baseline (SOF0, never progressive SOF2), three colour components, and the
// quantisation of quality 90 (luminance DC entry 3 against 16 at quality 50).
TEST(PictureFiles, JpegIsBaselineColourAtQualityNinety) {
    QByteArray jpeg;
    std::string err;
    ASSERT_TRUE(EncodeJpeg(Blocks(), jpeg, err)) << err;
    // The component count sits 2 + 2 + 1 + 2 + 2 = 9 bytes past the SOF0 marker. The first DQT
    // entry sits 2 + 2 + 1 = 5 bytes past its marker, and that first zigzag entry is the DC one.
    const qsizetype sof0 = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GE(sof0, 0);
    EXPECT_LT(jpeg.indexOf(QByteArray("\xFF\xC2", 2)), 0);
    // SOF0: marker, length (2), precision, height (2), width (2), components.
    EXPECT_EQ(static_cast<uchar>(jpeg[sof0 + 9]), 3);
    const qsizetype dqt = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    ASSERT_GE(dqt, 0);
    // DQT: marker, length (2), table id, then 64 entries in zigzag order.
    EXPECT_EQ(static_cast<uchar>(jpeg[dqt + 5]), 3);
}

TEST(PictureFiles, LoadReadsBackWhatWasSaved) {
    // Here the program's own loader reads each file back. Each file is named with
    // PictureExtension, so its extension and its type agree.
    const QImage src = To16Colours(Blocks()).convertToFormat(QImage::Format_RGB32);
    for (int type : {PicBmp, PicGif, PicJpg}) {
        const std::string path = PictureDir() + "back." + PictureExtension(type);
        std::string err;
        ASSERT_TRUE(SavePicture(path, type, src, err)) << err;
        QImage got;
        ASSERT_TRUE(LoadPicture(path, type, got, err)) << err;
        ASSERT_EQ(got.size(), src.size());
        const int tol = type == PicJpg ? 12 : 0;
        for (int i = 0; i < 6; ++i) {
            const int x = (i % 3) * 40 + 20, y = (i / 3) * 30 + 15;
            EXPECT_LE(MaxChannelDiff(got.pixel(x, y), src.pixel(x, y)), tol) << type;
        }
    }
}

// Truncated, zeroed and foreign data all fail with a text and leave the
// caller's picture as it was.
TEST(PictureFiles, DamagedFilesFailWithATextAndChangeNothing) {
    const QImage src = To16Colours(Blocks());
    for (int type : {PicBmp, PicGif, PicJpg}) {
        const std::string good = PictureDir() + "good." + PictureExtension(type);
        std::string err;
        ASSERT_TRUE(SavePicture(good, type, src, err)) << err;
        const QByteArray bytes = FileBytes(good);
        QByteArray zeroedTail = bytes;
        // Zeroes everything from the first third to the end: a 900-byte file keeps only bytes 0 to
        // 299.
        for (qsizetype i = bytes.size() / 3; i < bytes.size(); ++i)
            zeroedTail[i] = 0;
        // Half the file, its first 10 bytes, foreign text and an empty file.
        std::vector<QByteArray> damaged = {bytes.left(bytes.size() / 2), bytes.left(10),
                                           QByteArray("plain text, not a picture"), QByteArray()};
        // A bitmap carries nothing that would tell zeroed pixels from black.
        if (type != PicBmp)
            damaged.push_back(zeroedTail);
        int n = 0;
        for (const QByteArray& d : damaged) {
            const std::string path =
                PictureDir() + "damaged" + std::to_string(n++) + "." + PictureExtension(type);
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(d);
            f.close();
            // A 7 x 5 magenta picture that none of these loads could produce, so any change to it
            // shows.
            QImage keep(7, 5, QImage::Format_RGB32);
            keep.fill(Qt::magenta);
            const QImage before = keep;
            // Cleared so the message checked below can only come from this load.
            err.clear();
            EXPECT_FALSE(LoadPicture(path, type, keep, err)) << path;
            EXPECT_FALSE(err.empty()) << path;
            EXPECT_EQ(keep, before) << path;
        }
    }
    QImage keep;
    std::string err;
    EXPECT_FALSE(LoadPicture(PictureDir() + "no-such-file.gif", PicGif, keep, err));
    // The message must name the missing file.
    EXPECT_NE(err.find("no-such-file.gif"), std::string::npos);
}

TEST(PictureFiles, UnwritablePlaceFailsAndLeavesNoFile) {
    // The subfolder is never created, so opening the file for writing fails.
    const std::string path = PictureDir() + "no-such-folder/pic.gif";
    std::string err;
    EXPECT_FALSE(SavePicture(path, PicGif, Blocks(), err));
    EXPECT_NE(err.find(path), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // A null image must also be refused.
    EXPECT_FALSE(SavePicture(PictureDir() + "empty.jpg", PicJpg, QImage(), err));
}

} // namespace
