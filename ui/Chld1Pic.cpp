/*
 * Converts pictures to and from BMP, GIF and JPEG bytes, and moves those bytes to and from files.
 * SavePicture encodes the whole image in memory before it opens the file, and LoadPicture reads
 * the whole file before it decodes. Both pick the codec from the type they are given, never from
 * the file's content, and DecidePictureType usually settles that type from the path and the chosen
 * filter. BMP goes through Qt's codec after a header size check, GIF through giflib with
 * QByteArray callbacks after reduction to a fixed 16-colour table, and JPEG through libjpeg with
 * setjmp/longjmp error recovery. The encoders, decoders and file functions report failure by
 * returning false with a message in err.
 */
#include "ui/Chld1Pic.h"

#include "core/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

// Filter positions are 1-based: BMP 1, GIF 2, JPEG 3. Any other type value falls back to 1.
int FilterIndexOfType(int type) {
    return type == PicGif ? 2 : type == PicJpg ? 3 : 1;
}

// The inverse of FilterIndexOfType: any index other than 2 or 3 means BMP.
int TypeOfFilterIndex(int index) {
    return index == 2 ? PicGif : index == 3 ? PicJpg : PicBmp;
}

const char* PictureExtension(int type) {
    return type == PicGif ? "gif" : type == PicJpg ? "jpg" : "bmp";
}

// An exact, case-sensitive ".bmp", ".gif" or ".jpg" after the last slash or backslash wins over
// the filter. Otherwise the filter's type is used (BMP unless GIF or JPEG), and the path's
// extension is replaced or appended. Examples: "plot.png" with the JPEG filter becomes "plot.jpg";
// "dir.v2\plot" has its dot before the slash, so with the GIF filter it becomes "dir.v2\plot.gif";
// "plot.BMP" with the BMP filter becomes "plot.bmp".
int DecidePictureType(std::string& path, int filterType) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    if (ext == ".bmp")
        return PicBmp;
    if (ext == ".gif")
        return PicGif;
    if (ext == ".jpg")
        return PicJpg;
    const int type = filterType == PicGif || filterType == PicJpg ? filterType : PicBmp;
    path = (hasExt ? path.substr(0, dot) : path) + "." + PictureExtension(type);
    return type;
}

// The GIF encoder writes this same table as its colour map, so the indices from To16Colours go
// straight into the file.
const QVector<QRgb>& Palette16() {
    static const QVector<QRgb> p = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return p;
}

// Each pixel takes the palette entry at the least squared RGB distance; on a tie the lower index
// wins because the test is strict.
QImage To16Colours(const QImage& src) {
    const QVector<QRgb>& pal = Palette16();
    const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(pal);
    // Graphs hold few distinct colours; remembering the last match keeps
    // the search off most pixels.
    QRgb lastIn = 0;
    uchar lastOut = 0;
    bool haveLast = false;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Forcing the alpha byte to opaque makes the cache comparison depend on the colour
            // alone.
            const QRgb c = in[x] | 0xFF000000u;
            if (!haveLast || c != lastIn) {
                int best = 0;
                long bestD = -1;
                for (int i = 0; i < pal.size(); ++i) {
                    const long dr = qRed(c) - qRed(pal[i]);
                    const long dg = qGreen(c) - qGreen(pal[i]);
                    const long db = qBlue(c) - qBlue(pal[i]);
                    const long d = dr * dr + dg * dg + db * db;
                    if (bestD < 0 || d < bestD)
                        best = i, bestD = d;
                }
                lastIn = c;
                lastOut = static_cast<uchar>(best);
                haveLast = true;
            }
            // A run of equal pixels, such as 800 background pixels in a row, costs one palette
            // search.
            o[x] = lastOut;
        }
    }
    return out;
}

// --- BMP ------------------------------------------------------------------------------

bool EncodeBmp(const QImage& img, QByteArray& out, std::string& err) {
    out.clear();
    // The buffer writes straight into `out`, so the encoded bytes need no copy.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (img.isNull() || !img.save(&buf, "BMP")) {
        err = "The bitmap could not be written";
        return false;
    }
    return true;
}

