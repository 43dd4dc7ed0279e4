#include "framework/platform/qt/glyph_raster.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// One character's antialiased coverage, cut to its ink, a byte a dot.
struct rzpGlyphCoverage {
    bool ok = false; // false: the font has no glyph for it
    int width = 0, height = 0;
    int origin_x = 0, origin_y = 0; // the top-left dot from the pen, y upwards
    std::vector<uint8_t> cover;
};

struct rzpGlyphRasterizer {
    QRawFont font;
    // The same font drawn one bit a dot by its hints. Cutting antialiased coverage in two instead
    // loses the strokes that fall between dots at 12 dots ("r" without its stem, "a" and "s" in
    // pieces); the hinted bilevel drawing keeps every stroke, as the system's bitmap outlines did.
    QRawFont mono;
    int ascent = 0;
    // Names repeat their characters and are drawn again whenever a name changes: each
    // character is rasterised once per font and format.
    std::unordered_map<uint32_t, rzpGlyphCoverage> cache[2];
};

namespace {

constexpr size_t cache_limit = 4096;

QString face_family(const char16_t* face) {
    QString name = QString::fromUtf16(face);
    if (name == QStringLiteral("MS Gothic") || name == QStringLiteral("MS UI Gothic") ||
        name == QString::fromUtf16(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"))
        return QStringLiteral("IPAGothic");
    return name;
}

void cover_glyph(const QRawFont& font, uint32_t code, rzpGlyphCoverage* out) {
    char32_t c = static_cast<char32_t>(code);
    const QString text = QString::fromUcs4(&c, 1);
    const QList<quint32> indexes = font.glyphIndexesForString(text);
    if (indexes.size() != 1 || indexes[0] == 0) return;
    const QPainterPath path = font.pathForGlyph(indexes[0]);
    const QRectF bounds = path.boundingRect();
    if (path.isEmpty() || bounds.width() <= 0 || bounds.height() <= 0) {
        out->ok = true;
        return;
    }
    // One spare dot on each side keeps antialiased edges inside the picture.
    const int off_x = static_cast<int>(std::floor(bounds.left())) - 3;
    const int off_y = static_cast<int>(std::floor(bounds.top())) - 3;
    const int w = static_cast<int>(std::ceil(bounds.right())) + 3 - off_x;
    const int h = static_cast<int>(std::ceil(bounds.bottom())) + 3 - off_y;
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return;
    img.fill(0u);
    {
        // Drawn as text, so the font's hints fit the stems to whole dots as the system did.
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({indexes[0]});
        run.setPositions({QPointF(0, 0)});
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(QColor(0, 0, 0, 255));
        p.drawGlyphRun(QPointF(-off_x, -off_y), run);
    }
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; y++) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; x++) {
            if (!qAlpha(row[x])) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
        }
    }
    out->ok = true;
    if (right < 0) return;
    out->width = right - left + 1;
    out->height = bottom - top + 1;
    out->origin_x = left + off_x;
    out->origin_y = -(top + off_y);
    out->cover.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; y++) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(top + y)) + left;
        for (int x = 0; x < out->width; x++)
            out->cover[static_cast<size_t>(y) * out->width + x] = static_cast<uint8_t>(qAlpha(row[x]));
    }
}

// The ink of a format: mode 1 keeps a dot at half coverage or more, mode 2 keeps any.
bool inked(int format, uint8_t v) {
    return format == rzpGlyph_bitmap ? v >= 128 : ((v * 64 + 127) / 255) > 0;
}

} // namespace