namespace {

// Reads a little-endian unsigned value of `bytes` bytes starting at `at`; the caller must keep it
// inside `d`. Example: bytes 36 00 00 00 give 54.
uint32_t Le(const QByteArray& d, qsizetype at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uchar>(d[at + i]);
    return v;
}

// Qt's reader fills a cut-off bitmap with black; the headers tell how many
// bytes an uncompressed one must hold.
bool BmpComplete(const QByteArray& d) {
    // 26 bytes cover the smallest header read below (the 12-byte core header ends at 26).
    if (d.size() < 26 || !d.startsWith("BM"))
        return false;
    // Offset 10 holds where the pixel rows start; offset 14 holds the size of the DIB header,
    // which selects its layout.
    const uint32_t offBits = Le(d, 10, 4), dib = Le(d, 14, 4);
    int64_t w = 0, h = 0, bpp = 0, compression = 0;
    // Core header: 16-bit width, height and bit depth. The 40-byte and larger headers use signed
    // 32-bit width and height, so a negative height (rows stored top-down) is read correctly.
    if (dib == 12) {
        w = Le(d, 18, 2), h = Le(d, 20, 2), bpp = Le(d, 24, 2);
    } else if (dib >= 40 && d.size() >= 34) {
        w = static_cast<int32_t>(Le(d, 18, 4));
        h = static_cast<int32_t>(Le(d, 22, 4));
        bpp = Le(d, 28, 2);
        compression = Le(d, 30, 4);
    } else {
        return false;
    }
    if (w <= 0 || h == 0 || offBits >= static_cast<uint64_t>(d.size()))
        return false;
    // Only compression 0 and 3 store rows of a fixed size; any other value is passed on to Qt
    // unchecked.
    if (compression != 0 && compression != 3)
        return true; // run-length data has no fixed size
    // Rows are padded to whole 32-bit words. Example: w = 100 at 24 bpp gives 2400 bits, so
    // (2400+31)/32*4 = 300 bytes; with h = 50 and offBits = 54 the file needs at least 15054
    // bytes.
    const int64_t row = (w * bpp + 31) / 32 * 4;
    return static_cast<int64_t>(offBits) + row * (h < 0 ? -h : h) <= d.size();
}

} // namespace

bool DecodeBmp(const QByteArray& data, QImage& out, std::string& err) {
    QImage img;
    // The size check runs first, so a cut-off file is refused instead of being shown with black
    // rows.
    if (!BmpComplete(data)) {
        err = "Not a valid bitmap file: the file is cut short or its header is damaged";
        return false;
    }
    if (!img.loadFromData(data, "BMP") || img.isNull()) {
        err = "Not a valid bitmap file";
        return false;
    }
    out = img;
    return true;
}

// --- GIF ------------------------------------------------------------------------------

namespace {

// UserData is the QByteArray given to EGifOpen. It returns n every time, so each write counts as
// complete.
int GifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// A read cursor over the caller's bytes; `data` must outlive the decoder.
struct TGifSource {
    const QByteArray* data;
    qsizetype pos = 0;
};

// Copies at most the bytes left. It returns fewer than n near the end and 0 once the data is used
// up.
int GifRead(GifFileType* gif, GifByteType* bytes, int n) {
    auto* s = static_cast<TGifSource*>(gif->UserData);
    const qsizetype left = s->data->size() - s->pos;
    const int k = static_cast<int>(std::min<qsizetype>(left, n));
    std::memcpy(bytes, s->data->constData() + s->pos, static_cast<std::size_t>(k));
    s->pos += k;
    return k;
}

// A null message from the library becomes a generic text, so the concatenations below never see
// null.
std::string GifText(int code) {
    const char* t = GifErrorString(code);
    return t ? t : "unknown error";
}

} // namespace

bool EncodeGif(const QImage& img, QByteArray& out, std::string& err) {
    out.clear();
    if (img.isNull()) {
        err = "The GIF picture could not be written: empty picture";
        return false;
    }
    const QImage pic = To16Colours(img);
    const QVector<QRgb>& pal = Palette16();
    // The 16 table colours are copied from the palette in order, keeping index i in the file equal
    // to index i in `pic`.
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {static_cast<GifByteType>(qRed(pal[i])),
                      static_cast<GifByteType>(qGreen(pal[i])),
                      static_cast<GifByteType>(qBlue(pal[i]))};
    int code = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &code);
    if (!gif) {
        err = "The GIF picture could not be written: " + GifText(code);
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // The screen is described with 4 bits of colour resolution and background index 0. The single
    // image covers the whole screen at (0, 0), is not interlaced and has no local colour map.
    bool ok = map && EGifPutScreenDesc(gif, pic.width(), pic.height(), 4, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, pic.width(), pic.height(), false, nullptr) == GIF_OK;
    // Indexed8 rows hold one byte per pixel, which is the GifPixelType layout EGifPutLine expects.
    for (int y = 0; ok && y < pic.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(pic.constScanLine(y)), pic.width()) ==
             GIF_OK;
    // The library's own error code is kept for the message; a close failure below replaces it only
    // when nothing failed earlier.
    if (!ok)
        code = gif->Error;
    GifFreeMapObject(map);
    int closeCode = 0;
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
        ok = false;
        code = closeCode;
    }
    if (!ok) {
        err = "The GIF picture could not be written: " + GifText(code);
        // On failure no partial GIF is left in `out`.
        out.clear();
    }
    return ok;
}