rzpGlyphRasterizer* rzpGlyphRasterizer_create(const char16_t* face, int height, bool bold) {
    // Fonts need the GUI application, not only a core one.
    if (!face || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    try {
        auto* r = new (std::nothrow) rzpGlyphRasterizer;
        if (!r) return nullptr;
        QFont f(face_family(face));
        f.setBold(bold);
        f.setPixelSize(100);
        f.setStyleStrategy(QFont::NoFontMerging);
        f.setHintingPreference(QFont::PreferFullHinting);
        QRawFont probe = QRawFont::fromFont(f);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoAntialias));
        QRawFont mono = QRawFont::fromFont(f);
        if (!probe.isValid() || !mono.isValid() || probe.ascent() + probe.descent() <= 0) {
            delete r;
            return nullptr;
        }
        // A positive height is the cell the way the system measured it: the em is scaled so
        // that ascent + descent fill it.
        double pixels = 12.0;
        if (height > 0)
            pixels = height * 100.0 / (probe.ascent() + probe.descent());
        else if (height < 0)
            pixels = -static_cast<double>(height);
        probe.setPixelSize(pixels);
        mono.setPixelSize(pixels);
        r->font = probe;
        r->mono = mono;
        r->ascent = static_cast<int>(std::lround(r->font.ascent()));
        return r;
    } catch (...) {
        return nullptr;
    }
}

void rzpGlyphRasterizer_destroy(rzpGlyphRasterizer* raster) {
    delete raster;
}

int rzpGlyphRasterizer_ascent(const rzpGlyphRasterizer* raster) {
    return raster ? raster->ascent : 0;
}

int rzpGlyphRasterizer_advance(const rzpGlyphRasterizer* raster, uint32_t code) {
    if (!raster) return 0;
    try {
        char32_t c = static_cast<char32_t>(code);
        const QList<quint32> indexes = raster->font.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (indexes.size() != 1 || indexes[0] == 0) return 0;
        const QList<QPointF> advances = raster->font.advancesForGlyphIndexes(indexes);
        return advances.size() == 1 ? static_cast<int>(std::lround(advances[0].x())) : 0;
    } catch (...) {
        return 0;
    }
}

int rzpGlyphRasterizer_outline(rzpGlyphRasterizer* r, uint32_t code, int format, rzpGlyphBox* box,
                               uint8_t* buffer, int buffer_size) {
    if (!r || !box || (format != rzpGlyph_bitmap && format != rzpGlyph_gray65)) return -1;
    const rzpGlyphCoverage* g = nullptr;
    try {
        const bool bilevel = format == rzpGlyph_bitmap;
        auto& cache = r->cache[bilevel ? 1 : 0];
        auto found = cache.find(code);
        if (found == cache.end()) {
            if (cache.size() >= cache_limit) cache.clear();
            rzpGlyphCoverage made;
            cover_glyph(bilevel ? r->mono : r->font, code, &made);
            found = cache.emplace(code, std::move(made)).first;
        }
        g = &found->second;
    } catch (...) {
        return -1;
    }
    if (!g->ok) return -1;
    // The black box of the format's ink inside the coverage.
    int left = g->width, right = -1, top = g->height, bottom = -1;
    for (int y = 0; y < g->height; y++)
        for (int x = 0; x < g->width; x++) {
            if (!inked(format, g->cover[static_cast<size_t>(y) * g->width + x])) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
        }
    if (right < 0) {
        box->black_width = box->black_height = 1;
        box->origin_x = box->origin_y = 0;
        const int bytes = 4;
        if (buffer && buffer_size >= bytes) std::memset(buffer, 0, static_cast<size_t>(bytes));
        return bytes;
    }
    const int w = right - left + 1, h = bottom - top + 1;
    box->black_width = w;
    box->black_height = h;
    box->origin_x = g->origin_x + left;
    box->origin_y = g->origin_y - top;
    const int row = format == rzpGlyph_bitmap ? (w + 31) / 32 * 4 : (w + 3) / 4 * 4;
    const int bytes = row * h;
    if (!buffer || buffer_size < bytes) return bytes;
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    for (int y = 0; y < h; y++) {
        const uint8_t* src = &g->cover[static_cast<size_t>(top + y) * g->width + left];
        uint8_t* dst = buffer + static_cast<size_t>(y) * row;
        for (int x = 0; x < w; x++) {
            if (format == rzpGlyph_bitmap) {
                if (src[x] >= 128) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            } else {
                dst[x] = static_cast<uint8_t>((src[x] * 64 + 127) / 255);
            }
        }
    }
    return bytes;
}