bool DecodeGif(const QByteArray& data, QImage& out, std::string& err) {
    TGifSource src{&data};
    int code = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &code);
    if (!gif) {
        err = "Not a valid GIF file: " + GifText(code);
        return false;
    }
    // The whole file is read; only the first frame is used.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
    std::string why = ok ? std::string() : GifText(gif->Error);
    QImage img;
    if (ok) {
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& d = frame.ImageDesc;
        // The frame's own colour map is preferred; without one, the global map is used.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const int w = gif->SWidth, h = gif->SHeight;
        // The frame must lie fully inside the logical screen, so every write into `img` below
        // stays in range.
        ok = map && w > 0 && h > 0 && d.Left >= 0 && d.Top >= 0 && d.Width > 0 && d.Height > 0 &&
             d.Left + d.Width <= w && d.Top + d.Height <= h && frame.RasterBits;
        if (!ok)
            why = "bad image description";
        if (ok) {
            img = QImage(w, h, QImage::Format_RGB32);
            // Screen pixels outside the frame get the global background colour, or white when that
            // index is outside the global map or there is no global map.
            const GifColorType bg =
                gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount
                    ? gif->SColorMap->Colors[gif->SBackGroundColor]
                    : GifColorType{255, 255, 255};
            img.fill(qRgb(bg.Red, bg.Green, bg.Blue));
            for (int y = 0; ok && y < d.Height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(d.Top + y));
                const GifByteType* in = frame.RasterBits + static_cast<std::size_t>(y) * d.Width;
                for (int x = 0; x < d.Width; ++x) {
                    // An index past the colour table stops decoding at once and fails the whole
                    // picture.
                    if (in[x] >= map->ColorCount) {
                        ok = false;
                        why = "colour index outside the colour table";
                        break;
                    }
                    const GifColorType& c = map->Colors[in[x]];
                    line[d.Left + x] = qRgb(c.Red, c.Green, c.Blue);
                }
            }
        }
    }
    DGifCloseFile(gif, &code);
    if (!ok) {
        err = "Not a valid GIF file: " + why;
        return false;
    }
    out = img;
    return true;
}

// --- JPEG -----------------------------------------------------------------------------

namespace {

// `mgr` must stay the first member, because JpegFail casts the library's error pointer back to the
// whole struct.
struct TJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX] = {};
};

// Formats the library's message into `text`, then jumps back to the setjmp in the encoder or
// decoder; this handler never returns to libjpeg.
void JpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->text);
    std::longjmp(e->jump, 1);
}

// Warnings (premature end of data, corrupt segments) count as failures: a
// picture the decoder had to patch up is a damaged picture.
void JpegWarn(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; levels 0 and above are trace messages and are ignored.
    if (level < 0)
        JpegFail(cinfo);
}

} // namespace

bool EncodeJpeg(const QImage& img, QByteArray& out, std::string& err) {
    out.clear();
    if (img.isNull()) {
        err = "The JPEG picture could not be written: empty picture";
        return false;
    }
    // RGB888 rows are packed 3 bytes per pixel, which matches three JCS_RGB input components.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    TJpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = JpegFail;
    // Declared before setjmp so that the error path can free whatever buffer jpeg_mem_dest has
    // allocated; freeing null does nothing.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
        err = std::string("The JPEG picture could not be written: ") + jerr.text;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 90, limited to baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // `size` is the final length written by the destination manager; the bytes are copied before
    // the library's buffer is freed.
    out = QByteArray(reinterpret_cast<const char*>(mem), static_cast<qsizetype>(size));
    std::free(mem);
    return true;
}

bool DecodeJpeg(const QByteArray& data, QImage& out, std::string& err) {
    // Empty data is refused here with its own message, before libjpeg is given a zero-length
    // source.
    if (data.isEmpty()) {
        err = "Not a valid JPEG file: the file is empty";
        return false;
    }
    jpeg_decompress_struct cinfo;
    TJpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = JpegFail;
    jerr.mgr.emit_message = JpegWarn;
    QImage img;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        err = std::string("Not a valid JPEG file: ") + jerr.text;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // RGB output turns greyscale JPEGs into three components. Colour spaces that cannot become RGB
    // fail the component check below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    img = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                 QImage::Format_RGB888);
    // A null image means a zero or too large size.
    if (img.isNull() || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        err = "Not a valid JPEG file: unsupported picture size or colours";
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each decoded row is written straight into the image's scanline, since the RGB888 row
        // layout matches the library's output.
        JSAMPROW row = img.scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Converted to RGB32 so callers get the same format as the BMP and GIF decoders.
    out = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

// --- Files ----------------------------------------------------------------------------

bool SavePicture(const std::string& path, int type, const QImage& img, std::string& err) {
    QByteArray bytes;
    // Encoding fails before the file is opened, so an encoding error never touches the file on
    // disk.
    const bool encoded = type == PicGif   ? EncodeGif(img, bytes, err)
                         : type == PicJpg ? EncodeJpeg(img, bytes, err)
                                          : EncodeBmp(img, bytes, err);
    if (!encoded)
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::WriteOnly) || !WriteAndCommit(f, bytes)) {
        err = "Cannot write the picture file " + path + ": " + f.errorString().toStdString();
        return false;
    }
    return true;
}

bool LoadPicture(const std::string& path, int type, QImage& out, std::string& err) {
    QFile f(QString::fromLocal8Bit(path.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        err = "Cannot open the picture file " + path + ": " + f.errorString().toStdString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    std::string why;
    // The decoder is chosen by `type` alone: a GIF file named with another extension fails as that
    // type.
    const bool ok = type == PicGif   ? DecodeGif(bytes, out, why)
                    : type == PicJpg ? DecodeJpeg(bytes, out, why)
                                     : DecodeBmp(bytes, out, why);
    if (!ok)
        err = path + ": " + why;
    return ok;
}
